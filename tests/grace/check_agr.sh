#!/usr/bin/env bash
# check_agr.sh GRACEBAT AGR_FILE
#
# Loads a plot file written by ferund into Grace in batch mode and checks that
# Grace reads it the way it was meant:
#
#   1. Grace prints no message except the two harmless ones that Debian's
#      build gives for every such file ("Failed mapping a font": the font set
#      lacks some fonts of the template's font map; "Output is truncated":
#      labels outside the page).  gracebat exits 0 even after a parse error,
#      so its messages are the only sign of one.
#   2. The data set G0.S0 holds exactly one point per data row of the file,
#      in order, each equal to its row (x, y, dy1, dy2).  The data rows are the
#      lines after the last "@" command or "#" comment; every one of them must
#      be four numbers separated by commas.
#   3. Every text object of the file ("@with string" block) comes out of Grace
#      with the same placement type, anchor and text, in the same order.
#
# Exit status: 0 all checks pass, 1 a check fails, 2 wrong usage or an
# unreadable file, 77 gracebat is not installed (CTest reports a skip).
set -u -o pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 GRACEBAT AGR_FILE" >&2
    exit 2
fi
gracebat=$1
agr=$2

case $gracebat in
    '' | *-NOTFOUND) gracebat_path= ;;
    *) gracebat_path=$(command -v -- "$gracebat" 2>/dev/null) ;;
esac
if [ -z "$gracebat_path" ] || [ ! -x "$gracebat_path" ]; then
    echo "SKIP: gracebat not found ('$gracebat'); install Grace to run this check"
    exit 77
fi
if [ ! -f "$agr" ] || [ ! -r "$agr" ]; then
    echo "FAIL: cannot read plot file '$agr'" >&2
    exit 2
fi

export LC_ALL=C
tmp=$(mktemp -d "${TMPDIR:-/tmp}/check_agr.XXXXXX") || exit 2
trap 'rm -rf -- "$tmp"' EXIT
agr_abs=$(cd -- "$(dirname -- "$agr")" && pwd)/$(basename -- "$agr")

# The batch file runs after the project has been loaded: it writes the set
# with 15 significant digits and saves the project as Grace understood it.
# Grace's own number scanner is not correctly rounded ("6.5203" comes out one
# unit in the last place above the nearest double), so all 17 digits would
# show that noise; 15 digits hold every row value exactly and drop it.
cat >"$tmp/check.bat" <<EOF
WRITE G0.S0 FILE "$tmp/s0.dat" FORMAT "%.15g"
SAVEALL "$tmp/saved.agr"
EOF

fail=0
problem() {
    echo "FAIL: $*"
    fail=1
}

# HOME points to an empty directory so that no personal gracerc changes
# what is read.  -nosafe allows the batch file to write files.
runner=()
if command -v timeout >/dev/null 2>&1; then runner=(timeout 120); fi
(cd "$tmp" && HOME=$tmp "${runner[@]}" "$gracebat_path" -nosafe -noask -noprint \
    -batch "$tmp/check.bat" "$agr_abs" </dev/null >"$tmp/stdout" 2>"$tmp/stderr")
status=$?
if [ $status -ne 0 ]; then
    problem "gracebat exited with status $status"
fi

# 1. Messages.  Each message is a line; a message without a line end that
# runs into the next one no longer matches an allowed line and is reported.
cat "$tmp/stdout" "$tmp/stderr" >"$tmp/messages"
if grep -v -x -e 'Failed mapping a font' \
        -e 'Output is truncated - tune device dimensions' \
        -e '' "$tmp/messages" >"$tmp/unexpected"; then
    problem "Grace printed messages while loading $agr:"
    sed 's/^/    grace: /' "$tmp/unexpected"
fi

# 2. Data rows against the points of G0.S0.
awk -v out="$tmp/rows" -v bad="$tmp/badrows" '
    function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
    { line[NR] = $0 }
    /^[ \t]*[@#]/ { last = NR }
    END {
        num = "^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eEdD][-+]?[0-9]+)?$"
        for (i = last + 1; i <= NR; i++) {
            n = split(line[i], f, ",")
            ok = (n == 4)
            for (k = 1; ok && k <= 4; k++) {
                f[k] = trim(f[k])
                if (f[k] !~ num) ok = 0
            }
            if (ok)
                print i, f[1], f[2], f[3], f[4] > out
            else
                print "    line " i ": \"" line[i] "\"" > bad
        }
    }' "$agr"
touch "$tmp/rows" "$tmp/badrows"
if [ -s "$tmp/badrows" ]; then
    problem "lines after the last label that are not data rows \"x, y, dy1, dy2\":"
    cat "$tmp/badrows"
fi

if [ ! -f "$tmp/s0.dat" ]; then
    problem "Grace did not write set G0.S0 (no such set after loading?)"
else
    grep -v '^[[:space:]]*$' "$tmp/s0.dat" >"$tmp/points"
    nrows=$(wc -l <"$tmp/rows")
    npoints=$(wc -l <"$tmp/points")
    if [ "$nrows" -ne "$npoints" ]; then
        problem "the file has $nrows data rows but Grace read $npoints points into G0.S0"
    fi
    # Both sides then go through strtod, so equal values give equal doubles;
    # a fifth column means Grace read the rows as another set type.
    awk 'NR == FNR { row[FNR] = $0; next }
         FNR in row {
             split(row[FNR], r, " ")
             same = (NF == 4)
             for (k = 1; same && k <= 4; k++)
                 if (($k + 0) != (r[k + 1] + 0)) same = 0
             if (!same) {
                 printf "    line %d: row %s, %s, %s, %s but point %d is \"%s\"\n",
                        r[1], r[2], r[3], r[4], r[5], FNR - 1, $0
                 if (++shown == 20) exit
             }
         }' "$tmp/rows" "$tmp/points" >"$tmp/mismatch"
    if [ -s "$tmp/mismatch" ]; then
        problem "points of G0.S0 that differ from their data rows:"
        cat "$tmp/mismatch"
    fi
fi

# 3. Text objects.  One record per "@with string" block: placement, anchor
# and text.  The anchor is compared to 1e-9 (Grace saves 12 digits), the
# placement and the text exactly.
strings_of() {
    awk '
        function flush() {
            if (open) print loc "\t" ax "\t" ay "\t" def
            open = 0
        }
        { sub(/^[ \t]+/, "") }
        /^@with string/ { flush(); open = 1; loc = ax = ay = def = "-"; next }
        !open { next }
        /^@with / || !/^@/ { flush(); next }
        /^@[ \t]*string loctype / { loc = $NF; next }
        /^@[ \t]*string def / { d = $0; sub(/^@[ \t]*string def[ \t]*/, "", d); sub(/[ \t]+$/, "", d); def = d; next }
        /^@[ \t]*string[ \t]+[-+0-9.]/ {
            a = $0; sub(/^@[ \t]*string[ \t]+/, "", a)
            n = split(a, p, ",")
            ax = p[1]; ay = (n > 1 ? p[2] : "-")
            gsub(/[ \t]/, "", ax); gsub(/[ \t]/, "", ay)
            next
        }
        END { flush() }' "$1"
}
if [ ! -f "$tmp/saved.agr" ]; then
    problem "Grace did not save the project, so its text objects could not be compared"
else
    strings_of "$agr" >"$tmp/strings.in"
    strings_of "$tmp/saved.agr" >"$tmp/strings.out"
    nin=$(wc -l <"$tmp/strings.in")
    nout=$(wc -l <"$tmp/strings.out")
    if [ "$nin" -ne "$nout" ]; then
        problem "the file has $nin text objects but Grace kept $nout"
    fi
    awk -F '\t' 'NR == FNR { want[FNR] = $0; next }
        FNR in want {
            split(want[FNR], w, "\t")
            same = (w[1] == $1 && w[4] == $4)
            for (k = 2; same && k <= 3; k++) {
                if (w[k] !~ /^[-+]?[0-9.]+([eE][-+]?[0-9]+)?$/) { same = 0; break }
                d = w[k] - $k; if (d < 0) d = -d
                m = w[k] < 0 ? -w[k] : w[k]; if (m < 1) m = 1
                if (d > 1e-9 * m) same = 0
            }
            if (!same) {
                printf "    text object %d: file has %s (%s, %s) %s, Grace has %s (%s, %s) %s\n",
                       FNR, w[1], w[2], w[3], w[4], $1, $2, $3, $4
                if (++shown == 20) exit
            }
        }' "$tmp/strings.in" "$tmp/strings.out" >"$tmp/strmismatch"
    if [ -s "$tmp/strmismatch" ]; then
        problem "text objects that Grace read differently:"
        cat "$tmp/strmismatch"
    fi
fi

if [ $fail -ne 0 ]; then
    exit 1
fi
echo "ok: $agr loads in Grace; $npoints points equal their data rows; $nout text objects as written"
exit 0
