# Two runs in one directory at once. Each writes its own temporary file and renames it into place
# when complete, so the run that finishes last leaves its whole plot file, never a mixture.

OTHER_IN=$'30\n20\n12C(p,p)\nn\ny\n'

# overlap WAITING_ANSWERS QUICK_ANSWERS: run A (WAITING_ANSWERS) starts and waits at "another
# reaction?"; run B (QUICK_ANSWERS) runs to its end; then A finishes. ferund.agr must be A's plot
# byte for byte, as A alone gives it.
overlap() {
  local a_in=$1 b_in=$2
  put_data
  # What each run gives on its own, in directories of their own.
  local who
  for who in a b; do
    mkdir "$T/alone-$who"
    cp "$DATA/wallet.dat" "$DATA/level_energy.dat" "$T/alone-$who/"
    if [ "$who" = a ]; then printf '%s' "$a_in"; else printf '%s' "$b_in"; fi > "$O/$who.in"
    (cd "$T/alone-$who" && timeout "$RUN_LIMIT" "$FERUND" < "$O/$who.in" > "$O/$who.alone.out" 2>&1) \
      || { fail "run $who alone failed"; return; }
  done
  cmp -s "$T/alone-a/ferund.agr" "$T/alone-b/ferund.agr" && { fail "the two runs give the same plot"; return; }

  # A answers everything but its last two questions, then waits.
  local head_a tail_a
  head_a=$(printf '%s' "$a_in" | head -n 3)$'\n'
  tail_a=$(printf '%s' "$a_in" | tail -n +4)$'\n'
  start_waiting_run "$head_a" || return
  (cd "$W" && timeout "$RUN_LIMIT" "$FERUND" < "$O/b.in" > "$O/b.out" 2> "$O/b.err")
  local st_b=$?
  [ "$st_b" -eq 0 ] || fail "run B ended with status $st_b: $(cat "$O/b.err")"
  [ ! -s "$O/b.err" ] || fail "run B wrote to standard error: $(cat "$O/b.err")"
  cmp -s "$O/b.out" "$O/b.alone.out" || fail "run B's terminal output differs from that of B alone"
  if ! cmp -s "$W/ferund.agr" "$T/alone-b/ferund.agr"; then
    fail "after B finished (A still waiting), ferund.agr is not B's plot"
  fi
  printf '%s' "$tail_a" >&7
  { wait "$tpid"; } 2>/dev/null
  st=$?
  exec 7>&-
  expect_status 0
  expect_stderr ''
  expect_stdout_file "$O/a.alone.out"
  expect_same wallet.dat level_energy.dat
  expect_plot "$T/alone-a/ferund.agr"
  expect_listing wallet.dat level_energy.dat ferund.agr
  [ "$failed" -eq 0 ] && grace_loads "$W/ferund.agr"
}

sc_concurrent_plain_run_finishes_last() { overlap "$PLAIN_IN" "$OTHER_IN"; }
sc_concurrent_other_run_finishes_last() { overlap "$OTHER_IN" "$PLAIN_IN"; }
