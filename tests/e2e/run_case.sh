#!/usr/bin/env bash
# Runs one end-to-end case of ferund and compares what it produced with the case's expected files.
#
#   run_case.sh FERUND_BINARY CASE_DIR TEMPLATE_FILE
#
# A case directory holds:
#   stdin               the dialogue typed at the terminal
#   expected.stdout     the terminal output, byte for byte (see expected.near)
#   expected.status     the exit status: a number, or the word "nonzero"
#   expected.agr        optional: ferund.agr after the 356-line template (TEMPLATE_FILE), byte for byte
#   expected.no-agr     optional: no regular file ferund.agr may be left (the text says why)
#   expected.unchanged  optional: the working directory after the run holds the same names with the
#                       same contents as after setup.sh (the text says why)
#   expected.stderr     optional: each line must occur somewhere in the standard error output
#   expected.near       optional: standard output is CSV and is compared with expected.stdout field by
#                       field by csv_near.awk (numbers within 1e-6 + 1e-9 relative), for tables whose
#                       expected numbers come from a separate calculation (the text says which)
#   wallet.dat, level_energy.dat
#                       optional data files, copied into the working directory; or instead
#   data                the name X of a shared fixture, whose files are copied from data/X/
#   setup.sh            optional, run in the working directory before the program; exit status 77
#                       skips the case (its standard output says why: data it needs are not there)
#   check.sh            optional, run in the working directory after the program; must succeed. It
#                       finds the case's files in $CASE_DIR and csv_near.awk in $E2E_DIR.
#   args                optional: command-line arguments, one per line (without it the dialogue runs)
#   unprivileged        optional: setup.sh, the program and check.sh run as a user without special
#                       rights; when the suite runs as root they run as nobody (setpriv), and the case
#                       is skipped (exit 77) when that cannot be arranged
# No temporary output file (.ferund.agr.XXXXXX, .sticks.csv.XXXXXX, ...) may be left in the working
# directory.
# A run that exits non-zero must also have written something to standard error.
# Exit status 0 when everything matches, 1 otherwise (with a unified diff of each mismatch), 77 when
# the case cannot run here (the reason on standard output).

set -u

if [ $# -ne 3 ]; then
  echo "usage: $0 FERUND_BINARY CASE_DIR TEMPLATE_FILE" >&2
  exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
ferund=$(realpath "$1")
case_dir=$(realpath "$2")
template=$(realpath "$3")
name=$(basename "$case_dir")

for f in "$ferund" "$case_dir/stdin" "$case_dir/expected.stdout" "$case_dir/expected.status" "$template"; do
  if [ ! -e "$f" ]; then
    echo "$name: missing $f" >&2
    exit 2
  fi
done

# The program works in $work; its terminal output and the comparison files live beside it, so that
# a case may take away the right to write into $work.
tmp=$(mktemp -d)
work="$tmp/work"
mkdir "$work"
cleanup() {
  chmod -R u+rwX "$tmp" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

failed=0
fail() {
  echo "$name: $*"
  failed=1
}

# Data files: the case's own, or those of a shared fixture.
src="$case_dir"
if [ -f "$case_dir/data" ]; then
  fixture=$(tr -d '[:space:]' < "$case_dir/data")
  src="$here/data/$fixture"
  if [ ! -d "$src" ]; then
    echo "$name: no fixture $src" >&2
    exit 2
  fi
fi
for f in wallet.dat level_energy.dat; do
  if [ -e "$src/$f" ]; then
    cp "$src/$f" "$work/$f"
  fi
done

# A case about the rights of an ordinary user cannot be run by root, whom no permission bit stops:
# then the work directory is handed to nobody and the case runs as nobody.
as_user=()
if [ -f "$case_dir/unprivileged" ] && [ "$(id -u)" -eq 0 ]; then
  skip() {
    echo "SKIP: $name must run as an unprivileged user and the suite runs as root, but $*"
    exit 77
  }
  command -v setpriv > /dev/null || skip "setpriv is not installed"
  id nobody > /dev/null 2>&1 || skip "there is no user nobody"
  nogroup=$(id -gn nobody 2>/dev/null) || skip "user nobody has no group"
  as_user=(setpriv --reuid=nobody --regid="$nogroup" --clear-groups --)
  chmod a+rx "$tmp" || skip "the temporary directory cannot be opened to others"
  # The checkout may lie where nobody cannot look (a private temporary
  # directory, a home directory): the program and the case's files are
  # copied beside the work directory for the run.
  mkdir "$tmp/as-user" && cp "$ferund" "$tmp/as-user/ferund" && cp -r "$case_dir" "$tmp/as-user/case" \
    && chmod -R a+rX "$tmp/as-user" || skip "the program and the case cannot be copied for nobody"
  ferund=$tmp/as-user/ferund
  case_dir=$tmp/as-user/case
  chown -R nobody:"$nogroup" "$work" || skip "the work directory cannot be given to nobody"
  "${as_user[@]}" test -x "$ferund" || skip "nobody cannot reach $ferund"
  "${as_user[@]}" test -r "$case_dir/stdin" || skip "nobody cannot read $case_dir"
  (cd "$work" && "${as_user[@]}" test -w . && "${as_user[@]}" test -r wallet.dat) \
    || skip "nobody cannot use the work directory $work"
fi

if [ -f "$case_dir/setup.sh" ]; then
  (cd "$work" && "${as_user[@]}" bash "$case_dir/setup.sh")
  setup_status=$?
  if [ "$setup_status" -eq 77 ]; then
    exit 77
  elif [ "$setup_status" -ne 0 ]; then
    echo "$name: setup.sh failed" >&2
    exit 2
  fi
fi

# What the working directory holds before the run: every name with its type and time of change, and
# each regular file's content by its checksum.
snapshot() {
  (cd "$work" && find . -mindepth 1 -printf '%y %T@ %p\n' | LC_ALL=C sort \
    && find . -type f -exec cksum {} + | LC_ALL=C sort -k3)
}
if [ -f "$case_dir/expected.unchanged" ]; then
  snapshot > "$tmp/before"
fi

# A program that loops at the end of its input must not hang the suite.
runner=()
if command -v timeout > /dev/null; then
  runner=(timeout 60)
fi
args=()
if [ -f "$case_dir/args" ]; then
  mapfile -t args < "$case_dir/args"
fi
(cd "$work" && "${as_user[@]}" "${runner[@]}" "$ferund" "${args[@]}" < "$case_dir/stdin" > "$tmp/stdout" 2> "$tmp/stderr")
status=$?

# Exit status.
want_status=$(tr -d '[:space:]' < "$case_dir/expected.status")
if [ "${#runner[@]}" -gt 0 ] && [ "$status" -eq 124 ]; then
  fail "timed out (no end of the run within 60 s)"
elif [ "$want_status" = nonzero ]; then
  if [ "$status" -eq 0 ]; then
    fail "exit status 0, expected a non-zero status"
  fi
elif [ "$status" -ne "$want_status" ]; then
  fail "exit status $status, expected $want_status"
fi
if [ "$status" -ne 0 ] && [ ! -s "$tmp/stderr" ]; then
  fail "exit status $status with nothing on standard error"
fi

# Terminal output.
if [ -f "$case_dir/expected.near" ]; then
  if ! awk -f "$here/csv_near.awk" "$case_dir/expected.stdout" "$tmp/stdout"; then
    fail "standard output differs from expected.stdout beyond the tolerance"
  fi
elif ! cmp -s "$case_dir/expected.stdout" "$tmp/stdout"; then
  fail "standard output differs"
  diff -u --label expected.stdout --label stdout "$case_dir/expected.stdout" "$tmp/stdout"
fi

# Standard error: each expected line somewhere in it.
if [ -f "$case_dir/expected.stderr" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    if ! grep -qF -- "$line" "$tmp/stderr"; then
      fail "standard error lacks \"$line\""
    fi
  done < "$case_dir/expected.stderr"
fi

# The plot file.
if [ -f "$case_dir/expected.agr" ]; then
  cat "$template" "$case_dir/expected.agr" > "$tmp/expected.agr"
  if [ ! -f "$work/ferund.agr" ]; then
    fail "no plot file ferund.agr"
  elif ! cmp -s "$tmp/expected.agr" "$work/ferund.agr"; then
    fail "ferund.agr differs"
    diff -u --label expected.agr --label ferund.agr "$tmp/expected.agr" "$work/ferund.agr"
  fi
fi
if [ -f "$case_dir/expected.no-agr" ] && [ -f "$work/ferund.agr" ]; then
  fail "a plot file ferund.agr was written ($(cat "$case_dir/expected.no-agr"))"
fi

if [ -f "$case_dir/expected.unchanged" ]; then
  snapshot > "$tmp/after"
  if ! cmp -s "$tmp/before" "$tmp/after"; then
    fail "the working directory changed ($(cat "$case_dir/expected.unchanged"))"
    diff -u --label before --label after "$tmp/before" "$tmp/after"
  fi
fi

# The temporary file of any output (.NAME.XXXXXX beside NAME).
leftover=$(find "$work" -maxdepth 1 -name '.?*.??????' 2>/dev/null)
if [ -n "$leftover" ]; then
  fail "a temporary output file was left: $leftover"
fi

if [ -f "$case_dir/check.sh" ]; then
  if ! (cd "$work" && CASE_DIR="$case_dir" E2E_DIR="$here" "${as_user[@]}" bash "$case_dir/check.sh"); then
    fail "check.sh failed"
  fi
fi

if [ "$failed" -ne 0 ]; then
  if [ -s "$tmp/stderr" ]; then
    echo "--- standard error of the run:"
    head -c 2000 "$tmp/stderr"
  fi
  exit 1
fi
exit 0
