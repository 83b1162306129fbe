#!/usr/bin/env bash
# run_bytes_case.sh FERUND GRACEBAT DATA_DIR [--fit]
#
# Reaction codes that carry bytes Grace cannot hold in a string and
# backslashes, Grace's escape character, typed in the dialogue (the command
# line takes no text after a code): a NUL, a 0xFF and an ESC after the first
# code, a backslash as its fifteenth character (the last one the fixed page's
# label shows, and the last of the fitted page's name), and a second code
# with a backslash inside the note and one at its end.  The plot file must
# load in Grace as written (run_case.sh, check_agr.sh), with the bytes shown
# as "?" and every backslash doubled, so that Grace shows it as itself; a
# string that ends in one is closed by Grace's "\N" (back to normal text),
# for Grace's reader takes a backslash before the closing quote for a quote
# inside the string, doubled or not.
#
# Written here rather than in input/, which holds text files only.
set -u -o pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 FERUND GRACEBAT DATA_DIR [--fit]" >&2
    exit 2
fi
ferund=$1 gracebat=$2 data=$3
shift 3
here=$(cd -- "$(dirname -- "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/ferund-bytes.XXXXXX") || exit 1
trap 'rm -rf -- "$work"' EXIT
printf '35\n15\n28Si(p,t) \000\377\033x\\\ny\n28Si(p,d) a\\b\\\nn\ny\n' >"$work/bytes.in"

if [ "${1-}" = --fit ]; then
    # The names: the codes without their trailing blanks.
    expect=(--expect '^ @    string def "28Si\(p,t\) \?\?\?x\\\\\\N"$'
            --expect '^ @    string def "28Si\(p,d\) a\\\\b\\\\\\N"$')
else
    # The labels: the first fifteen characters of each code.
    expect=(--expect '^   @    string def "28Si\(p,t\) \?\?\?x\\\\\\N"$'
            --expect '^   @    string def "28Si\(p,d\) a\\\\b\\\\ "$')
fi
# No string may end in a backslash before its closing quote.
bash "$here/run_case.sh" "$ferund" "$gracebat" "$data" "$work/bytes.in" "$@" "${expect[@]}" --reject '\\"$'
