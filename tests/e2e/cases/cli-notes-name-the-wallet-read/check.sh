# the run read masses.dat and made no wallet.dat
[ ! -e wallet.dat ]
