"""Checks the package pip installed into a venv; run by the venv's python.

usage: check_installed.py VENV TREE

The package must come from the venv's own site folder, hold every file of
TREE/python/ferund/ beside its extension, carry the version and the numpy
dependency, and compute the triton of 28Si(p,t)26Si at 35 MeV and 15 degrees
as the relativistic two-body formula gives it from the masses of the data
files (worked out here from the mass excesses alone).
"""
import filecmp
import importlib.metadata
import math
import os
import re
import sys
import sysconfig

venv, tree = (os.path.realpath(p) for p in sys.argv[1:3])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def inside(path, folder):
    return os.path.realpath(path).startswith(folder + os.sep)


check(os.path.realpath(sys.prefix) == venv, f"sys.prefix is {sys.prefix}, not the venv {venv}")
site = os.path.realpath(sysconfig.get_path("platlib"))
check(inside(site, venv), f"the venv's site folder {site} is outside the venv")

import ferund  # noqa: E402
import ferund._ferund  # noqa: E402

package = os.path.dirname(os.path.realpath(ferund.__file__))
check(package == os.path.join(site, "ferund"), f"ferund is imported from {ferund.__file__}, not from {site}")
check(inside(ferund._ferund.__file__, package), f"ferund._ferund is imported from {ferund._ferund.__file__}")

# Every file of the package's folder in the checkout is installed as it is.
source = os.path.join(tree, "python", "ferund")
for folder, dirs, files in os.walk(source):
    dirs[:] = [d for d in dirs if d != "__pycache__"]
    for name in files:
        relative = os.path.relpath(os.path.join(folder, name), source)
        installed = os.path.join(package, relative)
        check(os.path.isfile(installed) and filecmp.cmp(os.path.join(source, relative), installed, shallow=False),
              f"python/ferund/{relative} is not installed as it is in the checkout")

cmake = open(os.path.join(tree, "CMakeLists.txt"), encoding="utf-8").read()
version = re.search(r"project\(ferund VERSION ([0-9.]+)", cmake).group(1)
check(ferund.__version__ == version, f"ferund.__version__ is {ferund.__version__!r}, the project's version {version!r}")
check(importlib.metadata.version("ferund") == version,
      f"the installed distribution has version {importlib.metadata.version('ferund')!r}, not {version!r}")
requires = importlib.metadata.requires("ferund") or []
check(any(re.match(r"numpy\b", r) for r in requires), f"the distribution does not require numpy: {requires}")


def excesses(path):
    """Mass excesses (MeV) by (A, Z) from a mass table's fixed columns:
    A in 1-3, Z in 13-15, the excess in 24-33; a nine-column excess written
    without a point has six implied decimals."""
    table = {}
    for line in open(path, encoding="ascii"):
        text = line[23:33].split()
        if not line.strip() or not text:
            continue
        text = text[0]
        if "." in text:
            excess = float(text)
        elif len(text) == 9:
            excess = int(text) / 1e6
        else:
            raise ValueError(f"{path}: an excess form this check does not read: {line!r}")
        table[int(line[0:3]), int(line[12:15])] = excess
    return table


def triton_energy(wallet, energy, angle):
    """T_lab (MeV) of the triton of 28Si(p,t)26Si (ground states), forward
    solution, from the relativistic two-body kinematics."""
    excess = excesses(wallet)
    u = 931.50201416015625

    def mass(a, z):
        return (excess[a, z] / 931.5 + a) * u

    ma, mA, mb, mB = mass(1, 1), mass(28, 14), mass(3, 1), mass(26, 14)
    total = energy + ma + mA                       # total energy, target at rest
    p = math.sqrt(energy * (energy + 2 * ma))       # beam momentum
    c = math.cos(math.radians(angle))
    # Energy and momentum kept: K = W E_b - P cos(theta) p_b, a quadratic in p_b.
    k = (total * total - p * p + mb * mb - mB * mB) / 2
    a = total * total - p * p * c * c
    root = math.sqrt(k * k * p * p * c * c - a * (total * total * mb * mb - k * k))
    pb = (k * p * c + root) / a
    return pb * pb / (math.sqrt(pb * pb + mb * mb) + mb)


# The example files, whose 28Si excess carries implied decimals
# (-21.492797 MeV), and the test data, whose excess is rounded (-21.49280).
for folder, expected in (("examples", 12.886874045653713), ("tests/e2e/data/basic", 12.886871070733378)):
    wallet = os.path.join(tree, folder, "wallet.dat")
    levels = os.path.join(tree, folder, "level_energy.dat")
    t = ferund.table("28Si(p,t)", 35, 15, data=ferund.Data(wallet, levels))["T_lab_MeV"][0]
    formula = triton_energy(wallet, 35.0, 15.0)
    check(abs(formula - expected) < 1e-9, f"{folder}: the formula gives {formula!r}, not {expected!r}")
    check(abs(t - expected) < 1e-9, f"{folder}: the installed package gives T_lab {t!r}, not {expected!r}")
    print(f"{folder}: T_lab {t!r} MeV, the formula {formula!r} MeV")

if failures:
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    sys.exit(1)
print(f"ferund {ferund.__version__} installed in {package}")
