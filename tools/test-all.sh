#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each
# fuzz target when clang's libFuzzer is available.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The Python module is built and tested where pybind11 and the system's
# python3 with its headers are installed (Debian: pybind11-dev, python3-dev).
python=ON
if ! /usr/bin/python3 -c 'import sysconfig, os, sys; sys.exit(not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' 2>/dev/null \
  || ! [ -e /usr/include/pybind11/pybind11.h ]; then
  python=OFF
  echo "Python module skipped: it needs pybind11-dev and python3-dev for /usr/bin/python3"
fi
cmake -S . -B build -DFERUND_TESTS=ON -DFERUND_BENCH=ON -DFERUND_PYTHON=$python -DFERUND_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
tools/skipped-tests.sh build

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFERUND_TESTS=ON -DFERUND_PYTHON=OFF -DFERUND_SANITIZE=address,undefined -DFERUND_WERROR=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
tools/skipped-tests.sh build-asan

if command -v clang++ >/dev/null && [ -f fuzz/CMakeLists.txt ] && [ -x fuzz/run-short.sh ]; then
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DFERUND_FUZZ=ON -DFERUND_TESTS=OFF -DFERUND_WERROR=ON
  cmake --build build-fuzz -j"$jobs"
  fuzz/run-short.sh build-fuzz
else
  echo "fuzz targets skipped: clang++ or fuzz/ not available"
fi
