# an earlier plot and an earlier table, the table read-only (the case runs as an unprivileged user,
# whom the missing write bit stops)
printf 'an earlier plot\n' > ferund.agr
printf 'an earlier table\n' > sticks.csv
chmod a-w sticks.csv
