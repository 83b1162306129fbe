# 12C with 1500 levels, 0 to 1499 keV: only the first 1000 are kept, one stick each
{ echo "1 1 0"; for k in $(seq 0 1499); do echo "12 6 $k"; done; } > level_energy.dat
