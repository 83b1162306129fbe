/*
 * Solves the two-body kinematics angle by angle, sorts the energies into a higher and a lower
 * branch, then solves once more at the cone's edge for the energy there.
 */
#include "kinematics/curve.h"

#include <cmath>
#include <utility>

namespace ferund {

LevelCurve level_curve(Combination combination, const std::vector<double>& angles) {
  LevelCurve curve;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    combination.theta = angles[i];
    const TwoBody r = solve(combination);
    if (r.outcome == Outcome::kForbidden) {
      curve.forbidden = true;
      return curve;
    }
    // Taken before the outcome test, so that an angle without solutions can still supply the
    // cone's edge.
    if (r.thmax > 0 && !curve.largest_angle) curve.largest_angle = r.thmax;
    if (r.outcome != Outcome::kSolutions) continue;
    double first = lab_energy(r.solutions[0]);
    double second = r.count == 2 ? lab_energy(r.solutions[1]) : first;
    if (second > first) std::swap(first, second);
    // Skipped angles leave the branches shorter than the list, so each sample carries its angle's
    // index.
    if (std::isfinite(first)) curve.higher.push_back({i, first});
    if (r.count == 2 && std::isfinite(second)) curve.lower.push_back({i, second});
  }
  if (curve.largest_angle) {
    // At the edge of the cone the two solutions meet (solve clamps the
    // rounding there): one energy.
    combination.theta = *curve.largest_angle;
    const TwoBody edge = solve(combination);
    if (edge.outcome == Outcome::kSolutions && edge.count >= 1)
      curve.largest_angle_energy = lab_energy(edge.solutions[0]);
    else
      curve.largest_angle.reset();
  }
  return curve;
}

}  // namespace ferund
