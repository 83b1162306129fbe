// What the table and the identification say of a stick, against a plain
// four-momentum calculation written here: the ejectile's lab momentum from
// energy conservation at a lab angle, the residual as what is left, the CM
// angle from a boost, and B rho from the SI constants.
#include "kinematics/observables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/capacity.h"
#include "base/units.h"
#include "kinematics/rigidity.h"
#include "kinematics/sweep.h"

namespace ferund {
namespace {

double rad(double degrees) { return degrees * kPi / 180; }

// Table masses in u: excess (MeV) / 931.5 + A.
Partner nuc(std::int32_t a, std::int32_t z, double excess) { return {a, z, excess / 931.5 + a}; }

const Partner kProton = nuc(1, 1, 7.2889711), kTriton = nuc(3, 1, 14.949811), kNeutron = nuc(1, 0, 8.0713181);
const Partner kHe3 = nuc(3, 2, 14.931219), kH2 = nuc(2, 1, 13.135723);
const Partner kC12 = nuc(12, 6, 0.0), kSi26 = nuc(26, 14, -7.141003), kSi28 = nuc(28, 14, -21.49280);

// Four-vectors (E, px, pz) in MeV, the beam along z.
struct Vec {
  double e, x, z;
};
Vec minus(Vec a, Vec b) { return {a.e - b.e, a.x - b.x, a.z - b.z}; }
double mass_of(Vec v) { return std::sqrt(v.e * v.e - v.x * v.x - v.z * v.z); }

struct Kinematics {
  double m1, m2, m3, m4;  // MeV, excitations included
  double t, theta;
  Vec total() const { return {m1 + m2 + t, 0, std::sqrt(t * (t + 2 * m2))}; }
  // The ejectile of lab momentum p at theta.
  Vec ejectile(double p) const { return {std::sqrt(p * p + m3 * m3), p * std::sin(theta), p * std::cos(theta)}; }
  // The lab momenta of the ejectile at theta, from E E3 - P cos(theta) p3 = A
  // with A = (E^2 - P^2 + m3^2 - m4^2) / 2: a quadratic in p3.
  std::vector<double> momenta() const {
    const Vec tot = total();
    const double c = std::cos(theta), pc = tot.z * c;
    const double a = (tot.e * tot.e - tot.z * tot.z + m3 * m3 - m4 * m4) / 2;
    const double k = tot.e * tot.e - pc * pc;
    const double disc = a * a - m3 * m3 * k;
    std::vector<double> out;
    if (disc < 0) return out;
    for (const double sign : {1.0, -1.0}) {
      const double p = (a * pc + sign * tot.e * std::sqrt(disc)) / k;
      if (p >= 0 && a + pc * p > 0) out.push_back(p);
    }
    return out;
  }
  // The CM angle's cosine of the ejectile with lab momentum p.
  double cos_cm(double p) const {
    const Vec tot = total(), e3 = ejectile(p);
    const double beta = tot.z / tot.e, gamma = 1 / std::sqrt(1 - beta * beta);
    const double z = gamma * (e3.z - beta * e3.e);
    return z / std::hypot(e3.x, z);
  }
};

SweepInput sweep_of(Partner target, Partner projectile, Partner ejectile, Partner residual, double t,
                    std::vector<double> degrees, std::vector<double> residual_levels,
                    std::vector<double> ejectile_levels = {0}) {
  SweepInput in;
  in.partners = {target, projectile, ejectile, residual};
  in.beam_energies = {t};
  for (double d : degrees) in.angles.push_back(rad(d));
  in.ejectile_levels = std::move(ejectile_levels);
  in.residual_levels = std::move(residual_levels);
  return in;
}

// ---------------------------------------------------------------------------
// The facts of a table row.

TEST(StickFacts, AgreeWithFourMomentumConservation) {
  struct Case {
    const char* name;
    SweepInput in;
    int charge;
  };
  const Case cases[] = {
      {"28Si(p,t)26Si, three levels", sweep_of(kSi28, kProton, kTriton, kSi26, 35, {5, 40, 120}, {0, 1.7973, 2.787}),
       1},
      {"1H(12C,12C) and 12C at 4.439 MeV, double-valued",
       sweep_of(kProton, kC12, kC12, kProton, 120, {1, 4}, {0}, {0, 4.439}), 6},
      {"12C(d,3He) at charge 1", sweep_of(kC12, kH2, kHe3, nuc(11, 5, 8.667707), 40, {10, 60}, {0, 2.1247}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SweepResult r = sweep_reaction(c.in);
    ASSERT_GE(r.sticks.size(), 4u);
    for (const Stick& s : r.sticks) {
      SCOPED_TRACE(std::to_string(s.energy) + " MeV at " + std::to_string(s.angle_index));
      const Kinematics k{r.ground.m1,   r.ground.m2, s.ejectile_level + r.ground.m3, s.residual_level + r.ground.m4,
                         s.beam_energy, s.angle};
      const std::vector<double> momenta = k.momenta();  // the faster first
      ASSERT_TRUE(s.rank == 1 || s.rank == 2);
      ASSERT_LE(static_cast<std::size_t>(s.rank), momenta.size());
      const double p3 = momenta[static_cast<std::size_t>(s.rank - 1)];
      const Vec e3 = k.ejectile(p3);
      EXPECT_NEAR(e3.e - k.m3, s.energy, 1e-9 * s.energy);

      struct {
        StickPhysics physics;
        std::optional<double> rigidity;
      } f{stick_physics(r.ground, s), ion_rigidity(s.energy, k.m3, c.charge)};
      EXPECT_NEAR(k.m1 + k.m2 - k.m3 - k.m4, f.physics.q_value, 1e-9);
      const Vec e4 = minus(k.total(), e3);
      EXPECT_NEAR(k.m4, mass_of(e4), 1e-6);  // what is left is the residual
      EXPECT_NEAR(e4.e - k.m4, f.physics.recoil_energy, 1e-7);
      EXPECT_NEAR(std::atan2(-e4.x, e4.z), f.physics.recoil_angle, 1e-9);
      EXPECT_NEAR(p3, f.physics.momentum, 1e-9 * p3);
      // B rho = p / (q e), p in SI from MeV/c.
      const double p_si = p3 * 1e6 * 1.602176634e-19 / 299792458.0;
      ASSERT_TRUE(f.rigidity.has_value());
      EXPECT_NEAR(p_si / (c.charge * 1.602176634e-19), *f.rigidity, 1e-12);
      // d cos(theta_cm) / d cos(theta_lab) along the same branch.
      const double h = 1e-6;
      Kinematics ahead = k, behind = k;
      ahead.theta += h;
      behind.theta -= h;
      const auto pa = ahead.momenta(), pb = behind.momenta();
      ASSERT_EQ(momenta.size(), pa.size());
      ASSERT_EQ(momenta.size(), pb.size());
      const std::size_t branch = static_cast<std::size_t>(s.rank - 1);
      const double numeric =
          (ahead.cos_cm(pa[branch]) - behind.cos_cm(pb[branch])) / (std::cos(ahead.theta) - std::cos(behind.theta));
      EXPECT_NEAR(std::abs(numeric), f.physics.jacobian, 1e-5 * std::abs(numeric));
      // dT3/dtheta along the same branch.
      const auto t3_at = [&](const Kinematics& kk, double p) { return std::sqrt(p * p + kk.m3 * kk.m3) - kk.m3; };
      const double slope = (t3_at(ahead, pa[branch]) - t3_at(behind, pb[branch])) / (2 * h);
      EXPECT_NEAR(slope, f.physics.energy_slope, 1e-5 * (1 + std::abs(slope)));
    }
  }
}

TEST(StickFacts, RankOfTheTwoSolutions) {
  // Inverse elastic scattering inside the cone: two sticks per angle, the
  // faster ranked 1.
  const SweepResult twice = sweep_reaction(sweep_of(kProton, kC12, kC12, kProton, 120, {2}, {0}));
  ASSERT_EQ(2u, twice.sticks.size());
  EXPECT_GT(twice.sticks[0].energy, twice.sticks[1].energy);
  EXPECT_EQ(1, twice.sticks[0].rank);
  EXPECT_EQ(2, twice.sticks[1].rank);
}

// ---------------------------------------------------------------------------
// What a combination allows, whatever the angle.

// The masses of a reaction in MeV, as the sweep has them.
FourMasses mev(Partner t, Partner p, Partner e, Partner r, double ejectile_level = 0, double residual_level = 0) {
  const double u = 931.50201416015625;
  return {t.mass_u * u, p.mass_u * u, e.mass_u * u + ejectile_level, r.mass_u * u + residual_level};
}

Kinematics at(const FourMasses& m, double t, double theta) { return {m.m1, m.m2, m.m3, m.m4, t, theta}; }

// Found by bisection on the four-momentum solution alone: the lowest beam
// energy at which the ejectile has a momentum at 0 degrees, and the largest
// angle at which it has one.
double threshold_by_search(const FourMasses& m) {
  double lo = 0, hi = 1000;
  for (int n = 0; n < 200; ++n) {
    const double mid = (lo + hi) / 2;
    (at(m, mid, 0).momenta().empty() ? lo : hi) = mid;
  }
  return hi;
}
double largest_angle_by_search(const FourMasses& m, double t) {
  double lo = 0, hi = kPi;
  for (int n = 0; n < 200; ++n) {
    const double mid = (lo + hi) / 2;
    (at(m, t, mid).momenta().empty() ? hi : lo) = mid;
  }
  return lo;
}

const Partner kH1 = kProton, kHe4 = nuc(4, 2, 2.4249159), kO16 = nuc(16, 8, -4.7370014), kN13 = nuc(13, 7, 5.345481);

TEST(Reach, ThresholdConeAndReachAgreeWithTheFourMomentumSolution) {
  struct Case {
    const char* name;
    FourMasses m;
    double t;
    bool reachable, cone;
  } cases[] = {
      {"28Si(p,t) at 35 MeV: every angle", mev(kSi28, kProton, kTriton, kSi26), 35, true, false},
      {"28Si(p,t) at 5 MeV: below threshold", mev(kSi28, kProton, kTriton, kSi26), 5, false, false},
      {"28Si(p,t) to 6 MeV in 26Si at 25 MeV: below its threshold", mev(kSi28, kProton, kTriton, kSi26, 0, 6), 25,
       false, false},
      {"1H(16O,a)13N at 160 MeV: a cone", mev(kH1, kO16, kHe4, kN13), 160, true, true},
      {"1H(12C,12C) at 120 MeV: a cone, Q = 0", mev(kH1, kC12, kC12, kH1), 120, true, true},
      {"1H(12C,12C) to 4.439 MeV at 120 MeV: a narrower cone", mev(kH1, kC12, kC12, kH1, 4.439), 120, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reach r = reach_of(c.m, c.t);
    EXPECT_NEAR(c.m.m1 + c.m.m2 - c.m.m3 - c.m.m4, r.q_value, 1e-9);
    if (r.q_value > 0)
      EXPECT_EQ(0.0, r.threshold);
    else
      EXPECT_NEAR(threshold_by_search(c.m), r.threshold, 1e-7 * (1 + r.threshold));
    EXPECT_EQ(c.reachable, r.reachable);
    EXPECT_EQ(c.reachable, !at(c.m, c.t, 0).momenta().empty());
    ASSERT_EQ(c.cone, r.largest_angle.has_value());
    if (c.cone) {
      EXPECT_NEAR(largest_angle_by_search(c.m, c.t), *r.largest_angle, 1e-6);
      // Inside the cone the kinematics is double-valued.
      EXPECT_EQ(2u, at(c.m, c.t, *r.largest_angle * 0.9).momenta().size());
    } else if (c.reachable) {
      EXPECT_FALSE(at(c.m, c.t, kPi).momenta().empty());  // every angle up to 180 degrees
    }
  }
  // The recoiling target's cone ends at 90 degrees.
  const Reach recoil = reach_of(mev(kH1, kC12, kH1, kC12), 35);
  ASSERT_TRUE(recoil.largest_angle.has_value());
  EXPECT_NEAR(kPi / 2, *recoil.largest_angle, 1e-12);
  EXPECT_EQ(0.0, recoil.threshold);
}

// ---------------------------------------------------------------------------
// Peak identification.

// The triton energy at 15 degrees that a 26Si excitation ex gives, from the
// four-momentum solution.
double triton_energy(double ex) {
  const FourMasses m = mev(kSi28, kProton, kTriton, kSi26, 0, ex);
  const auto p = at(m, 35, rad(15)).momenta();
  EXPECT_EQ(1u, p.size());
  return std::sqrt(p[0] * p[0] + m.m3 * m.m3) - m.m3;
}

// Each stick's energy read back gives its own level: the missing mass of
// beam + target - ejectile is the residual with its excitation.
TEST(IdentifyPeak, TheLevelAStickCameFrom) {
  const std::vector<double> levels = {0, 1.7973, 2.787, 3.7565};
  const SortedLevels index(levels);
  const SweepResult r = sweep_reaction(sweep_of(kSi28, kProton, kTriton, kSi26, 35, {15}, levels));
  ASSERT_EQ(4u, r.sticks.size());
  for (const Stick& s : r.sticks) {
    SCOPED_TRACE(s.residual_level);
    const auto c = identify_peak(r.ground, index, 35, rad(15), s.energy, 100);
    // Independently: the invariant mass of what the triton leaves.
    const Kinematics k{r.ground.m1, r.ground.m2, r.ground.m3, r.ground.m4, 35, rad(15)};
    const Vec e3 = k.ejectile(std::sqrt(s.energy * (s.energy + 2 * k.m3)));
    const double excitation = mass_of(minus(k.total(), e3)) - k.m4;
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(excitation, c->excitation, 1e-7);
    EXPECT_NEAR(s.residual_level, c->excitation, 1e-6);
    ASSERT_TRUE(c->nearest_level.has_value());
    EXPECT_EQ(s.residual_level, *c->nearest_level);
    ASSERT_TRUE(c->difference_kev.has_value());
    EXPECT_NEAR((c->excitation - s.residual_level) * 1000, *c->difference_kev, 1e-12);
    EXPECT_TRUE(c->within_tolerance);
  }
}

// An excited ejectile takes its excitation from the residual: a triton in
// a 1 MeV state (a fictitious one) at the energy of the 26Si ground state
// means 1 MeV less in 26Si.
TEST(IdentifyPeak, AnExcitedEjectileLeavesLessToTheResidual) {
  const double t3 = triton_energy(2.787);
  const FourMasses excited = mev(kSi28, kProton, kTriton, kSi26, 1.0);
  const auto c = identify_peak(excited, SortedLevels({0, 1.7973}), 35, rad(15), t3, 100);
  ASSERT_TRUE(c.has_value());
  // The residual's mass that the excited triton leaves, from the
  // four-vectors.
  const Kinematics k = at(excited, 35, rad(15));
  const double p3 = std::sqrt(t3 * (t3 + 2 * excited.m3));
  EXPECT_NEAR(mass_of(minus(k.total(), k.ejectile(p3))) - excited.m4, c->excitation, 1e-7);
  EXPECT_NEAR(1.787, c->excitation, 1e-3);
  EXPECT_EQ(1.7973f, static_cast<float>(*c->nearest_level));
}

TEST(IdentifyPeak, ToleranceBelowZeroAndBeyondTheLastLevel) {
  const FourMasses m = mev(kSi28, kProton, kTriton, kSi26);
  const SortedLevels levels({0, 1.7973, 2.787});
  struct Case {
    double ex;  // MeV
    bool kept, nearest, within;
  } cases[] = {
      {-0.05, true, true, true},     // within the tolerance below the ground state
      {-0.15, false, false, false},  // more than the tolerance below: no reading of this reaction
      {1.0, true, true, false},      // between levels, far from both
      {1.85, true, true, true},     {2.85, true, true, true},  // just above the last level
      {2.95, true, false, false},                              // more than the tolerance above it: no nearest level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ex);
    const auto got = identify_peak(m, levels, 35, rad(15), triton_energy(c.ex), 100);
    ASSERT_EQ(c.kept, got.has_value());
    if (!got) continue;
    EXPECT_NEAR(c.ex, got->excitation, 1e-7);
    EXPECT_EQ(c.nearest, got->nearest_level.has_value());
    EXPECT_EQ(c.nearest, got->difference_kev.has_value());
    EXPECT_EQ(c.within, got->within_tolerance);
  }
  // A tolerance of 0 keeps only what lies on a level or above the ground state.
  EXPECT_FALSE(identify_peak(m, levels, 35, rad(15), triton_energy(-0.001), 0).has_value());
  // Without levels a reading has no nearest level and is within nothing.
  const auto bare = identify_peak(m, SortedLevels(), 35, rad(15), triton_energy(1), 100);
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->nearest_level.has_value());
  EXPECT_FALSE(bare->within_tolerance);
  // A triton with more energy than beam and target hold (26 GeV) leaves no
  // real residual.
  EXPECT_FALSE(identify_peak(m, levels, 35, rad(15), 30000, 100).has_value());
}

// The sorted index answers as the plain search over the list does, ties
// (equally near levels, repeated and signed zeros) included.
TEST(SortedLevels, SameAnswersAsTheListSearch) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> count(0, 12), grid(-4, 40);
  for (int list = 0; list < 300; ++list) {
    std::vector<double> levels;
    const int n = count(random);
    for (int i = 0; i < n; ++i) levels.push_back(grid(random) * 0.25);
    if (list % 7 == 0) levels.push_back(-0.0);
    const SortedLevels index(levels);
    EXPECT_EQ(levels.empty(), index.empty());
    for (int step = -30; step <= 170; ++step) {
      const double x = step * 0.0625;  // halfway points between levels among them
      const auto want = nearest_level(levels, x), got = index.nearest(x);
      ASSERT_EQ(want.has_value(), got.has_value());
      if (want) {
        ASSERT_EQ(*want, *got) << "list " << list << " at " << x;
        ASSERT_EQ(std::signbit(*want), std::signbit(*got)) << "list " << list << " at " << x;
      }
    }
    if (!levels.empty()) {
      EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), *index.highest());
    }
  }
}

TEST(NearestLevel, FirstOfEquallyNearOnes) {
  const std::vector<double> levels = {0, 1.0, 3.0, 2.0};
  EXPECT_EQ(1.0, nearest_level(levels, 1.4));
  EXPECT_EQ(2.0, nearest_level(levels, 2.2));
  EXPECT_EQ(3.0, nearest_level(levels, 2.5));  // 3.0 and 2.0 equally near: 3.0 is listed first
  EXPECT_EQ(0.0, nearest_level(levels, -7));
  EXPECT_FALSE(nearest_level({}, 1).has_value());
}

}  // namespace
}  // namespace ferund
