// What the table and the identification say of a stick, against a plain
// four-momentum calculation written here: the ejectile's lab momentum from
// energy conservation at a lab angle, the residual as what is left, the CM
// angle from a boost, and B rho from the SI constants.
#include "kinematics/observables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/capacity.h"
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
  in.room = kStickCapacity;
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

      const StickFacts f = stick_facts(r.ground, s, c.charge);
      EXPECT_EQ(s.rank, f.rank);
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
    }
  }
}

TEST(StickFacts, RankOfTheTwoSolutionsAndANeutralEjectile) {
  // Inverse elastic scattering inside the cone: two sticks per angle, the
  // faster ranked 1.
  const SweepResult twice = sweep_reaction(sweep_of(kProton, kC12, kC12, kProton, 120, {2}, {0}));
  ASSERT_EQ(2u, twice.sticks.size());
  EXPECT_GT(twice.sticks[0].energy, twice.sticks[1].energy);
  EXPECT_EQ(1, stick_facts(twice.ground, twice.sticks[0], 6).rank);
  EXPECT_EQ(2, stick_facts(twice.ground, twice.sticks[1], 6).rank);
  // A neutron has no rigidity; a charge state of 2 halves that of 1.
  const SweepResult n = sweep_reaction(sweep_of(kH2, kH2, kNeutron, kHe3, 10, {20}, {0}));
  ASSERT_EQ(1u, n.sticks.size());
  EXPECT_FALSE(stick_facts(n.ground, n.sticks[0], 0).rigidity.has_value());
  const auto one = stick_facts(n.ground, n.sticks[0], 1).rigidity,
             two = stick_facts(n.ground, n.sticks[0], -2).rigidity;
  ASSERT_TRUE(one && two);
  EXPECT_DOUBLE_EQ(*one / 2, *two);
}

// ---------------------------------------------------------------------------
// Peak identification.

// Each stick's energy read back gives its own level: the missing mass of
// beam + target - ejectile is the residual with its excitation.
TEST(MatchPeak, TheLevelAStickCameFrom) {
  const std::vector<double> levels = {0, 1.7973, 2.787, 3.7565};
  const SweepResult r = sweep_reaction(sweep_of(kSi28, kProton, kTriton, kSi26, 35, {15}, levels));
  ASSERT_EQ(4u, r.sticks.size());
  for (const Stick& s : r.sticks) {
    SCOPED_TRACE(s.residual_level);
    const PeakMatch m = match_peak(r.ground, levels, 35, rad(15), s.energy);
    // Independently: the invariant mass of what the triton leaves.
    const Kinematics k{r.ground.m1, r.ground.m2, r.ground.m3, r.ground.m4, 35, rad(15)};
    const Vec e3 = k.ejectile(std::sqrt(s.energy * (s.energy + 2 * k.m3)));
    const double excitation = mass_of(minus(k.total(), e3)) - k.m4;
    ASSERT_TRUE(m.excitation.has_value());
    EXPECT_NEAR(excitation, *m.excitation, 1e-7);
    EXPECT_NEAR(s.residual_level, *m.excitation, 1e-6);
    ASSERT_TRUE(m.nearest_level.has_value());
    EXPECT_EQ(s.residual_level, *m.nearest_level);
    ASSERT_TRUE(m.difference_kev.has_value());
    EXPECT_NEAR((*m.excitation - s.residual_level) * 1000, *m.difference_kev, 1e-12);
  }
}

TEST(MatchPeak, NoLevelsOrNoRealMass) {
  const SweepResult r = sweep_reaction(sweep_of(kSi28, kProton, kTriton, kSi26, 35, {15}, {0}));
  ASSERT_EQ(1u, r.sticks.size());
  const PeakMatch without = match_peak(r.ground, {}, 35, rad(15), r.sticks[0].energy);
  EXPECT_TRUE(without.excitation.has_value());
  EXPECT_FALSE(without.nearest_level.has_value());
  EXPECT_FALSE(without.difference_kev.has_value());
  // A triton with more energy than beam and target hold (26 GeV) leaves no
  // real residual.
  const PeakMatch impossible = match_peak(r.ground, {0}, 35, rad(15), 30000);
  EXPECT_FALSE(impossible.excitation.has_value());
  EXPECT_FALSE(impossible.nearest_level.has_value());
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
