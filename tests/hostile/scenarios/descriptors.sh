# Standard descriptors closed at the start: each one that is closed stands on /dev/null, so that no
# file the program opens takes its number and receives terminal text or messages.

KEPT=$'ferund: ferund.agr was left unchanged\n'

# Standard output closed: the plot file would otherwise be opened as descriptor 1 and receive the
# prompts. It must hold exactly the plain run's plot and load in Grace with every point.
sc_stdout_closed() {
  put_data
  put_earlier_plot
  run '>&-'
  expect_status 0
  expect_stderr ''
  expect_same wallet.dat level_energy.dat
  if grep -qF 'Input beam energy' "$W/ferund.agr" 2>/dev/null; then
    fail "ferund.agr holds the prompts of the dialogue"
  fi
  expect_plot "$O/plain.agr"
  expect_listing wallet.dat level_energy.dat ferund.agr
  [ "$failed" -eq 0 ] && grace_loads "$W/ferund.agr"
}

# Standard error closed and a run that fails (no wallet.dat): the message goes nowhere; in
# particular not into the plot file, the level file or a new file. The terminal output is that of
# the same run with standard error open, which does report the failure.
sc_stderr_closed_failing_run() {
  put level_energy.dat "$DATA/level_energy.dat"
  put_earlier_plot
  run
  expect_status 1
  cp "$O/out" "$O/open.out"
  grep -qF 'wallet.dat' "$O/err" || fail "with standard error open, the failure names no wallet.dat: $(cat "$O/err")"
  run '2>&-'
  expect_status 1
  expect_stdout_file "$O/open.out"
  [ ! -s "$O/err" ] || fail "standard error was closed, yet the file behind the redirection received text"
  expect_same level_energy.dat ferund.agr
  expect_listing level_energy.dat ferund.agr
  if grep -rlaF -e 'ferund:' -e 'wallet.dat' "$W" > "$O/hits"; then
    fail "a message landed in: $(cat "$O/hits")"
  fi
}

# Standard input closed: the end of the input at the first question.
sc_stdin_closed() {
  put_data
  put_earlier_plot
  run '<&-'
  expect_status 1
  printf '\n Input beam energy:\n' > "$O/want.out"
  expect_stdout_file "$O/want.out"
  expect_stderr $'ferund: end of input while reading the beam energy\n'"$KEPT"
  expect_same wallet.dat level_energy.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}
