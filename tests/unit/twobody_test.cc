#include "kinematics/twobody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"

namespace ferund {
namespace {

// Table masses in MeV, made as the program makes them: the AME2020 mass
// excess of wallet.dat (MeV) turned into u with 931.5 MeV/u, then into MeV
// with 931.50201416015625 MeV/u.
constexpr double kTableU = 931.50201416015625;  // MeV per table mass unit
double nuclide(int a, double excess) { return (excess / 931.5 + a) * kTableU; }

const double kN = nuclide(1, 8.0713181);
const double kH1 = nuclide(1, 7.2889711);
const double kH2 = nuclide(2, 13.135723);
const double kH3 = nuclide(3, 14.949811);
const double kHe4 = nuclide(4, 2.4249159);
const double kC11 = nuclide(11, 10.649397);
const double kC12 = nuclide(12, 0.0);
const double kN13 = nuclide(13, 5.3454810);
const double kO16 = nuclide(16, -4.737002);
const double kO17 = nuclide(17, -0.808764);
const double kSi26 = nuclide(26, -7.141003);
const double kSi28 = nuclide(28, -21.49280);
const double kPb208 = nuclide(208, -21.74852);
const double kPb209 = nuclide(209, -17.61457);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double rad(double degrees) { return degrees * kPi / 180; }

// ---------------------------------------------------------------------------
// Independent kinematics from four-momentum conservation. The invariant mass
// sqrt(s) of the initial state fixes the CM momentum p* of the outgoing pair;
// the CM moves along the beam with gamma*beta = p_beam / sqrt(s). At a lab
// angle theta the ejectile's lab momentum p follows from inverting the boost
// of its energy, E* = gamma (E - beta p cos theta), with E^2 = p^2 + m3^2:
//   (1 - beta^2 cos^2) p^2 - 2 E* beta cos p / gamma + m3^2 - E*^2/gamma^2 = 0,
// whose discriminant reduces to (p*^2 - (m3 gamma beta sin theta)^2) / gamma^2.
// A root is physical when p >= 0 and E*/gamma + beta p cos theta (= E) > 0.
// The cone: real roots need sin theta <= p* / (m3 gamma beta).
struct Frame {
  double m3 = 0, m4 = 0;
  double pbeam = 0, etot = 0, sqrt_s = 0;
  double pstar = 0, e3star = 0;
  double beta = 0, gamma = 0, gammabeta = 0;
};

Frame frame(double m1, double m2, double m3, double m4, double t) {
  Frame f;
  f.m3 = m3;
  f.m4 = m4;
  f.pbeam = std::sqrt(t * (t + 2 * m2));
  f.etot = m1 + m2 + t;
  const double s = m1 * m1 + m2 * m2 + 2 * m1 * (m2 + t);
  f.sqrt_s = std::sqrt(s);
  // Kallen function lambda(s, m3^2, m4^2), its first factor written so that
  // the distance from threshold is not lost: s - (m3+m4)^2 =
  // (m1+m2-m3-m4)(m1+m2+m3+m4) + 2 m1 t.
  const double above = ((m1 + m2) - (m3 + m4)) * (m1 + m2 + m3 + m4) + 2 * m1 * t;
  const double lambda = above * (s - (m3 - m4) * (m3 - m4));
  f.pstar = std::sqrt(lambda) / (2 * f.sqrt_s);
  f.e3star = std::sqrt(f.pstar * f.pstar + m3 * m3);
  f.beta = f.pbeam / f.etot;
  f.gamma = f.etot / f.sqrt_s;
  f.gammabeta = f.pbeam / f.sqrt_s;
  return f;
}

bool double_valued(const Frame& f) { return f.pstar < f.m3 * f.gammabeta; }

// Largest lab angle of the ejectile: sin(thmax) = p* / (m3 gamma beta).
double cone(const Frame& f) { return std::asin(f.pstar / (f.m3 * f.gammabeta)); }

struct LabPoint {
  double t3;      // lab kinetic energy, MeV
  double cos_cm;  // cosine of the CM angle
};

// The physical lab solutions at angle theta, the faster (forward) first.
std::vector<LabPoint> at_angle(const Frame& f, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  const double edge = f.m3 * f.gammabeta * s;
  const double disc = (f.pstar - edge) * (f.pstar + edge);
  std::vector<LabPoint> out;
  if (disc < 0) return out;
  const double denom = f.gamma * (1 - f.beta * f.beta * c * c);
  const double roots[2] = {(f.e3star * f.beta * c + std::sqrt(disc)) / denom,
                           (f.e3star * f.beta * c - std::sqrt(disc)) / denom};
  for (double p : roots) {
    if (p < 0 || f.e3star / f.gamma + f.beta * p * c <= 0) continue;
    const double e = std::sqrt(p * p + f.m3 * f.m3);
    // Back into the CM: p* cos(thcm) = gamma (p cos theta - beta E).
    out.push_back({p * p / (e + f.m3), f.gamma * (p * c - f.beta * e) / f.pstar});
  }
  std::sort(out.begin(), out.end(), [](const LabPoint& a, const LabPoint& b) { return a.t3 > b.t3; });
  return out;
}

double rel(double got, double want) { return want == 0 ? std::fabs(got) : std::fabs(got - want) / std::fabs(want); }

// ---------------------------------------------------------------------------
// Real reactions against the four-vector calculation.

struct Reaction {
  const char* name;
  double m1, m2, m3, m4;  // MeV, excitation included
  double t;               // MeV
  std::vector<double> degrees;
};

std::ostream& operator<<(std::ostream& os, const Reaction& r) { return os << r.name; }

class RealReaction : public ::testing::TestWithParam<Reaction> {};

TEST_P(RealReaction, MatchesFourVectorKinematics) {
  const Reaction& r = GetParam();
  const Frame f = frame(r.m1, r.m2, r.m3, r.m4, r.t);
  double worst = 0, worst_cone = 0;
  for (double deg : r.degrees) {
    SCOPED_TRACE(std::to_string(deg) + " degrees");
    const double theta = rad(deg);
    const TwoBody got = solve({r.m1, r.m2, r.m3, r.m4, r.t, theta});
    const std::vector<LabPoint> want = at_angle(f, theta);

    if (double_valued(f)) {
      ASSERT_GT(got.thmax, 0);
      EXPECT_LT(rel(got.thmax, cone(f)), 1e-9) << got.thmax << " vs " << cone(f);
      worst_cone = std::max(worst_cone, rel(got.thmax, cone(f)));
    }
    if (want.empty()) {
      ASSERT_EQ(Outcome::kOutOfReach, got.outcome);
      EXPECT_EQ(0, got.count);
      continue;
    }
    ASSERT_EQ(Outcome::kSolutions, got.outcome);
    ASSERT_EQ(static_cast<int>(want.size()), got.count);
    for (int i = 0; i < got.count; ++i) {
      SCOPED_TRACE(i == 0 ? "forward" : "backward");
      const CmSolution& c = got.solutions[static_cast<std::size_t>(i)];
      const LabPoint& w = want[static_cast<std::size_t>(i)];
      const double t3 = lab_energy(c);
      EXPECT_LT(rel(t3, w.t3), 1e-9) << t3 << " vs " << w.t3;
      worst = std::max(worst, rel(t3, w.t3));
      EXPECT_NEAR(w.cos_cm, std::cos(c.thcm), 1e-9);

      // Every field of the solution describes the same final state.
      EXPECT_EQ(r.m3, c.m3);
      EXPECT_LT(rel(c.bcm, f.beta), 1e-9);
      EXPECT_LT(rel(c.gcm, f.gamma), 1e-9);
      EXPECT_LT(rel(c.e3cm, f.e3star), 1e-9);
      EXPECT_LT(rel(c.b3cm, f.pstar / f.e3star), 1e-9);
      EXPECT_LT(rel(c.g3, f.beta * f.e3star / f.pstar), 1e-9);
    }
  }
  std::ostringstream note;
  note << "energy " << worst << ", thmax " << worst_cone;
  RecordProperty("largest_relative_deviation", note.str());
}

const std::vector<double> kAllRound = {0, 5, 10, 30, 60, 90, 120, 150, 175, 180};

INSTANTIATE_TEST_SUITE_P(
    Table, RealReaction,
    ::testing::Values(
        Reaction{"Si28_p_t_Si26_35MeV", kSi28, kH1, kH3, kSi26, 35, kAllRound},
        Reaction{"Si28_p_t_Si26_1797_35MeV", kSi28, kH1, kH3, kSi26 + 1.7973, 35, kAllRound},
        Reaction{"Si28_p_t_Si26_10827_35MeV", kSi28, kH1, kH3, kSi26 + 10.827, 35, kAllRound},
        // 35 keV above the threshold the triton cannot outrun the CM: a cone
        // of about 37 degrees.
        Reaction{"Si28_p_t_Si26_22850keV", kSi28, kH1, kH3, kSi26, 22.85, {0, 5, 15, 30, 36.5, 37.5, 60, 90, 120}},
        Reaction{"C12_a_a_100MeV", kC12, kHe4, kHe4, kC12, 100, kAllRound},
        Reaction{"C12_a_a_4439_100MeV", kC12, kHe4, kHe4, kC12 + 4.439, 100, kAllRound},
        Reaction{"Pb208_d_p_Pb209_20MeV", kPb208, kH2, kH1, kPb209, 20, kAllRound},
        // Inverse elastic scattering: a cone of asin(m(1H)/m(12C)) = 4.82 deg.
        Reaction{"H1_C12_C12_120MeV", kH1, kC12, kC12, kH1, 120, {0, 1, 2.5, 4, 4.8, 4.9, 10, 90, 120, 180}},
        Reaction{"H2_O16_p_O17_80MeV", kH2, kO16, kH1, kO17, 80, kAllRound},
        // The 7.764 MeV level of 17O: the proton is slower in the CM than the
        // CM itself, a cone of about 59 degrees.
        Reaction{"H2_O16_p_O17_7764_80MeV", kH2, kO16, kH1, kO17 + 7.7636, 80, {0, 10, 20, 45, 58, 60, 89, 95, 150}},
        // Radiative capture: a massless ejectile.
        Reaction{"C12_p_g_N13_10MeV", kC12, kH1, 0.0, kN13, 10, kAllRound},
        // Photoneutron emission: a gamma beam.
        Reaction{"C12_g_n_C11_30MeV", kC12, 0.0, kN, kC11, 30, kAllRound},
        // Neutron capture on hydrogen seen in the deuteron: a massless
        // residual, and a deuteron cone of about 3 degrees.
        Reaction{"H1_n_d_g_10MeV", kH1, kN, kH2, 0.0, 10, {0, 1, 2, 2.9, 3.1, 45, 90, 180}}),
    [](const ::testing::TestParamInfo<Reaction>& case_info) { return std::string(case_info.param.name); });

// Elastic scattering of a heavy beam on a light target: relativistically
// p* = m1 p_beam / sqrt(s), so sin(thmax) = m1 / m2 at every beam energy.
TEST(TwoBodyCone, InverseElasticConeDependsOnTheMassRatioOnly) {
  const double want = std::asin(kH1 / kC12);
  for (double t : {1.0, 24.0, 120.0, 1200.0, 12000.0}) {
    SCOPED_TRACE(t);
    const TwoBody r = solve({kH1, kC12, kC12, kH1, t, rad(30)});
    EXPECT_EQ(Outcome::kOutOfReach, r.outcome);
    EXPECT_LT(rel(r.thmax, want), 1e-9) << r.thmax << " vs " << want;
  }
  // 2H(4He,4He): sin(thmax) = 1/2 for masses in the ratio 1:2.
  const TwoBody r = solve({2 * kTableU, 4 * kTableU, 4 * kTableU, 2 * kTableU, 40, rad(31)});
  EXPECT_EQ(Outcome::kOutOfReach, r.outcome);
  EXPECT_NEAR(kPi / 6, r.thmax, 1e-12);
}

// The reach test is strict and the clamps keep the edge of the cone finite:
// exactly at thmax both roots meet at the tangent point of the cone, where
// the four-vector calculation gives p = E* beta cos / (gamma (1 - beta^2 cos^2)).
TEST(TwoBodyCone, AngleAtTheEdgeGivesTheTangentEnergyTwice) {
  struct Edge {
    const char* name;
    double m1, m2, m3, m4, t;
  };
  const Edge cases[] = {
      {"1H(12C,12C) 120 MeV", kH1, kC12, kC12, kH1, 120},
      {"1H(12C,12C) 24 MeV", kH1, kC12, kC12, kH1, 24},
      {"2H(16O,p)17O* 80 MeV", kH2, kO16, kH1, kO17 + 7.7636, 80},
      {"28Si(p,t)26Si 22.85 MeV", kSi28, kH1, kH3, kSi26, 22.85},
      {"1H(n,d)g 10 MeV", kH1, kN, kH2, 0.0, 10},
  };
  for (const Edge& e : cases) {
    SCOPED_TRACE(e.name);
    const double thmax = solve({e.m1, e.m2, e.m3, e.m4, e.t, kPi / 2}).thmax;
    ASSERT_GT(thmax, 0);
    const TwoBody at = solve({e.m1, e.m2, e.m3, e.m4, e.t, thmax});
    ASSERT_EQ(Outcome::kSolutions, at.outcome);
    ASSERT_EQ(2, at.count);
    const Frame f = frame(e.m1, e.m2, e.m3, e.m4, e.t);
    const double c = std::cos(thmax);
    const double p = f.e3star * f.beta * c / (f.gamma * (1 - f.beta * f.beta * c * c));
    const double tangent = p * p / (std::sqrt(p * p + e.m3 * e.m3) + e.m3);
    for (const CmSolution& s : at.solutions) {
      const double t3 = lab_energy(s);
      ASSERT_TRUE(std::isfinite(t3));
      // The tangent point is a double root: rounding of the discriminant
      // moves each root by about the square root of the rounding.
      EXPECT_LT(rel(t3, tangent), 1e-6) << t3 << " vs " << tangent;
    }
    EXPECT_GE(lab_energy(at.solutions[0]), lab_energy(at.solutions[1]));

    const TwoBody beyond = solve({e.m1, e.m2, e.m3, e.m4, e.t, std::nextafter(thmax, 4.0)});
    EXPECT_EQ(Outcome::kOutOfReach, beyond.outcome);
    EXPECT_EQ(thmax, beyond.thmax);
  }
}

// ---------------------------------------------------------------------------
// Which branch answers which angle.

TEST(TwoBodyBranches, SingleValuedStraightAheadAndStraightBack) {
  struct Single {
    const char* name;
    double m1, m2, m3, m4, t;
  };
  const Single cases[] = {
      {"208Pb(d,p)209Pb", kPb208, kH2, kH1, kPb209, 20}, {"28Si(p,t)26Si", kSi28, kH1, kH3, kSi26, 35},
      {"12C(a,a)12C", kC12, kHe4, kHe4, kC12, 100},      {"12C(p,g)13N", kC12, kH1, 0.0, kN13, 10},
      {"12C(g,n)11C", kC12, 0.0, kN, kC11, 30},
  };
  for (const Single& s : cases) {
    SCOPED_TRACE(s.name);
    const TwoBody ahead = solve({s.m1, s.m2, s.m3, s.m4, s.t, 0});
    ASSERT_EQ(Outcome::kSolutions, ahead.outcome);
    ASSERT_EQ(1, ahead.count);
    EXPECT_EQ(0.0, ahead.solutions[0].thcm);

    const TwoBody back = solve({s.m1, s.m2, s.m3, s.m4, s.t, kPi});
    ASSERT_EQ(Outcome::kSolutions, back.outcome);
    ASSERT_EQ(1, back.count);
    EXPECT_DOUBLE_EQ(kPi, back.solutions[0].thcm);
    EXPECT_GT(lab_energy(ahead.solutions[0]), lab_energy(back.solutions[0]));

    // Past 90 degrees in the lab the ejectile went backward in the CM too,
    // since the CM moves forward.
    for (double deg : {95.0, 120.0, 170.0}) {
      const TwoBody r = solve({s.m1, s.m2, s.m3, s.m4, s.t, rad(deg)});
      ASSERT_EQ(1, r.count) << deg;
      EXPECT_GT(r.solutions[0].thcm, kPi / 2) << deg;
    }
  }
}

TEST(TwoBodyBranches, DoubleValuedStraightAheadGivesBothPoles) {
  struct Double {
    const char* name;
    double m1, m2, m3, m4, t;
  };
  const Double cases[] = {
      {"1H(12C,12C)", kH1, kC12, kC12, kH1, 120},
      {"2H(16O,p)17O*", kH2, kO16, kH1, kO17 + 7.7636, 80},
      {"1H(n,d)g", kH1, kN, kH2, 0.0, 10},
  };
  for (const Double& d : cases) {
    SCOPED_TRACE(d.name);
    const TwoBody r = solve({d.m1, d.m2, d.m3, d.m4, d.t, 0});
    ASSERT_EQ(Outcome::kSolutions, r.outcome);
    ASSERT_EQ(2, r.count);
    EXPECT_EQ(0.0, r.solutions[0].thcm);
    EXPECT_DOUBLE_EQ(kPi, r.solutions[1].thcm);
    EXPECT_GT(lab_energy(r.solutions[0]), lab_energy(r.solutions[1]));
    // Every angle past 90 degrees is outside the cone.
    for (double deg : {90.5, 120.0, 180.0}) {
      const TwoBody b = solve({d.m1, d.m2, d.m3, d.m4, d.t, rad(deg)});
      EXPECT_EQ(Outcome::kOutOfReach, b.outcome) << deg;
      EXPECT_EQ(r.thmax, b.thmax) << deg;
    }
  }
}

// ---------------------------------------------------------------------------
// Recoil of the target nucleus in elastic scattering (ejectile = target,
// residual = projectile): the ejectile's CM speed equals the CM speed, so
// the branch value is zero. Masses of exactly 4 u and 16 u keep every sum
// and product of it exact. The second branch would be the target left at
// rest; the first is the recoil, T3 = 2 m1 p^2 cos^2 / (Etot^2 - p^2 cos^2).
TEST(TwoBodyRecoil, ExactlyZeroBranchValueGivesOnePointUpToNinetyDegrees) {
  const double m1 = 4 * kTableU, m2 = 16 * kTableU, t = 64;
  const double p_sq = t * (t + 2 * m2), etot = m1 + m2 + t;
  for (double theta : {0.0, rad(10), rad(30), rad(60), rad(89), kPi / 2}) {
    SCOPED_TRACE(theta);
    const TwoBody r = solve({m1, m2, m1, m2, t, theta});
    ASSERT_EQ(Outcome::kSolutions, r.outcome);
    ASSERT_EQ(1, r.count);
    EXPECT_EQ(kPi / 2, r.thmax);
    const double c2 = std::cos(theta) * std::cos(theta);
    const double want = 2 * m1 * p_sq * c2 / (etot * etot - p_sq * c2);
    const double got = lab_energy(r.solutions[0]);
    if (theta < rad(89.5)) {
      EXPECT_LT(rel(got, want), 1e-9) << got << " vs " << want;
    } else {
      EXPECT_NEAR(0.0, got, 1e-9);
    }
  }
  const TwoBody past = solve({m1, m2, m1, m2, t, rad(100)});
  EXPECT_EQ(Outcome::kOutOfReach, past.outcome);
  EXPECT_EQ(kPi / 2, past.thmax);
}

// With table masses the branch value is zero only up to rounding, and its
// computed sign picks one point or two; either way the first point is the
// recoil and a second one is the target left (nearly) at rest.
TEST(TwoBodyRecoil, TableMassesGiveTheRecoilFirst) {
  struct Recoil {
    const char* name;
    double m1, m2, t;
  };
  const Recoil cases[] = {
      {"4He(16O,a)", kHe4, kO16, 64},
      {"1H(12C,p)", kH1, kC12, 120},
  };
  for (const Recoil& rc : cases) {
    const double p_sq = rc.t * (rc.t + 2 * rc.m2), etot = rc.m1 + rc.m2 + rc.t;
    for (double deg : {0.0, 20.0, 45.0, 70.0}) {
      SCOPED_TRACE(std::string(rc.name) + " " + std::to_string(deg));
      const TwoBody r = solve({rc.m1, rc.m2, rc.m1, rc.m2, rc.t, rad(deg)});
      ASSERT_EQ(Outcome::kSolutions, r.outcome);
      ASSERT_GE(r.count, 1);
      const double c2 = std::cos(rad(deg)) * std::cos(rad(deg));
      const double want = 2 * rc.m1 * p_sq * c2 / (etot * etot - p_sq * c2);
      EXPECT_LT(rel(lab_energy(r.solutions[0]), want), 1e-9);
      if (r.count == 2) {
        EXPECT_NEAR(0.0, lab_energy(r.solutions[1]), 1e-6);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The energy test.

// Lab threshold from s = (m3 + m4)^2: T = ((m3+m4)^2 - (m1+m2)^2) / (2 m1).
TEST(TwoBodyThreshold, ForbiddenBelowOpenAbove) {
  struct Endo {
    const char* name;
    double m1, m2, m3, m4;
  };
  const Endo cases[] = {
      {"28Si(p,t)26Si", kSi28, kH1, kH3, kSi26},
      {"28Si(p,t)26Si*10.827", kSi28, kH1, kH3, kSi26 + 10.827},
      {"12C(a,a')12C*4.439", kC12, kHe4, kHe4, kC12 + 4.439},
      {"12C(g,n)11C", kC12, 0.0, kN, kC11},
  };
  for (const Endo& e : cases) {
    SCOPED_TRACE(e.name);
    const double out = e.m3 + e.m4, in = e.m1 + e.m2;
    const double threshold = (out - in) * (out + in) / (2 * e.m1);
    for (double theta : {0.0, rad(30), rad(150)}) {
      const TwoBody below = solve({e.m1, e.m2, e.m3, e.m4, threshold * (1 - 1e-7), theta});
      EXPECT_EQ(Outcome::kForbidden, below.outcome);
      EXPECT_EQ(0, below.count);
      const TwoBody far_below = solve({e.m1, e.m2, e.m3, e.m4, threshold / 2, theta});
      EXPECT_EQ(Outcome::kForbidden, far_below.outcome);
    }
    // Just above, the pair is born nearly at rest in the CM: it moves with
    // the CM, in a narrow cone, seen twice straight ahead.
    const double t = threshold * (1 + 1e-5);
    const TwoBody above = solve({e.m1, e.m2, e.m3, e.m4, t, 0});
    ASSERT_EQ(Outcome::kSolutions, above.outcome);
    EXPECT_EQ(2, above.count);
    const double want = cone(frame(e.m1, e.m2, e.m3, e.m4, t));
    EXPECT_LT(want, kPi / 4);
    // So close to threshold the CM energy above it keeps fewer digits.
    EXPECT_LT(rel(above.thmax, want), 1e-6) << above.thmax << " vs " << want;
  }
}

// The threshold the below-threshold note names: at that beam energy the
// invariant mass of the beam and target, s = m1^2 + m2^2 + 2 m1 (m2 + T),
// is the mass of the final pair, and the channel opens there.
TEST(TwoBodyThreshold, ThresholdEnergyIsWhereTheInvariantMassReachesTheFinalPair) {
  struct Endo {
    const char* name;
    double m1, m2, m3, m4;
  };
  const Endo cases[] = {
      {"28Si(p,t)26Si", kSi28, kH1, kH3, kSi26},
      {"28Si(p,t)26Si*10.827", kSi28, kH1, kH3, kSi26 + 10.827},
      {"12C(a,a')12C*4.439", kC12, kHe4, kHe4, kC12 + 4.439},
      {"12C(g,n)11C", kC12, 0.0, kN, kC11},
  };
  for (const Endo& e : cases) {
    SCOPED_TRACE(e.name);
    const FourMasses m{e.m1, e.m2, e.m3, e.m4};
    const double t = threshold_energy(m);
    ASSERT_GT(t, 0);
    const double s = e.m1 * e.m1 + e.m2 * e.m2 + 2 * e.m1 * (e.m2 + t);
    EXPECT_LT(rel(std::sqrt(s), e.m3 + e.m4), 1e-14);
    EXPECT_EQ(Outcome::kForbidden, open_channel(m, t * (1 - 1e-7)).outcome);
    EXPECT_EQ(Outcome::kSolutions, open_channel(m, t * (1 + 1e-7)).outcome);
  }
  // 28Si(p,t) with the table masses (worked out in exact fractions).
  EXPECT_NEAR(22.8149538, threshold_energy({kSi28, kH1, kH3, kSi26}), 1e-6);
  // An exothermic channel is open at rest; without a target mass a heavier
  // final state never opens.
  EXPECT_LT(threshold_energy({kO16, kH2, kH1, kO17}), 0);
  EXPECT_EQ(std::numeric_limits<double>::infinity(), threshold_energy({0.0, kH1, kH1, 1.0}));
}

// Elastic scattering with the beam at rest: W = m1 + m2 = m3 + m4 exactly.
TEST(TwoBodyThreshold, ExactlyAtThresholdIsNothing) {
  for (double theta : {0.0, rad(10), rad(170)}) {
    const TwoBody r = solve({kC12, kHe4, kHe4, kC12, 0.0, theta});
    EXPECT_EQ(Outcome::kNone, r.outcome);
    EXPECT_EQ(0, r.count);
  }
}

TEST(TwoBodyThreshold, NotANumberIsNothing) {
  const Combination good{kSi28, kH1, kH3, kSi26, 35, rad(10)};
  struct Bad {
    const char* what;
    Combination c;
  };
  const Bad cases[] = {
      {"target mass", {kNaN, good.m2, good.m3, good.m4, good.t, good.theta}},
      {"projectile mass", {good.m1, kNaN, good.m3, good.m4, good.t, good.theta}},
      {"ejectile mass", {good.m1, good.m2, kNaN, good.m4, good.t, good.theta}},
      {"residual mass", {good.m1, good.m2, good.m3, kNaN, good.t, good.theta}},
      {"beam energy", {good.m1, good.m2, good.m3, good.m4, kNaN, good.theta}},
      // A negative kinetic energy makes the beam speed the root of a
      // negative number.
      {"negative beam energy", {good.m1, good.m2, good.m3, good.m4, -5, good.theta}},
  };
  for (const Bad& b : cases) {
    const TwoBody r = solve(b.c);
    EXPECT_EQ(Outcome::kNone, r.outcome) << b.what;
    EXPECT_EQ(0, r.count) << b.what;
  }
}

// An angle that is not a number (or infinite) has no lab direction: nothing
// to do, in either kind of kinematics. Without a test of its own such an
// angle slips through as one solution (single-valued) or two (double-valued,
// where the strict reach test is false for a not-a-number), each with a CM
// angle that is not a number.
TEST(TwoBodyThreshold, AngleNotANumberIsNothing) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Combination cases[] = {
      {kSi28, kH1, kH3, kSi26, 35, kNaN},  // single-valued
      {kH1, kC12, kC12, kH1, 120, kNaN},   // double-valued
      {kSi28, kH1, kH3, kSi26, 35, kInf},
      {kH1, kC12, kC12, kH1, 120, -kInf},
  };
  for (const Combination& c : cases) {
    const TwoBody r = solve(c);
    EXPECT_EQ(Outcome::kNone, r.outcome) << c.m2;
    EXPECT_EQ(0, r.count) << c.m2;
  }
}

// ---------------------------------------------------------------------------
// The lab energy of one solution.

// With the CM at rest the lab is the CM: T3 = E3* - m3 at any angle.
TEST(LabEnergy, CentreOfMassAtRest) {
  CmSolution c;
  c.e3cm = 940.25;
  c.m3 = 938.25;
  c.b3cm = 0.065;
  c.gcm = 1;
  c.bcm = 0;
  for (double thcm : {0.0, 1.0, kPi / 2, kPi}) {
    c.thcm = thcm;
    EXPECT_EQ(2.0, lab_energy(c)) << thcm;
  }
}

}  // namespace
}  // namespace ferund
