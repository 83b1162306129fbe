#!/usr/bin/env bash
# check_agr.sh [--all-on-page] GRACEBAT AGR_FILE
#
# Loads a plot file written by ferund (with or without --fit) into Grace in
# batch mode and checks that Grace reads it the way it was meant:
#
#   1. Grace prints no message except the two harmless ones that Debian's
#      build gives for every such file ("Failed mapping a font": the font set
#      lacks some fonts of the template's font map; "Output is truncated":
#      labels outside the page).  gracebat exits 0 even after a parse error,
#      so its messages are the only sign of one.
#   2. Every data row is drawn.  The rows of a set are the lines after
#      "@target G0.Sn" that follow the last "@" command or "#" comment of
#      that set, up to "&", the next "@target" or the end of the file.  Set
#      G0.S0 always, and every other set the file targets (G0.S1: the sticks
#      of a fitted file from excited ejectile levels), holds exactly one point
#      per row, in order, each equal to its row (x, y, dy1, dy2; x y for the xy sets of a curve file).  Every such
#      row is four numbers separated by commas, and no other line of the file
#      is anything but a command, a comment, "&" or blank: a row outside a
#      set, or before a label of its set, is reported.
#   3. Every text object of the file ("@with string" block) comes out of Grace
#      with the same placement type, anchor and text, in the same order.
#   4. Only with --all-on-page (fitted files, whose page follows the sticks):
#      the world Grace keeps holds every point, so no stick is off the page.
#      A default file keeps its fixed page and may leave sticks off it.
#
# Exit status: 0 all checks pass, 1 a check fails, 2 wrong usage or an
# unreadable file, 77 gracebat is not installed (CTest reports a skip).
set -u -o pipefail

all_on_page=0
if [ "${1-}" = --all-on-page ]; then
    all_on_page=1
    shift
fi
if [ $# -ne 2 ]; then
    echo "usage: $0 [--all-on-page] GRACEBAT AGR_FILE" >&2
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

fail=0
problem() {
    echo "FAIL: $*"
    fail=1
}

# The rows of each set as the file has them: "line x y dy1 dy2" per row into
# rows.N, the numbers N of the targeted sets into sets, malformed or
# misplaced lines into badrows.  Candidate rows of a set wait in pending
# until the set ends; an "@" or "#" line after them shows that they stand
# before a label, so they are reported instead.
awk -v dir="$tmp" '
    function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
    function bad(i, why) { print "    line " i ": \"" line[i] "\"" why > (dir "/badrows") }
    function drop(why,   k) { for (k = 1; k <= np; k++) bad(pend[k], why); np = 0 }
    function keep(   k) { for (k = 1; k <= np; k++) print prow[k] > (dir "/rows." set); np = 0 }
    BEGIN {
        set = -1; np = 0; seen[0] = 1; print 0 > (dir "/sets")
        num = "^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eEdD][-+]?[0-9]+)?$"
    }
    { line[NR] = $0; t = trim($0) }
    t ~ /^@target G0\.S[0-9]+$/ {
        keep(); set = substr(t, 13) + 0
        if (!(set in seen)) { seen[set] = 1; print set > (dir "/sets") }
        next
    }
    t == "&" { keep(); set = -1; next }
    t == "" { next }
    t ~ /^[@#]/ { drop(" before a label or command of its set"); next }
    set < 0 { bad(NR, " outside a set"); next }
    {
        # xydydy rows "x, y, dy1, dy2" of the stick sets, or xy rows "x y"
        # of the curve sets.
        n = split($0, f, ",")
        if (n == 1) n = split(trim($0), f, /[ \t]+/)
        ok = (n == 4 || n == 2)
        for (k = 1; ok && k <= n; k++) { f[k] = trim(f[k]); if (f[k] !~ num) ok = 0 }
        if (ok) { pend[++np] = NR; prow[np] = NR " " f[1] " " f[2] (n == 4 ? " " f[3] " " f[4] : "") }
        else bad(NR, "")
    }
    END { if (set >= 0) keep() }' "$agr"
touch "$tmp/badrows"
sets=$(cat "$tmp/sets")
for set in $sets; do touch "$tmp/rows.$set"; done
if [ -s "$tmp/badrows" ]; then
    problem "data lines that are not rows \"x, y, dy1, dy2\" or \"x y\" of a set:"
    cat "$tmp/badrows"
fi

# The batch file runs after the project has been loaded: it writes each set
# with 15 significant digits and saves the project as Grace understood it.
# Grace's own number scanner is not correctly rounded ("6.5203" comes out one
# unit in the last place above the nearest double), so all 17 digits would
# show that noise; 15 digits hold every row value exactly and drop it.
{
    for set in $sets; do
        echo "WRITE G0.S$set FILE \"$tmp/s$set.dat\" FORMAT \"%.15g\""
    done
    echo "SAVEALL \"$tmp/saved.agr\""
} >"$tmp/check.bat"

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

# 2. Rows against points, set by set.  Both sides go through strtod, so
# equal values give equal doubles; a fifth column means Grace read the rows
# as another set type.
total=0
for set in $sets; do
    rows=$tmp/rows.$set
    nrows=$(wc -l <"$rows")
    if [ ! -f "$tmp/s$set.dat" ]; then
        problem "Grace did not write set G0.S$set (no such set after loading?)"
        continue
    fi
    grep -v '^[[:space:]]*$' "$tmp/s$set.dat" >"$tmp/points.$set"
    npoints=$(wc -l <"$tmp/points.$set")
    total=$((total + npoints))
    if [ "$nrows" -ne "$npoints" ]; then
        problem "the file has $nrows data rows for G0.S$set but Grace read $npoints points"
    fi
    awk -v set="$set" 'NR == FNR { row[FNR] = $0; next }
         FNR in row {
             values = split(row[FNR], r, " ") - 1
             same = (NF == values)
             for (k = 1; same && k <= values; k++)
                 if (($k + 0) != (r[k + 1] + 0)) same = 0
             if (!same) {
                 shown_row = r[2]
                 for (k = 3; k <= values + 1; k++) shown_row = shown_row ", " r[k]
                 printf "    line %d: row %s but point %d of G0.S%s is \"%s\"\n",
                        r[1], shown_row, FNR - 1, set, $0
                 if (++shown == 20) exit
             }
         }' "$rows" "$tmp/points.$set" >"$tmp/mismatch"
    if [ -s "$tmp/mismatch" ]; then
        problem "points of G0.S$set that differ from their data rows:"
        cat "$tmp/mismatch"
    fi
done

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
nout=0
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

    # 4. With --all-on-page: every stick of every set inside the world Grace
    # keeps (x strictly inside, the stick's foot and top within 0..bands).
    if [ $all_on_page -eq 1 ]; then
        world=$(sed -n 's/^[ \t]*@[ \t]*world[ \t]\+//p' "$tmp/saved.agr" | head -1)
        if [ -z "$world" ]; then
            problem "Grace saved no world for g0"
        else
            for set in $sets; do cat "$tmp/rows.$set"; done | awk -v world="$world" '
                BEGIN { n = split(world, w, ","); x0 = w[1] + 0; y0 = w[2] + 0; x1 = w[3] + 0; y1 = w[4] + 0 }
                !($2 > x0 && $2 < x1 && $3 >= y0 && $3 + $4 <= y1 + 1e-9) {
                    print "    line " $1 ": stick at " $2 ", band " $3 " is outside the world " world
                    if (++shown == 20) exit
                }' >"$tmp/offpage"
            if [ -s "$tmp/offpage" ]; then
                problem "sticks off the page:"
                cat "$tmp/offpage"
            fi
        fi
    fi
fi

if [ $fail -ne 0 ]; then
    exit 1
fi
echo "ok: $agr loads in Grace; $total points equal their data rows; $nout text objects as written"
exit 0
