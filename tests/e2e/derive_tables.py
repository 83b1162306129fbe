#!/usr/bin/env python3
"""The expected files of the end-to-end cases about tables and merged notes,
from a calculation of their own: four-vectors (E, px, pz) and, at each
laboratory angle, the quadratic in the ejectile's momentum that energy and
momentum conservation give; angles by boosts and arc tangents, derivatives
by central differences, thresholds and cone edges by bisection or from the
quadratic's discriminant. The masses and level energies are taken as the
data files give them to the program: mass in u = excess / 931.5 + A, energies
from masses with 931.50201416015625 MeV/u (931.502 in single precision), level
energies divided from keV in single precision.

    python3 tests/e2e/derive_tables.py     # rewrites the expected files of those cases

Standard library only. The order of the rows and the levels a sweep strikes
follow the program's rules (levels out of reach at a beam energy are struck
for that energy); everything else is physics.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases")
U_WALLET = 931.5
U_SWEEP = 931.50201416015625
PI = 3.141592653589793
SYMBOLS = {1: "H", 2: "He", 6: "C", 7: "N", 8: "O", 12: "Mg", 14: "Si"}
PARTICLES = {(1, 1): "p", (1, 0): "n", (2, 1): "d", (3, 1): "t", (4, 2): "a"}


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def read_wallet(path):
    masses = {}
    for line in open(path):
        a, z = int(line[0:3]), int(line[12:15])
        excess = float(line[23:].split()[0])
        masses[(a, z)] = excess / U_WALLET + a
    return masses


def read_levels(path):
    levels = {}
    for line in open(path):
        a, z, kev = line.split()[:3]
        levels.setdefault((int(a), int(z)), []).append(f32(f32(float(kev)) / f32(1000.0)))
    return levels


def nuclide(token):
    for (a, z), letter in PARTICLES.items():
        if token == letter:
            return a, z
    digits = "".join(c for c in token if c.isdigit())
    symbol = token[len(digits):]
    z = [k for k, v in SYMBOLS.items() if v.lower() == symbol.lower()][0]
    return int(digits), z


def name(a, z, particle):
    if particle and (a, z) in PARTICLES:
        return PARTICLES[(a, z)]
    return "%d%s" % (a, SYMBOLS[z])


class Reaction:
    def __init__(self, code, band, masses, levels):
        self.code, self.band = code, band
        target, rest = code.split("(")
        projectile, rest = rest.split(",")
        ejectile = rest.split(")")[0]
        self.t, self.p, self.e = nuclide(target), nuclide(projectile), nuclide(ejectile)
        self.r = (self.t[0] + self.p[0] - self.e[0], self.t[1] + self.p[1] - self.e[1])
        self.names = [name(*self.t, False), name(*self.p, True), name(*self.e, True), name(*self.r, False)]
        self.name = "%s(%s,%s)%s" % tuple(self.names)
        self.m = [masses[k] * U_SWEEP for k in (self.t, self.p, self.e, self.r)]
        self.electron = masses.get((-1, -1), 0.000548579909065) * U_SWEEP
        self.ejectile_levels = levels[self.e]
        self.residual_levels = levels[self.r]


class Kin:
    """Target m1 at rest, beam m2 of kinetic energy t, ejectile m3, residual m4."""

    def __init__(self, m1, m2, m3, m4, t):
        self.m1, self.m2, self.m3, self.m4, self.t = m1, m2, m3, m4, t
        self.E = t + m1 + m2
        self.P = math.sqrt(t * (t + 2 * m2))
        # E E3 - P cos(theta) p3 = A, from m4^2 = (E - E3)^2 - |P - p3|^2.
        self.A = (self.E ** 2 - self.P ** 2 + m3 ** 2 - m4 ** 2) / 2

    def open(self):
        return (self.m1 + self.m2) ** 2 + 2 * self.m1 * self.t > (self.m3 + self.m4) ** 2

    def momenta(self, theta):
        """The ejectile's laboratory momenta at theta, the faster first."""
        if not self.open():
            return []
        pc = self.P * math.cos(theta)
        k = self.E ** 2 - pc ** 2
        disc = self.A ** 2 - self.m3 ** 2 * k
        if disc < 0:
            return []
        out = []
        for sign in (1, -1):
            p = (self.A * pc + sign * self.E * math.sqrt(disc)) / k
            if p > 1e-9 and self.A + pc * p > 0:
                out.append(p)
        return sorted(set(out), reverse=True)

    def energy(self, p):
        return math.sqrt(p * p + self.m3 ** 2) - self.m3

    def follow(self, theta, p):
        """The momentum at theta on the branch through p (a nearby angle)."""
        roots = self.momenta(theta)
        return min(roots, key=lambda q: abs(q - p))

    def double_valued(self):
        # No solution at 90 degrees: the ejectile cannot outrun the CM.
        return self.A ** 2 < self.m3 ** 2 * self.E ** 2

    def cone_edge(self):
        return math.acos(math.sqrt((self.m3 ** 2 * self.E ** 2 - self.A ** 2) / (self.m3 ** 2 * self.P ** 2)))


def radians(degrees):
    return degrees * PI / 180


def threshold(m1, m2, m3, m4):
    lo, hi = 0.0, 10000.0
    for _ in range(200):
        mid = (lo + hi) / 2
        if Kin(m1, m2, m3, m4, mid).momenta(0):
            hi = mid
        else:
            lo = mid
    return hi


def number(x):
    return repr(float(x))


def csv_text(s):
    return '"%s"' % s if "," in s else s


def stick_rows(reactions, beams, angles):
    """Every stick of a scripted run, in the order of the data rows."""
    rows = []
    for r in reactions:
        m1, m2, m3g, m4g = r.m
        for t in beams:
            left = list(r.residual_levels)
            for ej in r.ejectile_levels:
                i = 0
                while i < len(left):
                    k = Kin(m1, m2, m3g + ej, m4g + left[i], t)
                    if not k.open():
                        del left[i]
                        continue
                    for deg in angles:
                        th = radians(deg)
                        for rank, p in enumerate(k.momenta(th), 1):
                            rows.append(stick_row(r, k, t, deg, ej, left[i], rank, p))
                    i += 1
    return rows


def stick_row(r, k, t, deg, ej, res, rank, p):
    th = radians(deg)
    e3 = math.sqrt(p * p + k.m3 ** 2)
    beta = k.P / k.E
    gamma = 1 / math.sqrt(1 - beta * beta)

    def cos_cm(theta, q):
        ez = math.sqrt(q * q + k.m3 ** 2)
        z = gamma * (q * math.cos(theta) - beta * ez)
        return z / math.hypot(q * math.sin(theta), z)

    theta_cm = math.atan2(p * math.sin(th), gamma * (p * math.cos(th) - beta * e3))
    recoil_t = k.E - e3 - k.m4
    recoil_angle = math.atan2(p * math.sin(th), k.P - p * math.cos(th))
    # d cos(theta_cm) / d cos(theta_lab) on the stick's branch: a central
    # difference in the angle, or at 0 and 180 degrees, where the cosine
    # turns back, a one-sided second-order difference in the cosine.
    if deg in (0.0, 180.0):
        x0 = math.cos(th)
        step = -1e-7 if deg == 0.0 else 1e-7
        f = [cos_cm(math.acos(x0 + n * step), k.follow(math.acos(x0 + n * step), p)) for n in (1, 2)]
        jacobian = abs((-3 * cos_cm(th, p) + 4 * f[0] - f[1]) / (2 * step))
    else:
        h = 1e-6
        pa, pb = k.follow(th + h, p), k.follow(th - h, p)
        jacobian = abs((cos_cm(th + h, pa) - cos_cm(th - h, pb)) / (math.cos(th + h) - math.cos(th - h)))
    # The bare ion's rigidity: the atomic mass less Z electrons (the
    # electron as the wallet has it, else CODATA's mass), p from T and it.
    z = r.e[1]
    t3 = k.energy(p)
    m_ion = k.m3 - z * r.electron
    brho = math.sqrt(t3 * t3 + 2 * t3 * m_ion) * 1e6 / 299792458.0 / z
    hd = 1e-4  # degrees
    slope = (k.energy(k.follow(radians(deg + hd), p)) - k.energy(k.follow(radians(deg - hd), p))) / (2 * hd)
    return {
        "band": r.band, "T": k.energy(p),
        "fields": [str(r.band), csv_text(r.code), number(t), number(deg), number(ej), number(res), str(rank),
                   number(theta_cm * 180 / PI), number(k.energy(p)), number(k.m1 + k.m2 - k.m3 - k.m4),
                   number(recoil_t), number(recoil_angle * 180 / PI), number(jacobian), number(brho)]
                  + r.names + [number(slope)]
                  # no spin-parity in the case's level file; fully stripped;
                  # atomic masses; no target
                  + ["", "", str(z), "atomic", "", "", "", ""],
    }


STICK_HEADER = ("band,reaction,beam_MeV,angle_deg,ejectile_Ex_MeV,residual_Ex_MeV,solution,theta_cm_deg,T_lab_MeV,"
                "Q_MeV,recoil_T_MeV,recoil_angle_deg,jacobian,brho_Tm,target,projectile,ejectile,residual,"
                "dT_dtheta_MeV_per_deg,ejectile_Jpi,residual_Jpi,charge,masses,beam_at_reaction_MeV,T_out_MeV,"
                "loss_keV,straggling_keV")


def reach_rows(reactions, beams):
    rows = ["band,reaction,target,projectile,ejectile,residual,beam_MeV,ejectile_Ex_MeV,residual_Ex_MeV,Q_MeV,"
            "threshold_MeV,reachable,max_angle_deg,ejectile_Jpi,residual_Jpi"]
    for r in reactions:
        m1, m2, m3g, m4g = r.m
        for t in beams:
            for ej in r.ejectile_levels:
                for res in r.residual_levels:
                    m3, m4 = m3g + ej, m4g + res
                    k = Kin(m1, m2, m3, m4, t)
                    q = m1 + m2 - m3 - m4
                    reachable = bool(k.momenta(0))
                    edge = k.cone_edge() * 180 / PI if reachable and k.double_valued() else None
                    rows.append(",".join([str(r.band), csv_text(r.code)] + r.names + [
                        number(t), number(ej), number(res), number(q),
                        number(0.0 if q > 0 else threshold(m1, m2, m3, m4)),
                        "yes" if reachable else "no", "" if edge is None else number(edge), "", ""]))
    return rows


def merged_notes(r, beams, angles):
    """The merged note lines of one reaction (without "ferund: ")."""
    lines = []
    m1, m2, m3g, m4g = r.m
    for t in beams:
        left = list(r.residual_levels)
        levels, seen, edges, solved, first_struck = 0, set(), [], False, None
        for ej in r.ejectile_levels:
            i = 0
            while i < len(left):
                k = Kin(m1, m2, m3g + ej, m4g + left[i], t)
                if not k.open():
                    if first_struck is None:
                        first_struck = threshold(m1, m2, m3g + ej, m4g + left[i])
                    del left[i]
                    continue
                beyond = [a for a in angles if not k.momenta(radians(a))]
                if beyond:
                    levels += 1
                    seen.update(beyond)
                    edges.append(k.cone_edge() * 180 / PI)
                if len(beyond) < len(angles):
                    solved = True
                i += 1
        head = "%s at %g MeV: " % (r.name, t)
        if levels:
            a = sorted(seen)
            words = ["%g" % x for x in a]
            at = (" and ".join(words) if len(a) <= 2 else ", ".join(words[:-1]) + " and " + words[-1]) if len(a) <= 3 \
                else "%d of %d angles, %g to %g" % (len(a), len(angles), a[0], a[-1])
            lo, hi = "%.3f" % min(edges), "%.3f" % max(edges)
            for e in edges:  # no edge near a rounding boundary of its three decimals
                assert abs(e * 1000 - math.floor(e * 1000) - 0.5) > 1e-3
            lines.append(head + "%d level%s beyond %s largest angle at %s deg (largest %s deg)" % (
                levels, "" if levels == 1 else "s", "its" if levels == 1 else "their", at,
                lo if lo == hi else lo + " to " + hi))
        elif not solved and first_struck is not None:
            lines.append(head + "below the threshold of %.3f MeV" % first_struck)
    return lines


def data_rows(sticks):
    out = []
    for s in sticks:
        x = s["T"]
        assert abs(x * 1e4 - math.floor(x * 1e4) - 0.5) > 1e-2, x  # 1e-6 MeV from a rounding boundary
        out.append("%10.4f, %d, 1, 0" % (x, s["band"]))
    return out


def identify_rows(reactions, measured, beams, angles, tolerance):
    rows = []
    for t3 in sorted(measured):
        found = []
        for t in beams:
            for deg in angles:
                for r in reactions:
                    m1, m2, m3g, m4g = r.m
                    for ej in r.ejectile_levels:
                        m3 = m3g + ej
                        e = t + m1 + m2
                        pz = math.sqrt(t * (t + 2 * m2))
                        e3, p3 = t3 + m3, math.sqrt(t3 * (t3 + 2 * m3))
                        th = radians(deg)
                        e4 = e - e3
                        m4sq = e4 ** 2 - ((pz - p3 * math.cos(th)) ** 2 + (p3 * math.sin(th)) ** 2)
                        if m4sq < 0 or e4 < 0:
                            continue
                        ex = math.sqrt(m4sq) - m4g
                        if ex * 1000 < -tolerance:
                            continue
                        levels = r.residual_levels
                        nearest = diff = None
                        if levels and (ex - max(levels)) * 1000 <= tolerance:
                            nearest = min(levels, key=lambda l: abs(ex - l))
                            diff = (ex - nearest) * 1000
                        size = abs(diff) if diff is not None else float("inf")
                        found.append((size, len(found), [
                            number(t3), number(t), number(deg), str(r.band), csv_text(r.code), r.names[3], number(ej),
                            number(ex), "" if nearest is None else number(nearest),
                            "" if diff is None else number(diff),
                            "yes" if diff is not None and abs(diff) <= tolerance else "no"]))
        rows += [",".join(f) for _, _, f in sorted(found, key=lambda x: (x[0], x[1]))]
    return ["measured_MeV,beam_MeV,angle_deg,band,reaction,residual,ejectile_Ex_MeV,Ex_MeV,nearest_level_MeV,"
            "difference_keV,within_tolerance"] + rows


def label_block(code, band):
    y = ["0.219362745098", "0.425245098039"][band]
    return [" @with string", " @    string on", " @    string loctype view", " @    string 0.014705882353, " + y,
            " @    string color 1", " @    string rot 0", " @    string font 0", " @    string just 0",
            " @    string char size 0.730000", '   @    string def "%-15s"' % code]


def title_block(title):
    return [" @with string", " @    string on", " @    string loctype view", " @    string 0.234068627451, 0.882352941176",
            " @    string color 1", " @    string rot 0", " @    string font 0", " @    string just 0",
            " @    string char size 1.000000", '@    string def "%s"' % title]


def write(path, lines):
    with open(path, "w") as f:
        f.write("".join(line + "\n" for line in lines))


def case_data(case):
    d = os.path.join(CASES, case)
    return read_wallet(os.path.join(d, "wallet.dat")), read_levels(os.path.join(d, "level_energy.dat"))


def main():
    # The plot's capacity and a table without it: basic data, 2881 angles.
    d = os.path.join(HERE, "data", "basic")
    masses, levels = read_wallet(os.path.join(d, "wallet.dat")), read_levels(os.path.join(d, "level_energy.dat"))
    angles = [i * 0.0625 for i in range(2881)]
    sticks = stick_rows([Reaction("28Si(p,t)", 0, masses, levels)], [35.0], angles)
    assert len(sticks) == 11524
    picked = [0, 9999, 10000, len(sticks) - 1]
    write(os.path.join(CASES, "cli-table-beyond-plot", "expected-rows.csv"),
          [STICK_HEADER] + [",".join(sticks[i]["fields"]) for i in picked])

    # The reach table and the merged notes: a cone and a threshold.
    masses, levels = case_data("cli-reach-cone-and-threshold")
    reactions = [Reaction("1H(16O,a)", 0, masses, levels), Reaction("28Si(p,t)", 1, masses, levels)]
    write(os.path.join(CASES, "cli-reach-cone-and-threshold", "expected-reach.csv"), reach_rows(reactions, [20.0, 160.0]))

    masses, levels = case_data("cli-notes-merged")
    reactions = [Reaction("1H(16O,a)", 0, masses, levels), Reaction("28Si(p,t)", 1, masses, levels)]
    beams, angles = [20.0, 155.0], [float(a) for a in range(11)]
    notes = [merged_notes(r, beams, angles) for r in reactions]
    write(os.path.join(CASES, "cli-notes-merged", "expected.stderr"), ["ferund: " + n for ns in notes for n in ns])
    agr = ["# " + n for n in notes[0]] + label_block("1H(16O,a)", 0)
    agr += title_block("Energy Distribution at   0.0 Degrees with  20.0  MeV Incident Beam")
    agr += ["# " + n for n in notes[1]] + label_block("28Si(p,t)", 1)
    agr += data_rows(stick_rows(reactions, beams, angles))
    write(os.path.join(CASES, "cli-notes-merged", "expected.agr"), agr)

    # The identification with a tolerance and an excited ejectile.
    masses, levels = case_data("cli-identify-tolerance")
    reactions = [Reaction("12C(a,a)", 0, masses, levels), Reaction("28Si(p,t)", 1, masses, levels)]
    args = open(os.path.join(CASES, "cli-identify-tolerance", "args")).read().split("\n")
    measured = [float(x) for x in args[args.index("--identify") + 1].split(",")]
    write(os.path.join(CASES, "cli-identify-tolerance", "expected.stdout"),
          identify_rows(reactions, measured, [35.0], [15.0, 20.0], 50.0))


if __name__ == "__main__":
    main()
