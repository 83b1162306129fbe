# nothing was created in its place
[ -L level_energy.dat ] && [ ! -e nonexistent-dir ]
