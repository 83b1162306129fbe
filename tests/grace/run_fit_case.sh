#!/usr/bin/env bash
# run_fit_case.sh FERUND GRACEBAT DATA_DIR INPUT [--expect ERE]...
#
# Runs `ferund --fit` with the answers of INPUT on standard input in a fresh
# directory holding the wallet.dat and level_energy.dat of DATA_DIR, and
# loads its ferund.agr into Grace with check_fit_agr.sh.
# --expect ERE: some line of the plot file must match.
#
# Exit status: 0 pass, 1 fail, 77 gracebat or the data files are missing.
set -u -o pipefail

if [ $# -lt 4 ]; then
    echo "usage: $0 FERUND GRACEBAT DATA_DIR INPUT [--expect ERE]..." >&2
    exit 2
fi
ferund=$1 gracebat=$2 data=$3 input=$4
shift 4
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

expects=()
while [ $# -gt 0 ]; do
    case $1 in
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

(cd "$work" && "$ferund" --fit <"$input" >terminal.txt 2>errors.txt)
status=$? agr=$work/ferund.agr
if [ $status -ne 0 ]; then
    echo "FAIL: ferund exited with status $status on $input"
    sed 's/^/    stderr: /' "$work/errors.txt"
    finish 1
fi
if ! grep -qx ' Done' "$work/terminal.txt"; then
    echo "FAIL: ferund did not end with \"Done\" on $input"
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
