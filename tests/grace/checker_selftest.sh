#!/usr/bin/env bash
# checker_selftest.sh FERUND GRACEBAT DATA_DIR INPUT [FIT_DATA_DIR FIT_INPUT]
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
# With FIT_DATA_DIR and FIT_INPUT, `ferund --fit` runs on them too; its file
# must pass check_agr.sh --all-on-page, and these faults must be caught:
#
#   fit-no-target   the "@target G0.S1" line dropped, so that the sticks from
#                   excited ejectile levels stand outside any set
#   fit-off-page    the first stick moved far to the right of the page (the
#                   same copy must still pass without --all-on-page, as a
#                   default file with sticks off its fixed page does)
#
# When FIT_DATA_DIR lacks the full public data files, the fitted faults are
# left out with a note, as the fitted cases skip themselves.
#
# Exit status: 0 every fault caught, 1 otherwise, 77 gracebat not installed.
set -u -o pipefail

if [ $# -ne 4 ] && [ $# -ne 6 ]; then
    echo "usage: $0 FERUND GRACEBAT DATA_DIR INPUT [FIT_DATA_DIR FIT_INPUT]" >&2
    exit 2
fi
ferund=$1 gracebat=$2 data=$3 input=$4
fit_data=${5-} fit_input=${6-}
here=$(cd -- "$(dirname -- "$0")" && pwd)
# shellcheck source=run_lib.sh
source "$here/run_lib.sh"
input=$(absolute "$input") data=$(absolute "$data")
case $ferund in */*) ferund=$(absolute "$ferund") ;; esac
check=$here/check_agr.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/ferund-grace-self.XXXXXX") || exit 1
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/default"
if ! run_ferund "$ferund" "$work/default" "$data" "$input"; then
    echo "FAIL: ferund failed on $input"
    cat "$work/default/errors.txt" 2>/dev/null
    exit 1
fi
good=$work/default/ferund.agr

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

# plant NAME AWK_PROGRAM [FILE]: writes the copy NAME.agr of FILE (the good
# default file unless given) with one fault in it (the programs change the
# first line they can).  A copy equal to its source is reported below, so
# that a fault with nothing to change cannot pass.
plant() {
    awk "$2" "${3:-$good}" >"$work/$1.agr"
    source_of[$1]=${3:-$good}
}
declare -A source_of options_of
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
if [ -n "$fit_data" ]; then
    if [ ! -r "$fit_data/wallet.dat" ] || [ ! -r "$fit_data/level_energy.dat" ]; then
        echo "note: $fit_data lacks the full public data files; fitted faults left out"
    else
        fit_input=$(absolute "$fit_input") fit_data=$(absolute "$fit_data")
        mkdir "$work/fit"
        if ! run_ferund "$ferund" "$work/fit" "$fit_data" "$fit_input" --fit; then
            echo "FAIL: ferund --fit failed on $fit_input"
            cat "$work/fit/errors.txt" 2>/dev/null
            exit 1
        fi
        fit_good=$work/fit/ferund.agr
        if ! bash "$check" --all-on-page "$gracebat" "$fit_good" >"$work/fit-good.log"; then
            echo "FAIL: the unchanged fitted file does not pass, so the fitted faults prove nothing"
            cat "$work/fit-good.log"
            exit 1
        fi
        faults+=(fit-no-target fit-off-page)
        plant fit-no-target '
            !done && /^[ \t]*@target G0\.S1[ \t]*$/ { done = 1; next }
            { print }' "$fit_good"
        plant fit-off-page '
            /^[ \t]*@target G0\.S0[ \t]*$/ { in_s0 = 1 }
            !done && in_s0 && /^ +[0-9]+\.[0-9]+, [0-9]+, / { sub(/^ +[0-9]+\.[0-9]+,/, " 9999.0000,"); done = 1 }
            { print }' "$fit_good"
        options_of[fit-no-target]=--all-on-page
        options_of[fit-off-page]=--all-on-page
        # The stick off the page is all that is wrong with that copy: without
        # the option it passes, as a default file with such sticks does.
        if bash "$check" "$gracebat" "$work/fit-off-page.agr" >"$work/fit-off-page-plain.log"; then
            echo "passed fit-off-page without --all-on-page, as it should"
        else
            echo "FAIL: fit-off-page fails even without --all-on-page, so the option is not what catches it"
            cat "$work/fit-off-page-plain.log"
            fail=1
        fi
    fi
fi

for name in "${faults[@]}"; do
    if cmp -s "${source_of[$name]}" "$work/$name.agr"; then
        echo "FAIL: $name: nothing to change in the plot file of ${source_of[$name]}"
        fail=1
        continue
    fi
    # shellcheck disable=SC2086  # the options are one word or none
    bash "$check" ${options_of[$name]-} "$gracebat" "$work/$name.agr" >"$work/$name.log"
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
