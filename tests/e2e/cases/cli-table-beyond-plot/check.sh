set -e
# every stick in the table, the plot's 10000 first
[ "$(wc -l < sticks.csv)" -eq 11525 ]
sed -n '1p;2p;10001p;10002p;11525p' sticks.csv > picked.csv
awk -f "$E2E_DIR/csv_near.awk" "$CASE_DIR/expected-rows.csv" picked.csv
# the template (356 lines), the label and the title (20 lines), then the data rows
[ "$(wc -l < ferund.agr)" -eq 10376 ]
tail -n +377 ferund.agr > rows.txt
head -n 10001 sticks.csv | tail -n +2 | awk -F, '{ printf "%10.4f, 0, 1, 0\n", $10 }' > from-table.txt
cmp rows.txt from-table.txt
