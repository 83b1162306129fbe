# 151688 records, then 12C as record 151689, which is never read
{ echo "1 1 0"; yes "250 100 0" | head -n 151687; echo "12 6 0"; } > big-levels.dat
