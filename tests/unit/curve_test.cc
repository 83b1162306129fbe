// The kinematic curve of one level against a plain four-momentum solution
// written here: at each angle the ejectile momentum from
//   p3 = [A P cos(th) +- E sqrt(A^2 - 4 m3^2 (E^2 - P^2 cos^2 th))] / (2 (E^2 - P^2 cos^2 th)),
// A = s + m3^2 - m4^2, E and P the total energy and momentum of the beam
// and target.
#include "kinematics/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/units.h"

namespace ferund {
namespace {

constexpr double kPi = 3.141592653589793;
// Atomic masses in MeV (AME2020): 2H, 12C.
constexpr double kH2 = 1876.1239, kC12 = 11177.9292;

std::vector<double> plain_energies(double m1, double m2, double m3, double m4, double t, double theta) {
  const double e = t + m2 + m1, p = std::sqrt(t * t + 2 * t * m2);
  const double s = e * e - p * p, a = s + m3 * m3 - m4 * m4, c = std::cos(theta);
  const double den = 2 * (e * e - p * p * c * c);
  const double disc = a * a - 4 * m3 * m3 * (e * e - p * p * c * c);
  std::vector<double> out;
  if (disc < 0) return out;
  for (double sign : {1.0, -1.0}) {
    const double p3 = (a * p * c + sign * e * std::sqrt(disc)) / den;
    if (p3 > 0) out.push_back(std::sqrt(p3 * p3 + m3 * m3) - m3);
  }
  return out;
}

std::vector<double> degrees(double from, double to, double step) {
  std::vector<double> out;
  for (double d = from; d <= to + 1e-9; d += step) out.push_back(d * kPi / 180);
  return out;
}

// 12C on a deuteron target, the deuteron seen: inelastic to 4.44 MeV, a
// cone of about 9 degrees reached twice.
TEST(LevelCurve, BothBranchesOfAConeEqualThePlainSolution) {
  const double m4 = kC12 + 4.43982;
  const std::vector<double> angles = degrees(0, 20, 0.5);
  const LevelCurve curve = level_curve({kH2, kC12, kH2, m4, 60, 0}, angles);
  ASSERT_TRUE(curve.largest_angle.has_value());
  ASSERT_FALSE(curve.higher.empty());
  ASSERT_EQ(curve.higher.size(), curve.lower.size());
  for (std::size_t k = 0; k < curve.higher.size(); ++k) {
    const double theta = angles[curve.higher[k].angle_index];
    const std::vector<double> plain = plain_energies(kH2, kC12, kH2, m4, 60, theta);
    ASSERT_EQ(plain.size(), 2u) << theta;
    EXPECT_NEAR(curve.higher[k].energy, plain[0], 1e-9 * plain[0]);
    EXPECT_NEAR(curve.lower[k].energy, plain[1], 1e-9 * plain[0]);
  }
  // Beyond the largest angle nothing, below it both solutions.
  const double edge = *curve.largest_angle;
  EXPECT_TRUE(plain_energies(kH2, kC12, kH2, m4, 60, edge + 1e-6).empty());
  EXPECT_EQ(plain_energies(kH2, kC12, kH2, m4, 60, edge - 1e-6).size(), 2u);
  EXPECT_LE(angles[curve.higher.back().angle_index], edge);
  // At the edge the two branches meet in one energy.
  const std::vector<double> near = plain_energies(kH2, kC12, kH2, m4, 60, edge - 1e-9);
  EXPECT_NEAR(curve.largest_angle_energy, (near[0] + near[1]) / 2, 1e-3);
}

TEST(LevelCurve, SingleValuedAndForbiddenLevels) {
  // 12C(d,d) at 20 MeV: every angle once.
  const std::vector<double> angles = degrees(0, 180, 10);
  const LevelCurve elastic = level_curve({kC12, kH2, kH2, kC12, 20, 0}, angles);
  EXPECT_FALSE(elastic.largest_angle.has_value());
  EXPECT_EQ(elastic.higher.size(), angles.size());
  EXPECT_TRUE(elastic.lower.empty());
  for (const CurveSample& s : elastic.higher)
    EXPECT_NEAR(s.energy, plain_energies(kC12, kH2, kH2, kC12, 20, angles[s.angle_index]).at(0), 1e-9 * 20);
  // A level 30 MeV up cannot be reached with 20 MeV.
  EXPECT_TRUE(level_curve({kC12, kH2, kH2, kC12 + 30, 20, 0}, angles).forbidden);
}

}  // namespace
}  // namespace ferund
