#!/usr/bin/env bash
# Lists the tests of the last ctest run in BUILD_DIR that skipped, each with
# the reason it gave ("SKIP: ..." from a script, or GoogleTest's skip
# message). Prints nothing when no test skipped.
#
#   tools/skipped-tests.sh BUILD_DIR
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; next }
  /^SKIP: / { reason[name] = substr($0, 7); order[++n] = name; next }
  /: Skipped$/ { grab = 1; next }
  grab { if (!(name in reason)) order[++n] = name; reason[name] = $0; grab = 0; next }
  END {
    if (n == 0) exit
    printf "%d test(s) skipped:\n", n
    for (i = 1; i <= n; i++) printf "  %s: %s\n", order[i], reason[order[i]]
  }
' "$log"
