#!/usr/bin/env bash
# The package as a user installs it from a fresh checkout: the tracked files
# of SOURCE_DIR (as they are in its work tree) are copied to a scratch
# folder, a venv of PYTHON that sees the system's packages is made, and
# `pip install --no-build-isolation` (no index: nothing is downloaded) builds
# the extension and installs the package into it. check_installed.py then
# runs in the venv from another folder; with BUILD_PYTHON_DIR (the CMake
# build's python/), a table of the installed package must equal, byte for
# byte, the same table of the package built there.
# usage: pip_install.sh SOURCE_DIR PYTHON [BUILD_PYTHON_DIR]
set -euo pipefail
source_dir=$1
python=$2
build_python=${3-}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIP: $*"
  exit 77
}

# Nothing of the caller's environment chooses where Python looks or pip
# installs.
unset PYTHONPATH PYTHONHOME PYTHONSTARTUP PYTHONUSERBASE PIP_USER PIP_TARGET PIP_PREFIX PIP_ROOT
export PYTHONNOUSERSITE=1 PIP_CONFIG_FILE=/dev/null PIP_NO_INPUT=1 PIP_DISABLE_PIP_VERSION_CHECK=1

command -v git >/dev/null || skip "git is not installed (Debian git): the tracked files cannot be listed"
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 \
  || skip "$source_dir is not a git checkout: the tracked files cannot be listed"
"$python" -c 'import venv, ensurepip' 2>/dev/null \
  || skip "$python cannot make a venv with pip in it (Debian python3-venv)"
"$python" -c 'import pybind11' 2>/dev/null || skip "pybind11's Python package is not installed for $python (Debian python3-pybind11)"
"$python" -c 'import numpy' 2>/dev/null || skip "numpy is not installed for $python (Debian python3-numpy)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
venv=$scratch/venv
mkdir "$tree"
# Tracked files deleted in the work tree are left out, as a commit of it
# would leave them.
git -C "$source_dir" ls-files -z |
  (cd "$source_dir" && while IFS= read -r -d '' f; do
    if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
  done) |
  (cd "$source_dir" && tar --null -T - -cf -) | tar -xf - -C "$tree"

"$python" -m venv --system-site-packages "$venv"
"$venv/bin/python" -c 'import setuptools' 2>/dev/null \
  || skip "setuptools is not there for the venv of $python (Debian python3-setuptools)"

log=$scratch/pip.log
if ! (cd "$scratch" && "$venv/bin/python" -m pip install --no-build-isolation --no-index --no-cache-dir "$tree") >"$log" 2>&1; then
  echo "FAIL: pip install --no-build-isolation of the checkout into a venv failed:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
grep -E '^Successfully (built|installed)' "$log" || true

# From a folder beside the checkout, so that nothing of it is on the path.
cd "$scratch"
"$venv/bin/python" -I "$here/check_installed.py" "$venv" "$tree"

if [ -n "$build_python" ]; then
  "$venv/bin/python" -I "$here/dump_table.py" "$tree/examples" >installed.txt
  PYTHONPATH=$build_python "$python" -s "$here/dump_table.py" "$tree/examples" >built.txt
  if ! cmp -s installed.txt built.txt; then
    echo "FAIL: the table of the pip-built package differs from that of the CMake build ($build_python):" >&2
    diff built.txt installed.txt | head -n 20 >&2 || true
    exit 1
  fi
  echo "the pip-built package's table equals the CMake build's: $(wc -l <built.txt) values"
fi
