rm -f level_energy.dat
mkdir level_energy.dat
