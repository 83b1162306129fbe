# Signals during a run. The run waits at the question "another reaction?" with its answers coming
# from a FIFO that the test holds open, so it is surely inside the dialogue, with its temporary plot
# file in place, when the signal comes.

# start_waiting_run ANSWERS: starts the program in $W reading from the FIFO $O/fifo, types ANSWERS
# and waits until it asks whether another reaction follows. Sets $tpid (the timeout process) and
# $fpid (the program).
start_waiting_run() {
  command -v mkfifo > /dev/null || skip "mkfifo is not installed"
  rm -f "$O/fifo"
  mkfifo "$O/fifo" || skip "cannot make a FIFO in $O"
  exec 7<> "$O/fifo"
  (cd "$W" && exec timeout "$RUN_LIMIT" "$FERUND" < "$O/fifo" > "$O/out" 2> "$O/err" 7>&-) &
  tpid=$!
  h_children="${h_children:-} $tpid"
  fpid=$(child_of "$tpid") || { fail "the program did not start"; return 1; }
  printf '%s' "$1" >&7
  if ! wait_for "$O/out" 'another reaction' 10; then
    fail "the program never asked for another reaction"
    return 1
  fi
}

# stop_by SIGNAL: the signal comes while the program waits; the temporary plot file goes, the
# earlier plot stays, and the program ends by that very signal.
stop_by() {
  local sig=$1 num
  num=$(kill -l "$1") || skip "no signal $1 here"
  put_data
  put_earlier_plot
  start_waiting_run $'35\n15\n28Si(p,t)\n' || return
  local temp
  temp=$(cd "$W" && find . -maxdepth 1 -name '.ferund.agr.*' -printf '%f\n')
  [ -n "$temp" ] || fail "no temporary plot file while the run waits (the scenario proves nothing then)"
  kill -s "$sig" "$fpid"
  { wait "$tpid"; } 2>/dev/null
  st=$?
  exec 7>&-
  expect_status $((128 + num))
  expect_stderr ''
  head -n 5 "$O/plain.stdout" > "$O/want.out"
  expect_stdout_file "$O/want.out"
  expect_same wallet.dat level_energy.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}

sc_sigint_while_waiting() { stop_by INT; }
sc_sigterm_while_waiting() { stop_by TERM; }
sc_sighup_while_waiting() { stop_by HUP; }

# Standard output into a pipe whose reader has gone: SIGPIPE is ignored, the failed write is
# reported with its reason, and the earlier plot stays.
sc_sigpipe_ignored() {
  put_data
  put_earlier_plot
  plain_answers > "$O/in"
  # The reader (true) is surely gone by the time the program writes its first prompt.
  (cd "$W" && { sleep 0.5; timeout "$RUN_LIMIT" "$FERUND" < "$O/in" 2> "$O/err"; echo $? > "$O/status"; } | true)
  st=$(cat "$O/status" 2>/dev/null) || st=-1
  [ "$st" != 124 ] || fail "the run did not end within $RUN_LIMIT s"
  expect_status 1
  expect_stderr $'ferund: cannot write standard output: Broken pipe\n'"$KEPT"
  expect_same wallet.dat level_energy.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}
