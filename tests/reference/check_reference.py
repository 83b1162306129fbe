"""Published kinematics tables against the program's stick table.

Each table lists, for one reaction and beam energy, the ejectile's
laboratory energy E3 at laboratory angles theta3 (six decimals), both
branches of a double-valued reaction at their own angles. The program runs
every angle of the table with nuclear masses (atomic masses less Z electron
masses, as the tables' calculator uses) and must give, at each angle, a
stick within 3e-6 MeV of E3 (the tables round to 1e-6 MeV).

usage: check_reference.py FERUND SHARED_DATA_DIR
Exit 0 pass, 1 fail, 77 when the shared data are not there.
"""
import csv
import os
import subprocess
import sys
import tempfile

CASES = [
    # table, reaction, beam energy (MeV)
    ("p_3H_n_3He_reference_data.csv", "3H(p,n)3He", "1.2"),
    ("alpha_12C_alpha_12C_reference_data.csv", "12C(a,a)12C", "4"),
]
TOLERANCE = 3e-6

# Ground states only: one stick per solution.
LEVELS = "1 0 0\n1 1 0\n3 1 0\n3 2 0\n4 2 0\n12 6 0\n"


def main():
    ferund, shared = sys.argv[1], sys.argv[2]
    reference = os.path.join(shared, "reference")
    wallet = os.path.join(shared, "wallet.dat")
    if not os.path.isfile(wallet) or not os.path.isdir(reference):
        print(f"SKIP: the public data are not there ({shared})")
        return 77
    failed = False
    with tempfile.TemporaryDirectory() as work:
        with open(wallet) as src, open(os.path.join(work, "wallet.dat"), "w") as dst:
            dst.write(src.read())
        with open(os.path.join(work, "level_energy.dat"), "w") as f:
            f.write(LEVELS)
        for table, code, energy in CASES:
            lines = open(os.path.join(reference, table)).read().splitlines()
            head = next(i for i, line in enumerate(lines) if line.startswith("theta3"))
            rows = [r for r in csv.reader(lines[head + 1:]) if r]
            angles = sorted({r[0] for r in rows}, key=float)
            run = subprocess.run(
                [ferund, "--masses", "nuclear", "-E", energy, "-a", ",".join(angles), "--table", "-",
                 "-o", "plot.agr", code],
                cwd=work, capture_output=True, text=True)
            if run.returncode != 0:
                print(f"FAIL: {code}: exit {run.returncode}: {run.stderr}")
                failed = True
                continue
            sticks = {}
            for row in csv.DictReader(run.stdout.splitlines()):
                if "masses" in row and row["masses"] != "nuclear":
                    print(f"FAIL: {code}: the table says masses {row['masses']}")
                    failed = True
                sticks.setdefault(float(row["angle_deg"]), []).append(float(row["T_lab_MeV"]))
            worst, missing = 0.0, []
            for r in rows:
                theta, e3 = float(r[0]), float(r[2])
                if theta not in sticks:
                    missing.append(r[0])
                    continue
                worst = max(worst, min(abs(t - e3) for t in sticks[theta]))
            print(f"{code} at {energy} MeV: {len(rows)} rows, worst difference {worst:.2e} MeV")
            if missing:
                print(f"FAIL: {code}: no stick at {len(missing)} angles, e.g. {missing[:3]}")
                failed = True
            if worst > TOLERANCE:
                print(f"FAIL: {code}: a row differs by {worst:.2e} MeV, more than {TOLERANCE:.0e}")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
