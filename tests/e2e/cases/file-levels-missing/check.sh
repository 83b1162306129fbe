# the missing level file has been created, empty
[ -f level_energy.dat ] && [ ! -s level_energy.dat ]
