#!/usr/bin/env bash
# Writes an end-to-end case's expected files anew from a run of the built
# program, for a person to review before committing (git diff shows what
# changed). The expected files of a case are meant to be derived by hand:
# use this only where the run is known to be right, and read the diff.
#
#   tools/regen-e2e-case.sh FERUND_BINARY CASE_DIR
#
# Rewrites expected.stdout and expected.status; expected.agr (the plot file
# after the 356-line template) only when the case has one. expected.stderr
# holds words chosen by hand and is left alone; the run's standard error is
# printed for comparison.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 FERUND_BINARY CASE_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
ferund=$(realpath "$1")
case_dir=$(realpath "$2")
template=$here/tests/e2e/template.agr
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
work=$tmp/work
mkdir "$work"

src=$case_dir
if [ -f "$case_dir/data" ]; then
  src=$here/tests/e2e/data/$(tr -d '[:space:]' < "$case_dir/data")
fi
for f in wallet.dat level_energy.dat; do
  if [ -e "$src/$f" ]; then cp "$src/$f" "$work/$f"; fi
done
if [ -f "$case_dir/setup.sh" ]; then (cd "$work" && bash "$case_dir/setup.sh"); fi
args=()
if [ -f "$case_dir/args" ]; then mapfile -t args < "$case_dir/args"; fi
status=0
(cd "$work" && "$ferund" "${args[@]}" < "$case_dir/stdin" > "$tmp/stdout" 2> "$tmp/stderr") || status=$?

cp "$tmp/stdout" "$case_dir/expected.stdout"
echo "$status" > "$case_dir/expected.status"
if [ -f "$case_dir/expected.agr" ]; then
  lines=$(wc -l < "$template")
  if [ -f "$work/ferund.agr" ] && head -n "$lines" "$work/ferund.agr" | cmp -s - "$template"; then
    tail -n +"$((lines + 1))" "$work/ferund.agr" > "$case_dir/expected.agr"
  else
    echo "ferund.agr is missing or does not start with the template; expected.agr left as it was" >&2
  fi
fi
echo "exit status $status; standard error of the run:"
cat "$tmp/stderr"
(cd "$here" && git status --short -- "$case_dir")
