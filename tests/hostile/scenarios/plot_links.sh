# A link in the place of the plot file is replaced by the new plot, never written through: the
# data file it points to stays byte for byte, and ferund.agr becomes a regular file of its own.

# plot_link KIND TARGET: ferund.agr is a KIND ("hard" or "symbolic") link to the data file TARGET.
plot_link() {
  put_data
  case $1 in
    hard) ln "$W/$2" "$W/ferund.agr" ;;
    symbolic) ln -s "$2" "$W/ferund.agr" ;;
  esac || skip "cannot make a $1 link in $W"
  run
  expect_status 0
  expect_stderr ''
  expect_stdout_file "$O/plain.stdout"
  expect_same wallet.dat level_energy.dat
  [ "$(stat -c %h "$W/$2")" -eq 1 ] || fail "$2 still has $(stat -c %h "$W/$2") names"
  expect_plot "$O/plain.agr"
  expect_listing wallet.dat level_energy.dat ferund.agr
}

sc_plot_hard_link_to_wallet() { plot_link hard wallet.dat; }
sc_plot_hard_link_to_levels() { plot_link hard level_energy.dat; }
sc_plot_symlink_to_wallet() { plot_link symbolic wallet.dat; }
sc_plot_symlink_to_levels() { plot_link symbolic level_energy.dat; }
