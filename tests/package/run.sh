#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs a program of
# another project against it with find_package(ferund).
# usage: run.sh BUILD_DIR CONSUMER_SOURCE_DIR [CXX_FLAGS]
set -euo pipefail
build=$1
consumer=$2
flags=${3-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
# The public header is installed, and nothing of the library's own rooms.
test -f "$scratch/prefix/include/ferund/ferund.h"
others=$(cd "$scratch/prefix/include" && find . -type f ! -path ./ferund/ferund.h)
if [ -n "$others" ]; then
  echo "FAIL: headers besides <ferund/ferund.h> are installed: $others" >&2
  exit 1
fi
cmake -S "$consumer" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/build" >/dev/null
data=$(dirname "$0")/../e2e/data/basic
line=$("$scratch/build/consumer" "$data/wallet.dat" "$data/level_energy.dat")
echo "consumer computed: $line"
# 28Si(p,t)26Si at 35 MeV, 15 degrees, from the masses of the mass table
# alone: T_lab 12.887 MeV (the README's first table row), and B rho of the
# triton ion (the atom less one electron), p / (299.792458 q):
brho=$(awk 'BEGIN { u = 931.50201416015625; m = (14.949811 / 931.5 + 3 - 0.000548579909065) * u;
                    t = 12.886871070733378; printf "%.6f", sqrt(t * (t + 2 * m)) / 299.792458 }')
test "$line" = "28Si(p,t)26Si 12.887 $brho"

# The Python module, when the build has one: installed under the prefix
# where the system's python3 looks (for /usr/local: a folder on its path),
# and importable from there.
module=$(find "$scratch/prefix" -name 'ferund*.so' -path '*dist-packages*' | head -n 1)
if [ -n "$module" ]; then
  site=$(dirname "$module")
  relative=${site#"$scratch/prefix/"}
  /usr/bin/python3 -c "import sys; assert '/usr/local/$relative' in sys.path, sys.path"
  version=$(cd / && PYTHONPATH=$site /usr/bin/python3 -c "import ferund; print(ferund.__version__)")
  echo "installed Python module: $relative, version $version"
fi
