# The public stopping tables (../shared/data beside the checkout), copied
# into the work directory; without them the case is skipped.
shared=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../../.." && pwd)/shared/data
if [ ! -d "$shared/stopping/srim" ]; then
  echo "SKIP: the public stopping tables are not at $shared/stopping"
  exit 77
fi
cp "$shared/stopping/srim/ISSSort_1H_C.txt" .
