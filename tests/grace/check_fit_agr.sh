#!/usr/bin/env bash
# check_fit_agr.sh GRACEBAT AGR_FILE
#
# Loads a fitted plot file (ferund --fit) into Grace in batch mode and checks
# that Grace reads it the way it was meant:
#
#   1. Grace prints no message except the two harmless ones of Debian's build
#      ("Failed mapping a font", "Output is truncated - tune device
#      dimensions").  gracebat exits 0 even after a parse error, so its
#      messages are the only sign of one.
#   2. Every data row is drawn: the rows after "@target G0.S0" (up to "&" or
#      the next "@target") are the points of G0.S0, those after
#      "@target G0.S1" the points of G0.S1 (the sticks from excited ejectile
#      levels); each set holds exactly one point per row, in order, each
#      equal to its row (x, y, dy1, dy2), and every such row is four numbers.
#   3. Every text object ("@with string" block) comes out of Grace with the
#      same placement type, anchor and text, in the same order.
#   4. The world Grace keeps holds every point: no stick is off the page.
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
tmp=$(mktemp -d "${TMPDIR:-/tmp}/check_fit_agr.XXXXXX") || exit 2
trap 'rm -rf -- "$tmp"' EXIT
agr_abs=$(cd -- "$(dirname -- "$agr")" && pwd)/$(basename -- "$agr")

fail=0
problem() {
    echo "FAIL: $*"
    fail=1
}

# The rows of each set as the file has them: "line x y dy1 dy2" per row into
# rows.0 and rows.1, malformed rows into badrows.
awk -v dir="$tmp" '
    function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
    BEGIN { set = -1; num = "^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eEdD][-+]?[0-9]+)?$" }
    { t = trim($0) }
    t ~ /^@target G0\.S[0-9]+$/ { set = substr(t, 13) + 0; next }
    t == "&" { set = -1; next }
    t == "" || t ~ /^[@#]/ { next }
    set < 0 { print "    line " NR ": \"" $0 "\" outside a set" > (dir "/badrows"); next }
    {
        n = split($0, f, ",")
        ok = (n == 4)
        for (k = 1; ok && k <= 4; k++) { f[k] = trim(f[k]); if (f[k] !~ num) ok = 0 }
        if (ok) print NR, f[1], f[2], f[3], f[4] > (dir "/rows." set)
        else print "    line " NR ": \"" $0 "\"" > (dir "/badrows")
    }' "$agr"
touch "$tmp/rows.0" "$tmp/rows.1" "$tmp/badrows"
if [ -s "$tmp/badrows" ]; then
    problem "data lines that are not rows \"x, y, dy1, dy2\" of a set:"
    cat "$tmp/badrows"
fi

{
    echo "WRITE G0.S0 FILE \"$tmp/s0.dat\" FORMAT \"%.15g\""
    if [ -s "$tmp/rows.1" ]; then echo "WRITE G0.S1 FILE \"$tmp/s1.dat\" FORMAT \"%.15g\""; fi
    echo "SAVEALL \"$tmp/saved.agr\""
} >"$tmp/check.bat"

runner=()
if command -v timeout >/dev/null 2>&1; then runner=(timeout 120); fi
(cd "$tmp" && HOME=$tmp "${runner[@]}" "$gracebat_path" -nosafe -noask -noprint \
    -batch "$tmp/check.bat" "$agr_abs" </dev/null >"$tmp/stdout" 2>"$tmp/stderr")
status=$?
if [ $status -ne 0 ]; then
    problem "gracebat exited with status $status"
fi

# 1. Messages.
cat "$tmp/stdout" "$tmp/stderr" >"$tmp/messages"
if grep -v -x -e 'Failed mapping a font' \
        -e 'Output is truncated - tune device dimensions' \
        -e '' "$tmp/messages" >"$tmp/unexpected"; then
    problem "Grace printed messages while loading $agr:"
    sed 's/^/    grace: /' "$tmp/unexpected"
fi

# 2. Rows against points, set by set.
total=0
for set in 0 1; do
    rows=$tmp/rows.$set
    nrows=$(wc -l <"$rows")
    [ "$set" -eq 1 ] && [ "$nrows" -eq 0 ] && continue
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
             split(row[FNR], r, " ")
             same = (NF == 4)
             for (k = 1; same && k <= 4; k++)
                 if (($k + 0) != (r[k + 1] + 0)) same = 0
             if (!same) {
                 printf "    line %d: row %s, %s, %s, %s but point %d of G0.S%s is \"%s\"\n",
                        r[1], r[2], r[3], r[4], r[5], FNR - 1, set, $0
                 if (++shown == 20) exit
             }
         }' "$rows" "$tmp/points.$set" >"$tmp/mismatch"
    if [ -s "$tmp/mismatch" ]; then
        problem "points of G0.S$set that differ from their data rows:"
        cat "$tmp/mismatch"
    fi
done

# 3. Text objects, as check_agr.sh compares them.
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

    # 4. Every stick inside the world Grace keeps (x strictly inside, the
    # stick's foot and top within 0..bands).
    world=$(sed -n 's/^[ \t]*@[ \t]*world[ \t]\+//p' "$tmp/saved.agr" | head -1)
    if [ -z "$world" ]; then
        problem "Grace saved no world for g0"
    else
        cat "$tmp/rows.0" "$tmp/rows.1" | awk -v world="$world" '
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

if [ $fail -ne 0 ]; then
    exit 1
fi
echo "ok: $agr loads in Grace; $total points equal their data rows; $nout text objects as written"
exit 0
