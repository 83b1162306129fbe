# A terminal that cannot be written or read: the run stops with the reason and keeps the plot.

sc_stdout_full() {
  [ -c /dev/full ] || skip "no /dev/full here"
  put_data
  put_earlier_plot
  run '> /dev/full'
  expect_status 1
  expect_stderr $'ferund: cannot write standard output: No space left on device\n'"$KEPT"
  expect_same wallet.dat level_energy.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}

sc_stdin_directory() {
  put_data
  put_earlier_plot
  run '< .'
  expect_status 1
  expect_stderr $'ferund: cannot read standard input: Is a directory\n'"$KEPT"
  expect_same wallet.dat level_energy.dat ferund.agr
  expect_listing wallet.dat level_energy.dat ferund.agr
}
