# A link in the place of the plot file. A link to a file the run reads is that file: the run refuses
# to start (exit 2) and every file stays as it was, the link included. A link to any other file is
# replaced by the new plot, never written through: what it pointed to stays byte for byte.

# plot_link_to_input KIND TARGET WHAT: ferund.agr is a KIND ("hard" or "symbolic") link to the data
# file TARGET, which the message calls WHAT.
plot_link_to_input() {
  put_data
  case $1 in
    hard) ln "$W/$2" "$W/ferund.agr" ;;
    symbolic) ln -s "$2" "$W/ferund.agr" ;;
  esac || skip "cannot make a $1 link in $W"
  run
  expect_status 2
  expect_stderr "ferund: the plot file ferund.agr is the same file as $3 $2, which the run reads; no output may be an input"$'\n'"Try 'ferund --help' for more information."$'\n'
  expect_stdout_empty
  expect_same wallet.dat level_energy.dat
  case $1 in
    hard) [ "$(stat -c %h "$W/$2")" -eq 2 ] || fail "$2 no longer has two names" ;;
    symbolic) [ "$(readlink "$W/ferund.agr")" = "$2" ] || fail "ferund.agr is no longer the link to $2" ;;
  esac
  expect_listing wallet.dat level_energy.dat ferund.agr
}

sc_plot_hard_link_to_wallet() { plot_link_to_input hard wallet.dat "the mass table"; }
sc_plot_hard_link_to_levels() { plot_link_to_input hard level_energy.dat "the level file"; }
sc_plot_symlink_to_wallet() { plot_link_to_input symbolic wallet.dat "the mass table"; }
sc_plot_symlink_to_levels() { plot_link_to_input symbolic level_energy.dat "the level file"; }

# plot_link_to_other KIND: ferund.agr is a KIND link to notes.txt, which the run does not read.
plot_link_to_other() {
  put_data
  put notes.txt "$DATA/wallet.dat"
  case $1 in
    hard) ln "$W/notes.txt" "$W/ferund.agr" ;;
    symbolic) ln -s notes.txt "$W/ferund.agr" ;;
  esac || skip "cannot make a $1 link in $W"
  run
  expect_status 0
  expect_stderr ''
  expect_stdout_file "$O/plain.stdout"
  expect_same wallet.dat level_energy.dat notes.txt
  [ "$(stat -c %h "$W/notes.txt")" -eq 1 ] || fail "notes.txt still has $(stat -c %h "$W/notes.txt") names"
  expect_plot "$O/plain.agr"
  expect_listing wallet.dat level_energy.dat notes.txt ferund.agr
}

sc_plot_hard_link_to_other_file() { plot_link_to_other hard; }
sc_plot_symlink_to_other_file() { plot_link_to_other symbolic; }
