#pragma once
// The kinematic curve of one combination of masses and beam energy: the
// ejectile's laboratory energy at each laboratory angle of a list, both
// solutions where the kinematics is double-valued, and the largest angle
// with the energy there. Each point is what `solve` and `lab_energy` give at
// that angle, as for a stick of the sweep.
#include <cstddef>
#include <optional>
#include <vector>

#include "kinematics/twobody.h"

namespace ferund {

struct CurveSample {
  std::size_t angle_index = 0;  // into the angle list
  double energy = 0;            // the ejectile's laboratory kinetic energy, MeV
};

struct LevelCurve {
  std::vector<CurveSample> higher;      // the higher-energy solution at each angle reached, in list order
  std::vector<CurveSample> lower;       // the lower-energy solution where an angle is reached twice
  std::optional<double> largest_angle;  // rad, for a double-valued combination
  double largest_angle_energy = 0;      // MeV, the energy at the largest angle
  bool forbidden = false;               // the level cannot be reached at this beam energy
};

// `combination`'s angle is ignored; `angles` in rad.
LevelCurve level_curve(Combination combination, const std::vector<double>& angles);

}  // namespace ferund
