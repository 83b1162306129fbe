awk -f "$E2E_DIR/csv_near.awk" "$CASE_DIR/expected-reach.csv" reach.csv
