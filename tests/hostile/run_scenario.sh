#!/usr/bin/env bash
# Runs one scenario of ferund in hostile surroundings: closed standard descriptors, links and FIFOs
# in the place of its files, signals, a full disk, endless data files, hostile bytes, a second run
# in the same directory.
#
#   run_scenario.sh FERUND TEMPLATE E2E_CASES DATA_DIR GRACEBAT SCENARIO
#
# FERUND      the built program
# TEMPLATE    the fixed head of every plot file (tests/e2e/template.agr)
# E2E_CASES   tests/e2e/cases, for the plain run's expected terminal output and plot file
# DATA_DIR    a directory with a small wallet.dat and level_energy.dat
# GRACEBAT    gracebat, or anything else when Grace is not installed
# SCENARIO    a scenario name: the function sc_<name> of scenarios/*.sh, with dashes for its underscores
#
# Every scenario checks the exit status, standard error, and the state of every file in the working
# directory afterwards: data files unchanged byte for byte (against pristine copies kept outside
# it), an earlier plot file kept or a new one complete, and no temporary file .ferund.agr.* left.
# Exit status: 0 pass, 1 fail, 77 the scenario cannot run here (the reason on standard output),
# 2 wrong usage. KEEP_FAILED=1 in the environment keeps the directory of a failed scenario.

if [ $# -ne 6 ]; then
  echo "usage: $0 FERUND TEMPLATE E2E_CASES DATA_DIR GRACEBAT SCENARIO" >&2
  exit 2
fi
FERUND=$(realpath "$1") TEMPLATE=$(realpath "$2") CASES=$(realpath "$3") DATA=$(realpath "$4")
GRACEBAT=$5 scenario=$6
here=$(cd "$(dirname "$0")" && pwd)
GRACE_CHECK=$(realpath "$here/../grace/check_agr.sh")
export FERUND

. "$here/lib.sh"
for f in "$here"/scenarios/*.sh; do
  . "$f"
done

fn=sc_${scenario//-/_}
if ! declare -F "$fn" > /dev/null; then
  echo "no scenario $scenario" >&2
  exit 2
fi
for f in "$FERUND" "$TEMPLATE" "$DATA/wallet.dat" "$DATA/level_energy.dat" \
         "$CASES/dialogue-plain-run/expected.agr" "$CASES/dialogue-plain-run/expected.stdout"; do
  [ -e "$f" ] || { echo "missing $f" >&2; exit 2; }
done
command -v timeout > /dev/null || skip "timeout is not installed, so a hanging run could not be stopped"

h_init
make_expected_plain
"$fn"
finish
