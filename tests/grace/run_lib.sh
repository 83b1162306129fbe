# shellcheck shell=bash
# run_lib.sh: sourced by run_case.sh and checker_selftest.sh.

# absolute PATH: PATH made absolute, for runs in another directory.
absolute() { (cd -- "$(dirname -- "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename -- "$1")"); }

# run_ferund FERUND WORK DATA_DIR INPUT [ARG]...: runs FERUND (absolute, or a
# name on PATH) with ARGs in the directory WORK, with writable copies of the
# wallet.dat and level_energy.dat of DATA_DIR and the answers of INPUT on
# standard input.  Its output goes to WORK/terminal.txt and WORK/errors.txt;
# the status is ferund's, or 1 when the data files cannot be copied.
run_ferund() {
    local ferund=$1 work=$2 data=$3 input=$4
    shift 4
    cp -- "$data/wallet.dat" "$data/level_energy.dat" "$work/" || return 1
    chmod u+w "$work"/*.dat
    (cd "$work" && "$ferund" "$@" <"$input" >terminal.txt 2>errors.txt)
}
