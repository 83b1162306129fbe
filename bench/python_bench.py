"""The Python module's cost, reported (not enforced).

  python_bench.py [DATA_DIR] [RUNS]

For one reaction (28Si(p,t) at 35 MeV, 0..60 degrees in steps of 1) on the
public data files:
  - ferund.sticks() (the first release's list of dicts) and ferund.table()
    (numpy columns, the files loaded once in a Data) against the same run
    of the program's code returning its CSV text: target <= 1.5x;
  - both against a plain numpy re-implementation of the same relativistic
    two-body kinematics for every level and angle, the files read as a
    numpy user reads them: target at least 10x faster.
Exit 0 when it ran, 77 when the data are not there.
"""
import os
import sys
import time

import ferund

try:
    import numpy as np
except ImportError:  # the comparison needs numpy
    np = None

MEV_PER_U = 931.50201416015625


def numpy_sticks(masses_u, levels_mev, energy, angles_deg):
    """Every level and angle at once: the ejectile's laboratory energies
    from the invariant mass, both solutions where there are two."""
    m1, m2, m3, m4 = (m * MEV_PER_U for m in masses_u)
    m4 = m4 + np.asarray(levels_mev)[:, None]
    theta = np.radians(np.asarray(angles_deg, dtype=float))[None, :]
    e = energy + m1 + m2
    p = np.sqrt(energy * energy + 2 * energy * m2)
    s = e * e - p * p
    a = s + m3 * m3 - m4 * m4
    c = np.cos(theta)
    den = 2 * (e * e - p * p * c * c)
    disc = a * a - 4 * m3 * m3 * (e * e - p * p * c * c)
    root = np.sqrt(np.where(disc >= 0, disc, np.nan))
    out = []
    for sign in (1.0, -1.0):
        p3 = (a * p * c + sign * e * root) / den
        t3 = np.sqrt(p3 * p3 + m3 * m3) - m3
        out.append(np.where(p3 > 0, t3, np.nan))
    return out


def best_of(runs, fn):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "shared", "data")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    wallet, levels_file = os.path.join(data, "wallet.dat"), os.path.join(data, "level_energy.dat")
    if not (os.path.isfile(wallet) and os.path.isfile(levels_file)):
        print(f"SKIP: the public data files are not there ({data})")
        return 77
    masses, levels = ferund.Masses(wallet), ferund.Levels(levels_file)
    angles = list(range(0, 61))
    args = (["28Si(p,t)"], 35, angles)
    rows = ferund.sticks(*args, wallet=masses, levels=levels)
    module = best_of(runs, lambda: ferund.sticks(*args, wallet=masses, levels=levels))
    program = best_of(runs, lambda: ferund._table_text(*args, wallet=masses, levels=levels))
    print(f"{len(rows)} sticks; ferund.sticks (the first release's rows as dicts, its files read again each call) "
          f"{module * 1e3:.3f} ms, the program's run in this process {program * 1e3:.3f} ms: {module / program:.2f}x "
          f"(target <= 1.5x: {'met' if module <= 1.5 * program else 'MISSED'})")
    data = ferund.Data(wallet, levels_file)
    columns = best_of(runs, lambda: ferund.table(*args, data=data))
    print(f"ferund.table (numpy columns, the files read once) {columns * 1e3:.3f} ms: {columns / program:.2f}x the "
          f"program's run (target <= 1.5x: {'met' if columns <= 1.5 * program else 'MISSED'})")
    if np is None:
        print("numpy is not installed: no comparison with a numpy re-implementation")
        return 0
    # The residual's levels as the stick table has them, and the four masses in u.
    levs = sorted({r["residual_Ex_MeV"] for r in rows})
    mass_u = {}
    for line in open(wallet):
        try:
            a, z, excess = int(line[0:3]), int(line[12:15]), float(line[23:33].split()[0])
        except ValueError:
            continue
        mass_u[(a, z)] = excess / 931.5 + a
    four = [mass_u[(28, 14)], mass_u[(1, 1)], mass_u[(3, 1)], mass_u[(26, 14)]]

    def numpy_run():
        # What a user of numpy does for one reaction: read the files, then compute.
        table = {}
        for line in open(wallet):
            try:
                table[(int(line[0:3]), int(line[12:15]))] = float(line[23:33].split()[0]) / 931.5 + int(line[0:3])
            except ValueError:
                pass
        found = [float(l.split()[2]) / 1000 for l in open(levels_file) if l.startswith("26 14 ")]
        return numpy_sticks(four, found or levs, 35, angles)

    numpy_time = best_of(max(3, runs // 5), numpy_run)
    print(f"numpy re-implementation {numpy_time * 1e3:.3f} ms: ferund.sticks is {numpy_time / module:.1f}x faster "
          f"(target >= 10x: {'met' if numpy_time >= 10 * module else 'MISSED'})")
    print(f"ferund.table is {numpy_time / columns:.1f}x faster than the numpy re-implementation "
          f"(target >= 10x: {'met' if numpy_time >= 10 * columns else 'MISSED'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
