#include "kinematics/twobody.h"

#include <cmath>

namespace ferund {
namespace {

// Into -1..1 for an arc cosine; a not-a-number stays one (fmin/fmax would
// turn it into a number).
double clamp_unit(double x) {
  if (x > 1) return 1;
  if (x < -1) return -1;
  return x;
}

// The edge of the cone of a double-valued reaction, from cot^2(thmax).
double cone_edge(const Channel& c) {
  const double gcm = c.pair.gcm, gam3 = c.gam3, d = c.d;
  const double x = -((gcm + gam3) * (gcm * d)) / ((gam3 * gam3 - 1) * (2 * c.pair.m3 * c.etot));
  return std::acos(clamp_unit(std::sqrt(x / (1 + x))));
}

}  // namespace

// The operations below keep the grouping of the formulas they implement:
// the printed energies carry four decimals and a reordered sum can change a
// digit, and in recoil reactions (the ejectile is the target nucleus) the
// branch value D is zero in exact arithmetic, so its computed sign decides
// between one point and two.
Channel open_channel(const FourMasses& m, double t) {
  Channel out;
  const double m1 = m.m1, m2 = m.m2, m3 = m.m3, m4 = m.m4;

  // CM frame, through the velocity of the CM in the laboratory.
  const double e2 = t + m2;
  double p2;
  if (m2 == 0) {
    p2 = t;  // a gamma beam carries its energy as momentum
  } else {
    const double gam2 = e2 / m2;
    const double bet2 = std::sqrt(1 - 1 / (gam2 * gam2));
    p2 = (gam2 * bet2) * m2;
  }
  const double etot = m1 + e2;
  const double bcm = p2 / etot;
  const double gcm = 1 / std::sqrt(1 - bcm * bcm);
  const double w = etot / gcm;

  // Energy test.
  if (m4 + m3 > w) {
    out.outcome = Outcome::kForbidden;
    return out;
  }
  if (!(w > m4 + m3)) return out;  // at threshold, or W not a number
  out.outcome = Outcome::kSolutions;

  // The outgoing pair in the CM frame.
  CmSolution& c = out.pair;
  c.m3 = m3;
  c.bcm = bcm;
  c.gcm = gcm;
  c.e3cm = (w * w + m3 * m3 - m4 * m4) / (2 * w);
  out.massless3 = m3 == 0;
  out.gam3 = c.e3cm / m3;
  c.b3cm = out.massless3 ? 1.0 : std::sqrt(1 - 1 / (out.gam3 * out.gam3));
  c.g3 = bcm / c.b3cm;
  out.etot = etot;

  // D = 2 W m3 (gam3 - gcm): positive when the ejectile outruns the CM.
  // When the ejectile has the target's mass and the residual the
  // projectile's (1H(a,p)4He: the recoiling target) D is exactly zero; the
  // sum below would come out a few units in the last place either side of
  // zero and pick one branch or two at random.
  const bool recoil = m1 == m3 && m2 == m4;
  out.d = recoil ? 0.0 : (m1 - m4) * (m4 + m1) + (2 * m1 + m2 - m3) * (m2 - m3) + 2 * t * (m1 - m3);
  out.single_valued = out.massless3 || out.d > 0;
  out.double_valued = !out.massless3 && out.d <= 0;
  if (out.double_valued) out.thmax = cone_edge(out);
  return out;
}

Outcome outcome_at(const Channel& c, double theta) {
  if (c.outcome != Outcome::kSolutions) return c.outcome;
  // An infinite angle (its cosine is not a number) lies beyond any cone: a
  // double-valued reaction says how far it reaches; otherwise (and for an
  // angle that is not a number) nothing is reached.
  if (!std::isfinite(theta)) return c.double_valued && theta > c.thmax ? Outcome::kOutOfReach : Outcome::kNone;
  if (c.single_valued) return Outcome::kSolutions;
  if (c.double_valued) return theta > c.thmax ? Outcome::kOutOfReach : Outcome::kSolutions;
  return Outcome::kNone;  // D not a number
}

TwoBody solve_at(const Channel& channel, double th) {
  TwoBody out;
  out.outcome = outcome_at(channel, th);
  if (channel.outcome == Outcome::kSolutions && channel.double_valued) out.thmax = channel.thmax;
  if (out.outcome != Outcome::kSolutions) return out;

  // tan(theta) = sin(thcm) / (gcm (cos(thcm) + g3)), squared: a quadratic in
  // cos(thcm).
  CmSolution c = channel.pair;
  const double gcm = c.gcm, gam3 = channel.gam3, d = channel.d, m3 = c.m3, etot = channel.etot;
  const double cs = std::cos(th), sn = std::sin(th);
  const double cos2 = cs * cs, sin2 = sn * sn, gcm2 = gcm * gcm;
  const double qa = cos2 + gcm2 * sin2;
  const double qb = 2 * gcm2 * sin2 * c.g3;
  double r;
  if (channel.massless3) {
    r = 4 * cos2;  // the limit of the form below as m3 -> 0
  } else {
    r = 4 * cos2 * (cos2 + (gam3 / gcm + 1) * gcm2 * sin2 * d / (2 * m3 * etot * (gam3 * gam3 - 1)));
  }
  if (r < 0) r = 0;  // rounding at the edge of the cone
  const double root = std::sqrt(r);
  const double cplus = (root - qb) / (2 * qa);
  const double cminus = (-qb - root) / (2 * qa);

  auto emit = [&](double cosine) {
    c.thcm = std::acos(clamp_unit(cosine));
    out.solutions[static_cast<std::size_t>(out.count++)] = c;
  };
  if (channel.single_valued) {
    // Every laboratory angle is reached once.
    emit(cs >= 0 ? cplus : cminus);
  } else {
    // Angles within the cone are reached twice; with D zero (a recoil
    // reaction, whose cone ends at 90 degrees) once.
    emit(cplus);
    if (d != 0) emit(cminus);
  }
  return out;
}

TwoBody solve(const Combination& k) { return solve_at(open_channel({k.m1, k.m2, k.m3, k.m4}, k.t), k.theta); }

double lab_energy(const CmSolution& c) {
  const double e3 = (c.e3cm * c.gcm) * (1 + (c.bcm * c.b3cm) * std::cos(c.thcm));
  return e3 - c.m3;
}

double threshold_energy(const FourMasses& m) {
  const double before = m.m1 + m.m2, after = m.m3 + m.m4;
  return (after * after - before * before) / (2 * m.m1);
}

}  // namespace ferund
