# Data files that never end, are enormous, are not files at all, or are links to nothing.

# The program's memory is bounded by this (kB of address space) where a scenario says so.
MEMORY_LIMIT_KB=400000

# run_bounded REDIRECTIONS...: run, with the address space limited and the time taken in $elapsed_ms.
run_bounded() {
  if [ -n "${FERUND_SANITIZED:-}" ] || grep -qaF AddressSanitizer "$FERUND"; then
    skip "the program is built with AddressSanitizer, whose shadow memory exceeds any small limit"
  fi
  local t0 t1
  t0=$(date +%s%N)
  (ulimit -v "$MEMORY_LIMIT_KB" || exit 99; run "$@"; exit "$st")
  st=$?
  t1=$(date +%s%N)
  elapsed_ms=$(( (t1 - t0) / 1000000 ))
  [ "$st" -ne 99 ] || skip "cannot limit the address space (ulimit -v)"
  [ "$st" -ne 124 ] || fail "the run did not end within $RUN_LIMIT s"
}

sc_wallet_is_dev_zero() {
  [ -c /dev/zero ] || skip "no /dev/zero here"
  put level_energy.dat "$DATA/level_energy.dat"
  put_earlier_plot
  ln -s /dev/zero "$W/wallet.dat"
  run_bounded
  expect_status 1
  expect_stderr $'ferund: wallet.dat: not a regular file\n'"$KEPT"
  [ "$(readlink "$W/wallet.dat")" = /dev/zero ] || fail "wallet.dat is no longer the link to /dev/zero"
  expect_same level_energy.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}

# sparse NAME: NAME is a 100 GB regular file of NUL bytes with no block on disk.
sparse() {
  truncate -s 100G "$W/$1" 2>/dev/null || skip "cannot make a 100 GB sparse file in $W"
  [ "$(stat -c %b "$W/$1")" -eq 0 ] || { rm -f "$W/$1"; skip "the file system of $W has no sparse files"; }
  sparse_mtime=$(stat -c %Y.%y "$W/$1")
}
# expect_sparse_untouched NAME: still 100 GB, never written (no block, the same modification time).
expect_sparse_untouched() {
  [ -f "$W/$1" ] && [ ! -L "$W/$1" ] || { fail "$1 is no longer a regular file"; return; }
  [ "$(stat -c %s "$W/$1")" -eq $((100 * 1024 * 1024 * 1024)) ] || fail "$1 changed its size"
  [ "$(stat -c %b "$W/$1")" -eq 0 ] || fail "$1 was written into"
  [ "$(stat -c %Y.%y "$W/$1")" = "$sparse_mtime" ] || fail "$1 was modified"
}

sc_wallet_sparse_100g() {
  put level_energy.dat "$DATA/level_energy.dat"
  put_earlier_plot
  sparse wallet.dat
  run_bounded
  expect_status 1
  expect_stderr $'ferund: wallet.dat line 1: longer than 1024 characters, which no mass-table line is\n'"$KEPT"
  [ "$elapsed_ms" -lt 5000 ] || fail "the refusal took $elapsed_ms ms: the file was read far beyond its first line"
  expect_sparse_untouched wallet.dat
  expect_same level_energy.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}

sc_levels_sparse_100g() {
  put wallet.dat "$DATA/wallet.dat"
  put_earlier_plot
  sparse level_energy.dat
  run_bounded
  expect_status 1
  local first
  first=$(head -n 1 "$O/err")
  case $first in
    'ferund: level_energy.dat line 1: '*) ;;
    *) fail "the first message does not name line 1 of level_energy.dat: $(printf '%s' "$first" | cat -A)" ;;
  esac
  if tr -d '\000' < "$O/err" | cmp -s - "$O/err"; then :; else
    fail "standard error holds raw NUL bytes of the file"
  fi
  [ "$(tail -n 1 "$O/err")" = "${KEPT%$'\n'}" ] || fail "the last message is not \"${KEPT%$'\n'}\""
  [ "$(wc -l < "$O/err")" -eq 2 ] || fail "standard error holds $(wc -l < "$O/err") lines, expected 2"
  [ "$elapsed_ms" -lt 10000 ] || fail "the refusal took $elapsed_ms ms"
  expect_sparse_untouched level_energy.dat
  expect_same wallet.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}

# 20000 valid records: only the first 10000 count. Records 10001 on give 28Si another mass, which
# would change every stick if they were read.
sc_wallet_20000_records() {
  {
    cat "$DATA/wallet.dat"
    local i
    for ((i = $(wc -l < "$DATA/wallet.dat"); i < 10000; i++)); do
      echo '  1   n       0        8.0713181 8071.31806 0.00044'
    done
    for ((i = 0; i < 10000; i++)); do
      echo ' 28   Si     14        -25.00000 -25000.00000 0.00051'
    done
  } > "$O/wallet.dat"
  put wallet.dat "$O/wallet.dat"
  put level_energy.dat "$DATA/level_energy.dat"
  run_bounded
  expect_status 0
  expect_stderr ''
  { echo; echo ' wallet.dat has more than 10000 records; only the first 10000 are loaded.'
    tail -n +2 "$O/plain.stdout"; } > "$O/want.out"
  expect_stdout_file "$O/want.out"
  expect_same wallet.dat level_energy.dat
  expect_plot "$O/plain.agr"
  expect_listing wallet.dat level_energy.dat ferund.agr
}

# fifo NAME: NAME is a FIFO that nobody writes to or reads; opening it for reading (or writing)
# would block for ever.
fifo() {
  command -v mkfifo > /dev/null || skip "mkfifo is not installed"
  put_data
  put_earlier_plot
  rm -f "$W/$1" "$P/$1"
  mkfifo "$W/$1" || skip "cannot make a FIFO in $W"
  RUN_LIMIT=5 run
  expect_status 1
  if [ "$1" = ferund.agr ]; then
    # An output that is a FIFO is written through, when it has a reader.
    expect_stderr "ferund: cannot write $1: it is a FIFO that nobody reads"$'\n'"$KEPT"
  else
    expect_stderr "ferund: $1: not a regular file"$'\n'"$KEPT"
  fi
  [ -p "$W/$1" ] || fail "$1 is no longer a FIFO"
  local f others=()
  for f in wallet.dat level_energy.dat ferund.agr; do
    [ "$f" = "$1" ] || others+=("$f")
  done
  expect_same "${others[@]}"
  expect_listing wallet.dat level_energy.dat ferund.agr
}
sc_wallet_is_fifo() { fifo wallet.dat; }
sc_levels_is_fifo() { fifo level_energy.dat; }
sc_plot_is_fifo() { fifo ferund.agr; }

# A dangling symbolic link as level_energy.dat: the program would create a missing level file, but
# not through a link, so the link's target must not come into being.
sc_levels_dangling_symlink() {
  put wallet.dat "$DATA/wallet.dat"
  put_earlier_plot
  mkdir "$T/elsewhere"
  ln -s "$T/elsewhere/levels" "$W/level_energy.dat"
  run
  expect_status 1
  case $(head -n 1 "$O/err") in
    'ferund: cannot create level_energy.dat: it is a symbolic link to nothing; '*) ;;
    *) fail "unexpected first message: $(head -n 1 "$O/err")" ;;
  esac
  [ "$(tail -n 1 "$O/err")" = "${KEPT%$'\n'}" ] || fail "the last message is not \"${KEPT%$'\n'}\""
  [ "$(wc -l < "$O/err")" -eq 2 ] || fail "standard error holds $(wc -l < "$O/err") lines, expected 2"
  [ -L "$W/level_energy.dat" ] && [ "$(readlink "$W/level_energy.dat")" = "$T/elsewhere/levels" ] \
    || fail "level_energy.dat is no longer the same link"
  [ -z "$(ls -A "$T/elsewhere")" ] || fail "the link's target was created: $(ls -A "$T/elsewhere")"
  expect_same wallet.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}
