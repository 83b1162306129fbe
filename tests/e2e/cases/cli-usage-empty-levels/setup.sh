rm level_energy.dat
