# The spin-parity after each level's energy in the level file reaches the
# fitted page's labels and the curves' labels; a level without one shows its
# energy alone.
set -e
grep -qF 'string def "0.00 0+"' ferund.agr
grep -qF 'string def "1.80 2+"' ferund.agr
grep -qF 'string def "2.79 2+"' ferund.agr
grep -qF 'string def "3.76 (3+)"' ferund.agr
grep -qF 'string def "0.00 0+"' curves.agr
grep -qF 'string def "3.76 (3+)"' curves.agr
# Both files load clean in Grace where it is installed.
checker=$(dirname "${BASH_SOURCE[0]}")/../../../grace/check_agr.sh
if command -v gracebat >/dev/null; then
  bash "$checker" --all-on-page gracebat ferund.agr
  bash "$checker" gracebat curves.agr
fi
