#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs a program of
# another project against it with find_package(ferund).
# usage: run.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -euo pipefail
build=$1
consumer=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
test -f "$scratch/prefix/include/ferund/kinematics/twobody.h"
cmake -S "$consumer" -B "$scratch/build" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
energy=$("$scratch/build/consumer")
echo "consumer computed T_lab = $energy MeV"
# 28Si(p,t)26Si at 35 MeV, 15 degrees: 12.887 MeV (the README's first table row).
test "$energy" = "12.887"
