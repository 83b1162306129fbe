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
test -f "$scratch/prefix/include/ferund/kinematics/twobody.h"
cmake -S "$consumer" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/build" >/dev/null
energy=$("$scratch/build/consumer")
echo "consumer computed T_lab = $energy MeV"
# 28Si(p,t)26Si at 35 MeV, 15 degrees: 12.887 MeV (the README's first table row).
test "$energy" = "12.887"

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
