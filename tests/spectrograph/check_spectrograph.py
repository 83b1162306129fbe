"""What the spectrograph pages show, against a calculation written here.

The program runs on the example data with the public SRIM tables and must
give, for its sticks behind a target:

- energies after the target that an independent reading of the same SRIM
  tables (log-log interpolation between rows, classic Runge-Kutta along the
  path) gives, with the losses and Bohr's straggling;
- on a radius page, each stick once per charge state, at the radius of the
  ion (the atom less q electrons) from an SI calculation of its rigidity;
- an identification of radii measured behind the target that finds the
  level the radius was made from;
- Grace files that load in gracebat (tests/grace/check_agr.sh), with one
  data row per stick drawn.

usage: check_spectrograph.py FERUND SHARED_DATA EXAMPLES GRACEBAT
Exit 0 pass, 1 fail, 77 when the public stopping tables are not there.
"""
import csv
import io
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK_AGR = os.path.join(HERE, "..", "grace", "check_agr.sh")
TABLES = ["ISSSort_4He_Si.txt", "ISSSort_4He_C.txt", "ISSSort_2H_C.txt", "e796_3H_silicon_comma.txt",
          "ISSSort_1H_C.txt", "ISSSort_1H_CH2.txt"]
MEV_PER_U = 931.50201416015625  # the program's table mass unit
FAILED = []


def fail(text):
    print("FAIL: " + text)
    FAILED.append(text)


def expect_near(what, got, want, tolerance):
    if not abs(got - want) <= tolerance:
        fail(f"{what}: {got!r}, expected {want!r} within {tolerance}")


# ---- The SRIM tables, read here ---------------------------------------------

UNITS = {"eV": 1e-6, "keV": 1e-3, "MeV": 1.0, "GeV": 1e3}


def srim_rows(path):
    """Energy (MeV) and total stopping (MeV/(mg/cm2)) of every row of a SRIM
    table in MeV / (mg/cm2) with decimal points."""
    rows = []
    for line in open(path, encoding="latin-1"):
        m = re.match(r"\s*([0-9.]+)\s+(eV|keV|MeV|GeV)\s+([0-9.E+-]+)\s+([0-9.E+-]+)\s", line)
        if m:
            rows.append((float(m.group(1)) * UNITS[m.group(2)], float(m.group(3)) + float(m.group(4))))
    return rows


class Curve:
    def __init__(self, rows):
        self.e = [r[0] for r in rows]
        self.s = [r[1] for r in rows]

    def stopping(self, e):
        i = 0
        while i + 2 < len(self.e) and self.e[i + 1] <= e:
            i += 1
        b = math.log(self.s[i + 1] / self.s[i]) / math.log(self.e[i + 1] / self.e[i])
        return self.s[i] * (e / self.e[i]) ** b

    def after(self, e, x, steps=4000):
        h = x / steps
        for _ in range(steps):
            k1 = -self.stopping(e)
            k2 = -self.stopping(e + h * k1 / 2)
            k3 = -self.stopping(e + h * k2 / 2)
            k4 = -self.stopping(e + h * k3)
            e += h * (k1 + 2 * k2 + 2 * k3 + k4) / 6
        return e


# Bohr: sigma^2 = 4 pi e^4 N_A Z1^2 (Z2/A2) x = 0.156915 MeV^2 per g/cm2 of Z2/A2 = 1.
def bohr_variance(z1, z_over_a, x_mg):
    return 0.156915e-3 * z1 * z1 * z_over_a * x_mg


CARBON_ZA = 6 / 12.011
CH2_ZA = (2 / 3 * 1 + 1 / 3 * 6) / (2 / 3 * 1.008 + 1 / 3 * 12.011)


# ---- Masses and rigidity -------------------------------------------------------

def wallet_mass_u(wallet, a, z):
    """Mass in u from wallet.dat's fixed columns: A 1-3, Z 13-15, the excess
    from column 24 (implied decimals without a point), / 931.5 + A."""
    for line in open(wallet):
        if int(line[0:3]) != a or int(line[12:15]) != z:
            continue
        text = line[23:33]
        blank = text.find(" ", 3)
        field = text[:blank if 3 <= blank <= 8 else 9]
        excess = float(field) if "." in field else int(field) / 10 ** (len(field.lstrip("-")) - 3)
        return excess / 931.5 + a
    raise KeyError((a, z))


def si_rigidity(t, mass_mev, q):
    """B rho = gamma m v / (q e) in SI units, m the ion's mass in MeV."""
    e, c = 1.602176634e-19, 299792458.0
    g1 = t / mass_mev
    return math.sqrt(g1 * (g1 + 2)) * mass_mev * 1e6 * e / c / (q * e)


# ---- Runs ---------------------------------------------------------------------

def run(ferund, work, args):
    done = subprocess.run([ferund] + args, cwd=work, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def hover_texts(svg):
    """The hover text of every stick of an SVG page, as dicts of its lines."""
    sticks = []
    for m in re.finditer(r'class="stick"[^>]*><title>(.*?)</title>', svg, re.S):
        lines = m.group(1).split("\n")
        fields = {"reaction": lines[0]}
        for line in lines[1:]:
            name, _, value = line.partition(" ")
            fields[name] = value
        sticks.append(fields)
    return sticks


def number(text):
    return float(text.split()[0])


def grace_rows(agr):
    """The data rows (x, band) of a Grace plot file."""
    rows = []
    for line in open(agr):
        m = re.match(r"^\s*(-?[0-9.]+), *([0-9]+), ", line)
        if m:
            rows.append((float(m.group(1)), int(m.group(2))))
    return rows


def check_grace(gracebat, agr, all_on_page=True):
    flags = ["--all-on-page"] if all_on_page else []
    done = subprocess.run(["bash", CHECK_AGR] + flags + [gracebat, agr], capture_output=True, text=True)
    print(done.stdout.strip())
    if done.returncode == 77:
        print("(Grace check skipped: gracebat is not installed)")
    elif done.returncode != 0:
        fail(f"{os.path.basename(agr)} does not load clean in Grace: {done.stdout} {done.stderr}")


README_ARGS = ["-E", "20", "-a", "15", "-l", "--target", "Si:100ug/cm2*,C:20ug/cm2",
               "--stopping", "Si=ISSSort_4He_Si.txt,e796_3H_silicon_comma.txt",
               "--stopping", "C=ISSSort_4He_C.txt,ISSSort_2H_C.txt",
               "--axis", "rho", "--field", "1.2", "--charge", "1,2", "28Si(d,a)", "29Si(d,a)"]


def radius_page(ferund, gracebat, work, alpha):
    """The README's spectrograph page: 28Si(d,a) and 29Si(d,a) at 20 MeV and
    15 deg, 100 ug/cm2 of silicon on a 20 ug/cm2 carbon backing, alphas of
    charge 1 and 2 at 1.2 T."""
    status, _, err = run(ferund, work, README_ARGS + ["-o", "spectrograph.svg", "--table", "sticks.csv"])
    if status != 0:
        fail(f"the radius page: exit {status}: {err}")
        return None
    # One line, the program's name once in front, as every note of a scripted run.
    if ("\nferund: no stopping table of its own: d in Si (e796_3H_silicon_comma.txt, the table of Hydrogen of "
            "3.01605 u scaled to 2.0141 u at equal energy per nucleon)\n") not in "\n" + err:
        fail("the radius page: no note of the deuterons' scaled table: " + err)
    svg = open(os.path.join(work, "spectrograph.svg")).read()
    # The table has a row per stick and charge state, 1 then 2.
    table = list(csv.DictReader(open(os.path.join(work, "sticks.csv"))))
    rows = [r for r in table if r["charge"] == "1"]
    sticks = hover_texts(svg)
    print(f"radius page: {len(rows)} sticks in the table ({len(table)} rows), {len(sticks)} on the page")
    if len(sticks) != 2 * len(rows) or not rows or len(table) != 2 * len(rows):
        fail(f"the radius page has {len(sticks)} sticks for {len(rows)} table rows at two charge states")
    for q in (1, 2):
        labelled = len(re.findall(r" q=%d</text>" % q, svg))
        if labelled == 0:
            fail(f"no label names charge state {q}")
    if "Alpha orbit radius at 1.2 T (cm)" not in svg or "Incident Beam on Si:100ug/cm2*,C:20ug/cm2</text>" not in svg:
        fail("the radius page's caption or title")

    # The ground state of 28Si(d,a): the alpha crosses half the silicon and
    # the carbon at 15 deg; its radius at either charge from its mass less
    # one or two electrons.
    row = next(r for r in rows if r["reaction"] == "28Si(d,a)" and float(r["residual_Ex_MeV"]) == 0)
    t = float(row["T_lab_MeV"])
    cos15 = math.cos(math.radians(15))
    t_out = alpha["C"].after(alpha["Si"].after(t, 0.05 / cos15), 0.02 / cos15)
    wallet = os.path.join(work, "wallet.dat")
    electron = wallet_mass_u(wallet, -1, -1) * MEV_PER_U
    atom = wallet_mass_u(wallet, 4, 2) * MEV_PER_U
    ground = [s for s in sticks if s["reaction"] == "28Si(d,a)" and s["residual_Ex"].startswith("0.00000 ")]
    if len(ground) != 2:
        fail(f"the 28Si(d,a) ground state has {len(ground)} sticks, not one per charge state")
        return None
    radii = {}
    for s in ground:
        q = int(s["charge"])
        expect_near(f"T_out of the 28Si(d,a) ground state (q={q})", number(s["T_out"]), t_out, 1.5e-6)
        radius = si_rigidity(t_out, atom - q * electron, q) / 1.2 * 100
        expect_near(f"its radius at q={q}", number(s["rho"]), radius, 1.5e-4)
        radii[q] = radius
    # The table says the same: T_out, and the rigidity at each charge.
    for r in table:
        if r["reaction"] == "28Si(d,a)" and float(r["residual_Ex_MeV"]) == 0:
            q = int(r["charge"])
            expect_near(f"the table's T_out (q={q})", float(r["T_out_MeV"]), t_out, 1.5e-6)
            expect_near(f"the table's B rho (q={q})", float(r["brho_Tm"]), si_rigidity(t_out, atom - q * electron, q),
                        2e-8)
            if r["masses"] != "atomic" or not r["beam_at_reaction_MeV"] or not r["straggling_keV"]:
                fail("the table's target columns: " + str(r))
    print(f"28Si(d,a) ground state: T_lab {t:.4f} MeV at the reaction, T_out {t_out:.4f} MeV, "
          f"radius {radii[2]:.2f} cm (q=2) and {radii[1]:.2f} cm (q=1)")
    # The numbers of the README's example.
    shown = (len(rows), len(sticks), f"{t:.4f}", f"{t_out:.4f}", f"{radii[2]:.2f}", f"{radii[1]:.2f}",
             f"{radii[1]:.4f}")
    if shown != (22, 44, "20.9693", "20.9518", "55.01", "110.02", "110.0188"):
        fail(f"the README's numbers of the example are not these: {shown}")

    # The same page as a Grace file: every stick once per charge state.
    status, _, err = run(ferund, work, README_ARGS + ["-o", "spectrograph.agr"])
    if status != 0:
        fail(f"the radius page as a Grace file: exit {status}: {err}")
    else:
        agr = os.path.join(work, "spectrograph.agr")
        if len(grace_rows(agr)) != 2 * len(rows):
            fail(f"spectrograph.agr has {len(grace_rows(agr))} data rows for {len(rows)} sticks at two charges")
        check_grace(gracebat, agr)
    return t, radii


def identification(ferund, work, t, radii):
    """Radii of the ground state measured behind the target (q=1, the first
    charge state) mean the ground state of 26Al, and the alpha's energy at
    the reaction point is the stick's."""
    # A tolerance wide enough for the reading half a centimetre further out,
    # some hundreds of keV below the ground state.
    args = README_ARGS + ["-o", "identify.agr", "--identify", f"{radii[1]:.9f},{radii[1] + 0.5:.9f}",
                          "--tolerance", "1000"]
    status, out, err = run(ferund, work, args)
    if status != 0:
        fail(f"the identification: exit {status}: {err}")
        return
    rows = list(csv.DictReader(io.StringIO(out)))
    if not out.startswith("measured_cm,beam_MeV,angle_deg,band,reaction,residual,ejectile_Ex_MeV,T_reaction_MeV,"
                          "Ex_MeV,nearest_level_MeV,difference_keV,within_tolerance\n"):
        fail("the identification's header: " + out.splitlines()[0])
    found = [r for r in rows if r["reaction"] == "28Si(d,a)" and abs(float(r["measured_cm"]) - radii[1]) < 1e-6]
    if len(found) != 1:
        fail(f"the identification has {len(found)} rows for the measured radius: {out}")
        return
    expect_near("T at the reaction point from the radius", float(found[0]["T_reaction_MeV"]), t, 1e-7)
    expect_near("Ex from the radius", float(found[0]["Ex_MeV"]), 0, 1e-6)
    if found[0]["nearest_level_MeV"] != "0":
        fail("the nearest level of the ground state's radius: " + found[0]["nearest_level_MeV"])
    # Half a centimetre further out is a lower excitation: negative here.
    further = [r for r in rows if r["reaction"] == "28Si(d,a)" and r is not found[0]]
    if not further or not float(further[0]["Ex_MeV"]) < -0.05:
        fail("a larger radius should mean a lower excitation: " + out)
    print(f"identification: {radii[1]:.4f} cm behind the target means Ex {float(found[0]['Ex_MeV']):.2e} MeV")

    # The README's example: the radius as the page's hover text rounds it,
    # with a tolerance that reaches past the highest level of 27Al.
    status, out, err = run(ferund, work, README_ARGS + ["-o", "identify.agr", "--identify", "110.0188",
                                                        "--tolerance", "200"])
    rows = {r["reaction"]: r for r in csv.DictReader(io.StringIO(out))}
    si28, si29 = rows.get("28Si(d,a)"), rows.get("29Si(d,a)")
    if status != 0 or not si28 or not si29:
        fail(f"the README's identification: exit {status}: {out} {err}")
        return
    shown = (f"{float(si28['T_reaction_MeV']):.4f}", f"{float(si28['difference_keV']):.3f}", si28["nearest_level_MeV"],
             f"{float(si29['Ex_MeV']):.4f}", f"{float(si29['nearest_level_MeV']):.4f}",
             f"{float(si29['difference_keV']):.2f}")
    if shown != ("20.9693", "-0.019", "0", "4.6014", "4.4102", "191.16"):
        fail(f"the README's identification of 110.0188 cm is not these numbers: {shown}")


def carbon_backed(ferund, gracebat, work, proton):
    """12C(p,p) at 35 MeV and 15 deg in 100 ug/cm2 of polyethylene on a
    20 ug/cm2 carbon backing, the reaction in the middle of the CH2: the beam
    crosses 50 ug/cm2 of CH2, the protons 50 of CH2 and 20 of carbon along
    1/cos(15 deg); and 35 MeV protons through 100 ug/cm2 of carbon."""
    args = ["-E", "35", "-a", "15", "-l", "--target", "CH2:100ug/cm2*,C:20ug/cm2",
            "--stopping", "CH2=ISSSort_1H_CH2.txt", "--stopping", "C=ISSSort_1H_C.txt", "12C(p,p)"]
    status, _, err = run(ferund, work, args + ["-o", "backed.svg", "--table", "backed.csv"])
    if status != 0:
        fail(f"the carbon-backed target: exit {status}: {err}")
        return
    sticks = hover_texts(open(os.path.join(work, "backed.svg")).read())
    rows = list(csv.DictReader(open(os.path.join(work, "backed.csv"))))
    if len(rows) != len(sticks):
        fail(f"the carbon-backed target: {len(sticks)} sticks on the page for {len(rows)} in the table")
        return
    cos15 = math.cos(math.radians(15))
    beam = proton["CH2"].after(35, 0.05)
    out_ch2, out_c = 0.05 / cos15, 0.02 / cos15
    # The page's sticks in the table's order; the table has the energies at
    # the reaction point in full.
    for s, row in zip(sticks, rows):
        t = float(row["T_lab_MeV"])
        expect_near("the page's T_lab against the table's", number(s["T_lab"]), t, 5e-6)
        t_out = proton["C"].after(proton["CH2"].after(t, out_ch2), out_c)
        expect_near("the beam at the reaction point", number(s["beam_at_reaction"]), beam, 1.5e-6)
        expect_near(f"T_out from {t} MeV", number(s["T_out"]), t_out, 1.5e-6)
        expect_near(f"the loss from {t} MeV", number(s["loss"]), (t - t_out) * 1000, 1.5e-4)
        sigma = math.sqrt(bohr_variance(1, CH2_ZA, 0.05 + out_ch2) + bohr_variance(1, CARBON_ZA, out_c)) * 1000
        expect_near(f"the straggling from {t} MeV", number(s["straggling"]), sigma, 2e-3)
    if not sticks:
        fail("the carbon-backed target gives no stick")
    ground = next((s for s in sticks if s["residual_Ex"].startswith("0.00000 ")), None)
    if ground:
        print(f"carbon-backed: beam {beam:.6f} MeV at the reaction, ground state {number(ground['T_lab']):.4f} MeV "
              f"there and {number(ground['T_out']):.6f} MeV out, loss {number(ground['loss']):.4f} keV, "
              f"straggling {number(ground['straggling']):.4f} keV")
    # The fitted Grace page of the energy after the target: a row at each
    # stick's T_out.
    status, _, err = run(ferund, work, args + ["--fit", "-o", "backed.agr"])
    if status != 0:
        fail(f"the carbon-backed Grace page: exit {status}: {err}")
        return
    agr = os.path.join(work, "backed.agr")
    xs = sorted(x for x, _ in grace_rows(agr))
    want = sorted(round(number(s["T_out"]), 4) for s in sticks)
    if len(xs) != len(want) or any(abs(a - b) > 1.5e-4 for a, b in zip(xs, want)):
        fail(f"backed.agr's rows {xs} are not the sticks' energies after the target {want}")
    if "Proton kinetic energy after the target (MeV)" not in open(agr).read():
        fail("backed.agr's caption")
    check_grace(gracebat, agr)
    # The fixed page with the target in its title, shrunk to fit, tilted.
    status, _, err = run(ferund, work, args + ["--tilt", "30", "-o", "fixed.agr"])
    if status != 0:
        fail(f"the carbon-backed fixed page: exit {status}: {err}")
        return
    fixed = os.path.join(work, "fixed.agr")
    if ("MeV Incident Beam on CH2:100ug/cm2*,C:20ug/cm2 tilted 30 deg\"" not in open(fixed).read()
            or len(grace_rows(fixed)) != len(sticks)):
        fail("the fixed page's title or rows behind the tilted target")
    check_grace(gracebat, fixed, all_on_page=False)

    # 35 MeV protons made on the front face of a 100 ug/cm2 carbon foil and
    # leaving along its normal (12C(p,p) at 0 deg, the elastic protons at
    # the beam's energy): 1.4877 keV lost, 2.800 keV of straggling.
    status, _, err = run(ferund, work, ["-E", "35", "-a", "0", "--target", "C:100ug/cm2*0", "--stopping",
                                        "C=ISSSort_1H_C.txt", "-o", "foil.svg", "12C(p,p)"])
    if status != 0:
        fail(f"the carbon foil: exit {status}: {err}")
        return
    foil = [s for s in hover_texts(open(os.path.join(work, "foil.svg")).read()) if s["residual_Ex"].startswith("0.00000 ")]
    want_loss = (35 - proton["C"].after(35, 0.1)) * 1000
    if len(foil) != 1:
        fail(f"the carbon foil's elastic protons: {len(foil)} sticks")
        return
    expect_near("the loss of 35 MeV protons in 100 ug/cm2 of carbon", number(foil[0]["loss"]), want_loss, 1e-4)
    expect_near("and the README's figure", number(foil[0]["loss"]), 1.4877, 1e-4)
    expect_near("their straggling", number(foil[0]["straggling"]),
                math.sqrt(bohr_variance(1, CARBON_ZA, 0.1)) * 1000, 1e-3)
    print(f"carbon foil: 35 MeV protons lose {want_loss:.4f} keV in 100 ug/cm2 (program: {foil[0]['loss']})")


def window(ferund, work):
    """A window of the focal plane: only the singly charged alphas of the
    radius page, from 100 to 125 cm; the rest are counted."""
    status, _, err = run(ferund, work, README_ARGS + ["--window", "100:125", "-o", "window.svg", "--table",
                                                      "window.csv"])
    if status != 0:
        fail(f"the window: exit {status}: {err}")
        return
    svg = open(os.path.join(work, "window.svg")).read()
    sticks = hover_texts(svg)
    rows = [r for r in csv.DictReader(open(os.path.join(work, "window.csv"))) if r["charge"] == "1"]
    if any(s["charge"] != "1" for s in sticks) or len(sticks) != len(rows):
        fail(f"the window 100:125 cm shows {len(sticks)} sticks for {len(rows)} singly charged ones")
    if f"{len(rows)} of {2 * len(rows)} sticks lie outside the window 100:125 cm and are not drawn" not in err:
        fail("the window's note: " + err)
    print(f"window 100:125 cm: {len(sticks)} sticks drawn, {len(rows)} left out")
    if len(sticks) != 22:
        fail(f"the README's window example draws 22 sticks, not {len(sticks)}")


def main():
    ferund, shared, examples, gracebat = sys.argv[1:5]
    srim = os.path.join(shared, "stopping", "srim")
    if not all(os.path.isfile(os.path.join(srim, t)) for t in TABLES):
        print(f"SKIP: the public stopping tables are not at {srim}")
        return 77
    alpha = {"Si": Curve(srim_rows(os.path.join(srim, "ISSSort_4He_Si.txt"))),
             "C": Curve(srim_rows(os.path.join(srim, "ISSSort_4He_C.txt")))}
    proton = {"CH2": Curve(srim_rows(os.path.join(srim, "ISSSort_1H_CH2.txt"))),
              "C": Curve(srim_rows(os.path.join(srim, "ISSSort_1H_C.txt")))}
    with tempfile.TemporaryDirectory() as work:
        for f in ("wallet.dat", "level_energy.dat"):
            shutil.copy(os.path.join(examples, f), work)
        for t in TABLES:
            shutil.copy(os.path.join(srim, t), work)
        found = radius_page(ferund, gracebat, work, alpha)
        if found:
            identification(ferund, work, *found)
        carbon_backed(ferund, gracebat, work, proton)
        window(ferund, work)
    if FAILED:
        return 1
    print("ok: energies through the target, radii per charge state, identification and Grace files as computed here")
    return 0


if __name__ == "__main__":
    sys.exit(main())
