#!/usr/bin/env bash
# Runs the built program with --curves and checks the curve files against
# the stick table of the same scan: every point of every curve (but the
# marked largest angles, which lie between the scan's angles) is a row of
# the table with the same angle and energy, and every table row of the
# ejectile's ground state is a point of a curve. The Grace file must load
# clean in gracebat (check_agr.sh); the SVG file must be well-formed
# (xmllint) with one polyline per Grace curve.
#
#   run_curves.sh FERUND GRACEBAT DATA_DIR ARGS...
set -u
ferund=$(realpath "$1")
gracebat=$2
data=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
shift 3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$data/wallet.dat" "$data/level_energy.dat" "$tmp/"
cd "$tmp" || exit 2
fail=0
"$ferund" --curves curves.agr --curve-levels 1000 -o plot.agr --table table.csv "$@" 2>stderr.txt \
  || { echo "FAIL: the run failed"; cat stderr.txt; exit 1; }
"$ferund" --curves curves.svg --curve-levels 1000 -o plot2.agr "$@" 2>/dev/null || { echo "FAIL: the SVG run failed"; exit 1; }

/usr/bin/env python3 - curves.agr table.csv <<'PY' || fail=1
import csv, sys
agr, table = sys.argv[1], sys.argv[2]
# The sets of the curve file: line sets and one-point symbol sets.
sets, current, symbol_sets, setno = [], None, set(), None
for line in open(agr):
    line = line.strip()
    if line.startswith("@    s") and line.endswith(" symbol 1"):
        symbol_sets.add(int(line.split()[1][1:]))
    if line.startswith("@target G0.S"):
        setno = int(line[len("@target G0.S"):]); current = []; sets.append((setno, current)); continue
    if line == "&": current = None; continue
    if current is not None and line and line[0] not in "@#":
        a, v = map(float, line.split()); current.append((a, v))
points = []
for n, pts in sets:
    if n in symbol_sets:
        continue
    # The marked largest angle stands once in its line, between the branches.
    kept = list(pts)
    for m, q in sets:
        if m == n + 1 and m in symbol_sets and q and q[0] in kept:
            kept.remove(q[0])
    points += kept
rows = [(float(r["angle_deg"]), float(r["T_lab_MeV"])) for r in csv.DictReader(open(table))
        if float(r["ejectile_Ex_MeV"]) == 0]
def close(p, q):
    return abs(p[0] - q[0]) <= 1e-12 * max(1, abs(q[0])) and abs(p[1] - q[1]) <= 1e-13 * max(1, abs(q[1]))
unmatched = [p for p in points if not any(close(p, q) for q in rows)]
missing = [q for q in rows if not any(close(p, q) for p in points)]
print(f"curve points {len(points)} (largest angles marked: {len(symbol_sets)}); table rows of the ground-state ejectile {len(rows)}")
if unmatched: print("FAIL: curve points not in the table:", unmatched[:5])
if missing: print("FAIL: table rows on no curve:", missing[:5])
if not points: print("FAIL: no curve points")
sys.exit(1 if unmatched or missing or not points else 0)
PY

bash "$here/../grace/check_agr.sh" "$gracebat" curves.agr
status=$?
[ $status -eq 77 ] && echo "(Grace check skipped: gracebat is not installed)"
[ $status -ne 0 ] && [ $status -ne 77 ] && fail=1
if command -v xmllint >/dev/null; then
  xmllint --noout curves.svg || { echo "FAIL: curves.svg is not well-formed"; fail=1; }
fi
lines=$(grep -c '^@    s[0-9]* line type 1$' curves.agr)
polylines=$(grep -o '<polyline' curves.svg | wc -l)
[ "$lines" -eq "$polylines" ] || { echo "FAIL: $lines Grace curves but $polylines SVG polylines"; fail=1; }
[ $fail -eq 0 ] && echo "ok: every curve point is a table row and every ground-state row a curve point; $polylines curves"
exit $fail
