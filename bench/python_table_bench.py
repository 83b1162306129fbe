"""The package's tables and kinematics against their floors, reported (not
enforced): ratios measured in one run on the public data files.

  python_table_bench.py [DATA_DIR] [RUNS]

- ferund.table of ['28Si(p,t)', '12C(a,a)'] at 20 to 59.5 MeV in steps of
  0.5 and 0 to 179 degrees in steps of 1, against the program writing the
  same table with --table to a file (a whole process): target <= 0.5x; and
  the process's peak memory against the bytes of the table's arrays:
  target <= 1.5x;
- ferund.table of one reaction at one energy and angle with a loaded Data,
  against the same stages called from C++: target <= 1.2x;
- Reaction.t_lab of 28Si(p,t) over 181 angles and every residual level, and
  for one scalar, against a vectorised numpy implementation of the same
  relativistic two-body formula: targets 3x and 10x faster.
Exit 0 when it ran, 77 when the data are not there.
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import warnings

import numpy as np

import ferund
from python_bench import best_of  # the fastest of several runs

MEV_PER_U = 931.50201416015625


def verdict(met):
    return "met" if met else "MISSED"


def numpy_t_lab(masses_mev, energy, angles_deg, levels_mev):
    """The faster solution for every level and angle: E_tot E3 - P p3 cos = K."""
    m1, m2, m3, m4 = masses_mev
    m4 = m4 + np.asarray(levels_mev, dtype=float)[:, None]
    theta = np.radians(np.asarray(angles_deg, dtype=float))[None, :]
    e = energy + m1 + m2
    p = np.sqrt(energy * (energy + 2 * m2))
    s = e * e - p * p
    k = (s + m3 * m3 - m4 * m4) / 2
    pc = p * np.cos(theta)
    a = e * e - pc * pc
    p3 = (k * pc + e * np.sqrt(k * k - m3 * m3 * a)) / a
    return np.sqrt(p3 * p3 + m3 * m3) - m3


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "shared", "data")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    program = os.environ.get("FERUND_PROGRAM")
    wallet, levels = os.path.join(data_dir, "wallet.dat"), os.path.join(data_dir, "level_energy.dat")
    if not (os.path.isfile(wallet) and os.path.isfile(levels)):
        print(f"SKIP: the public data files are not there ({data_dir})")
        return 77
    warnings.simplefilter("ignore", ferund.Note)
    data = ferund.Data(wallet, levels)
    codes, energies, angles = ["28Si(p,t)", "12C(a,a)"], np.arange(20, 60, 0.5), np.arange(0, 180, 1.0)
    baseline = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    table = ferund.table(codes, energies, angles, data=data)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - baseline
    module = best_of(runs, lambda: ferund.table(codes, energies, angles, data=data))
    array_bytes = sum(column.nbytes for column in table.values())
    print(f"ferund.table: {len(table)} rows in {module:.3f} s; peak memory {peak / 1024:.1f} MiB for "
          f"{array_bytes / 2**20:.1f} MiB of arrays: {peak * 1024 / array_bytes:.2f}x "
          f"(target <= 1.5x: {verdict(peak * 1024 <= 1.5 * array_bytes)})")
    if program and os.access(program, os.X_OK):
        with tempfile.TemporaryDirectory() as work:
            for name in (wallet, levels):
                shutil.copy(name, work)
            args = [program, "-E", "20:59.5:0.5", "-a", "0:179:1", "--table", "table.csv", *codes]
            whole = best_of(runs, lambda: subprocess.run(args, cwd=work, check=True, stderr=subprocess.DEVNULL))
        print(f"the program writing the same table: {whole:.3f} s: ferund.table costs {module / whole:.2f}x "
              f"(target <= 0.5x: {verdict(module <= 0.5 * whole)})")
    else:
        print("FERUND_PROGRAM names no program: no comparison with the command line")

    one = best_of(200, lambda: ferund.table("28Si(p,t)", 35, 15, data=data))
    stages = ferund._ferund._time_stick_table(data._core, ["-E", "35.0", "-a", "15.0", "--", "28Si(p,t)"], 200)
    print(f"ferund.table of one reaction at one energy and angle: {one * 1e6:.1f} us, the same stages from C++ "
          f"{stages * 1e6:.1f} us: {one / stages:.2f}x (target <= 1.2x: {verdict(one <= 1.2 * stages)})")

    rx = data.reaction("28Si(p,t)")
    levels_mev, all_angles = rx.residual_levels, np.arange(0, 181, 1.0)
    four = [(e / 931.5 + a) * MEV_PER_U for e, a in [(-21.49280, 28), (7.2889711, 1), (14.949811, 3), (-7.141003, 26)]]
    grid = best_of(50, lambda: rx.t_lab(35, all_angles[None, :], residual_ex=levels_mev[:, None]))
    plain = best_of(50, lambda: numpy_t_lab(four, 35, all_angles, levels_mev))
    print(f"Reaction.t_lab over {len(all_angles)} angles x {len(levels_mev)} levels: {grid * 1e3:.3f} ms, numpy "
          f"{plain * 1e3:.3f} ms: {plain / grid:.2f}x faster (target >= 3x: {verdict(plain >= 3 * grid)})")
    scalar = best_of(2000, lambda: rx.t_lab(35.0, 15.0))
    plain_scalar = best_of(2000, lambda: numpy_t_lab(four, 35.0, [15.0], [0.0]))
    print(f"Reaction.t_lab of one scalar: {scalar * 1e6:.2f} us, numpy {plain_scalar * 1e6:.2f} us: "
          f"{plain_scalar / scalar:.1f}x faster (target >= 10x: {verdict(plain_scalar >= 10 * scalar)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
