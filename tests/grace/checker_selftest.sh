#!/usr/bin/env bash
# checker_selftest.sh FERUND GRACEBAT DATA_DIR INPUT
#
# Shows that check_agr.sh rejects the plot-file faults it exists to catch.
# ferund runs once on INPUT (a run with comment lines and level labels); its
# plot file must pass the check.  Then each fault below is planted in a copy
# of that file, and the check must fail on every copy.  The faults are the
# ways in which a plot file has lost sticks or labels in real Grace:
#
#   retype-plain    the retype message copied as plain text without a line
#                   end, so that the next label line continues it
#   range-plain     the out-of-range message copied as a plain text line
#   band-asterisk   a band too wide for its field written as "*" in a data row
#   anchor-asterisk the same in the anchor line of a level label
#   row-early       a data row written before the level labels
#   open-quote      a label text without its closing double quote
#
# Exit status: 0 every fault caught, 1 otherwise, 77 gracebat not installed.
set -u -o pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 FERUND GRACEBAT DATA_DIR INPUT" >&2
    exit 2
fi
ferund=$1 gracebat=$2 data=$3 input=$4
# The run happens in another directory, so relative paths are made absolute.
absolute() { (cd -- "$(dirname -- "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename -- "$1")"); }
input=$(absolute "$input") data=$(absolute "$data")
case $ferund in */*) ferund=$(absolute "$ferund") ;; esac
check=$(cd -- "$(dirname -- "$0")" && pwd)/check_agr.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/ferund-grace-self.XXXXXX") || exit 1
trap 'rm -rf -- "$work"' EXIT
cp -- "$data/wallet.dat" "$data/level_energy.dat" "$work/" || exit 1
chmod u+w "$work"/*.dat
if ! (cd "$work" && "$ferund" <"$input" >/dev/null 2>"$work/errors.txt"); then
    echo "FAIL: ferund failed on $input"
    cat "$work/errors.txt"
    exit 1
fi
good=$work/ferund.agr

bash "$check" "$gracebat" "$good" >"$work/good.log"
status=$?
if [ $status -eq 77 ]; then
    cat "$work/good.log"
    exit 77
fi
if [ $status -ne 0 ]; then
    echo "FAIL: the unchanged plot file does not pass, so the faults below prove nothing"
    cat "$work/good.log"
    exit 1
fi

# plant NAME AWK_PROGRAM: writes the copy NAME.agr with one fault in it (the
# programs change the first line they can).  A copy equal to the good file is
# reported below, so that a fault with nothing to change cannot pass.
plant() {
    awk "$2" "$good" >"$work/$1.agr"
}
faults=(retype-plain range-plain band-asterisk anchor-asterisk row-early open-quote)
plant retype-plain '
    !done && /^# ERROR--Retype reaction code: $/ {
        getline next_line; printf " ERROR--Retype reaction code:  %s\n", next_line; done = 1; next }
    { print }'
plant range-plain '
    !done && /^# The angle is out of range/ { sub(/^#/, ""); done = 1 }
    { print }'
plant band-asterisk '
    !done && /^ +[0-9]+\.[0-9][0-9][0-9][0-9], [0-9]+, 1, 0$/ { sub(/, [0-9]+, 1, 0$/, ", *, 1, 0"); done = 1 }
    { print }'
plant anchor-asterisk '
    !done && /^@    string +[0-9]+\.[0-9][0-9][0-9][0-9],[0-9]+$/ { sub(/,[0-9]+$/, ",*"); done = 1 }
    { print }'
plant row-early '
    { line[NR] = $0 }
    /^ *@with string/ { last_block = NR }
    END {
        for (i = 1; i <= NR; i++) {
            if (i == last_block && line[NR] ~ /, 1, 0$/) { print line[NR]; done = 1 }
            if (i < NR || !done) print line[i]
        }
    }'
plant open-quote '
    !done && /^ +@    string def " *[0-9.]+"$/ { sub(/"$/, ""); done = 1 }
    { print }'

fail=0
for name in "${faults[@]}"; do
    if cmp -s "$good" "$work/$name.agr"; then
        echo "FAIL: $name: nothing to change in the plot file of $input"
        fail=1
        continue
    fi
    bash "$check" "$gracebat" "$work/$name.agr" >"$work/$name.log"
    status=$?
    if [ $status -eq 1 ]; then
        echo "caught $name: $(grep -m1 '^FAIL' "$work/$name.log")"
    else
        echo "FAIL: $name: check_agr.sh exited with $status on a faulty file"
        cat "$work/$name.log"
        fail=1
    fi
done
exit $fail
