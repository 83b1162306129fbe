#!/usr/bin/env bash
# run_fit_case.sh MODE FERUND GRACEBAT DATA_DIR INPUT [--driver FIT_DRIVER] [--expect ERE]...
#
# Writes a fitted plot file for the answers of INPUT on the wallet.dat and
# level_energy.dat of DATA_DIR, and loads it into Grace with
# check_fit_agr.sh.
#
# MODE program: runs `ferund --fit` with INPUT on standard input in a fresh
#               directory; the plot file is its ferund.agr.
# MODE driver:  runs the dialogue with `--table` to get the sticks, then
#               FIT_DRIVER (fit_driver.cc) writes the fitted file from the
#               table with level labels.
# --expect ERE: some line of the plot file must match.
#
# Exit status: 0 pass, 1 fail, 77 gracebat or the data files are missing.
set -u -o pipefail

if [ $# -lt 5 ]; then
    echo "usage: $0 MODE FERUND GRACEBAT DATA_DIR INPUT [--driver FIT_DRIVER] [--expect ERE]..." >&2
    exit 2
fi
mode=$1 ferund=$2 gracebat=$3 data=$4 input=$5
shift 5
here=$(cd -- "$(dirname -- "$0")" && pwd)
absolute() { (cd -- "$(dirname -- "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename -- "$1")"); }

for f in wallet.dat level_energy.dat; do
    if [ ! -r "$data/$f" ]; then
        echo "SKIP: $data/$f is not there; this case needs the full public level and mass files"
        exit 77
    fi
done
input=$(absolute "$input") data=$(absolute "$data")
case $ferund in */*) ferund=$(absolute "$ferund") ;; esac

driver=
expects=()
while [ $# -gt 0 ]; do
    case $1 in
        --driver) driver=$(absolute "$2") ;;
        --expect) expects+=("$2") ;;
        *) echo "FAIL: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ferund-fit.XXXXXX") || exit 1
finish() {
    if [ "$1" -eq 1 ]; then echo "kept the run directory: $work"; else rm -rf -- "$work"; fi
    exit "$1"
}
cp -- "$data/wallet.dat" "$data/level_energy.dat" "$work/" || finish 1
chmod u+w "$work"/*.dat

case $mode in
    program)
        (cd "$work" && "$ferund" --fit <"$input" >terminal.txt 2>errors.txt)
        status=$? agr=$work/ferund.agr ;;
    driver)
        if [ -z "$driver" ]; then echo "FAIL: driver mode needs --driver" >&2; finish 1; fi
        (cd "$work" && "$ferund" --table sticks.csv <"$input" >terminal.txt 2>errors.txt)
        status=$? agr=$work/fitted.agr ;;
    *)
        echo "FAIL: unknown mode $mode" >&2
        finish 1 ;;
esac
if [ $status -ne 0 ]; then
    echo "FAIL: ferund exited with status $status on $input"
    sed 's/^/    stderr: /' "$work/errors.txt"
    finish 1
fi
if ! grep -qx ' Done' "$work/terminal.txt"; then
    echo "FAIL: ferund did not end with \"Done\" on $input"
    finish 1
fi
if [ "$mode" = driver ] && ! "$driver" "$work/sticks.csv" "$agr" -l; then
    echo "FAIL: $driver could not write the fitted file"
    finish 1
fi
if [ ! -f "$agr" ]; then
    echo "FAIL: no plot file $agr"
    finish 1
fi

fail=0
for pattern in "${expects[@]}"; do
    if ! grep -Eq -- "$pattern" "$agr"; then
        echo "FAIL: no line of the plot file matches /$pattern/"
        fail=1
    fi
done
bash "$here/check_fit_agr.sh" "$gracebat" "$agr"
status=$?
if [ $fail -ne 0 ]; then finish 1; fi
case $status in
    0 | 77) finish "$status" ;;
    *) finish 1 ;;
esac
