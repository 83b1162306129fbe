# a dangling link: opening fails, and creating fails too, even for root
rm -f level_energy.dat
ln -s nonexistent-dir/x level_energy.dat
