#!/usr/bin/env bash
# run_case.sh FERUND GRACEBAT DATA_DIR INPUT [--fit] [--expect ERE]... [--reject ERE]...
#
# Runs ferund in a fresh directory holding the wallet.dat and level_energy.dat
# of DATA_DIR, with the answers of INPUT on standard input, and loads the plot
# file it writes into Grace with check_agr.sh.
#
# --fit:        runs `ferund --fit` and checks the fitted file with
#               check_agr.sh --all-on-page (its page follows the sticks).
#               Such a case needs the full public level and mass files and
#               is skipped when DATA_DIR lacks them.
# --expect ERE: some line of ferund.agr must match the extended regular
#               expression, so that the run really contains what the case is
#               about (comment lines, level labels, bands of two digits).
# --reject ERE: no line of ferund.agr may match it.
#
# Exit status: 0 pass, 1 fail, 77 gracebat is not installed (after ferund
# itself has run and been checked) or a --fit case lacks its data files.  A
# failed case leaves its directory behind and names it.
set -u -o pipefail

if [ $# -lt 4 ]; then
    echo "usage: $0 FERUND GRACEBAT DATA_DIR INPUT [--fit] [--expect ERE]... [--reject ERE]..." >&2
    exit 2
fi
ferund=$1 gracebat=$2 data=$3 input=$4
shift 4
here=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=run_lib.sh
source "$here/run_lib.sh"

fit=()
check=()
if [ "${1-}" = --fit ]; then
    fit=(--fit)
    check=(--all-on-page)
    shift
    for f in wallet.dat level_energy.dat; do
        if [ ! -r "$data/$f" ]; then
            echo "SKIP: $data/$f is not there; this case needs the full public level and mass files"
            exit 77
        fi
    done
fi
input=$(absolute "$input") data=$(absolute "$data")
case $ferund in */*) ferund=$(absolute "$ferund") ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/ferund-grace.XXXXXX") || exit 1
finish() {
    if [ "$1" -eq 1 ]; then
        echo "kept the run directory: $work"
    else
        rm -rf -- "$work"
    fi
    exit "$1"
}

run_ferund "$ferund" "$work" "$data" "$input" "${fit[@]}"
status=$?
if [ $status -ne 0 ]; then
    echo "FAIL: ferund ${fit[*]} exited with status $status on $input"
    sed 's/^/    stderr: /' "$work/errors.txt" 2>/dev/null
    finish 1
fi
if ! grep -qx ' Done' "$work/terminal.txt"; then
    echo "FAIL: ferund did not end with \"Done\" on $input"
    finish 1
fi
agr=$work/ferund.agr
if [ ! -f "$agr" ]; then
    echo "FAIL: ferund wrote no ferund.agr"
    finish 1
fi

fail=0
while [ $# -gt 0 ]; do
    if [ $# -lt 2 ]; then
        echo "FAIL: $1 needs a pattern" >&2
        finish 1
    fi
    case $1 in
        --expect)
            if ! grep -Eq -- "$2" "$agr"; then
                echo "FAIL: no line of ferund.agr matches /$2/"
                fail=1
            fi ;;
        --reject)
            if grep -Eq -- "$2" "$agr"; then
                echo "FAIL: ferund.agr has lines matching /$2/:"
                grep -En -- "$2" "$agr" | head -5 | sed 's/^/    /'
                fail=1
            fi ;;
        *)
            echo "FAIL: unknown option $1" >&2
            finish 1 ;;
    esac
    shift 2
done

bash "$here/check_agr.sh" "${check[@]}" "$gracebat" "$agr"
status=$?
if [ $fail -ne 0 ]; then
    finish 1
fi
case $status in
    0 | 77) finish "$status" ;;
    *) finish 1 ;;
esac
