#pragma once
// The kinematic curves of a run (--curves): for every reaction the lowest
// residual levels, the ejectile in its ground state, over the angles given
// (or 0 to 180 degrees in half degrees) at the run's first beam energy.
#include <cstddef>
#include <string>
#include <vector>

#include "input/values.h"
#include "render/curves.h"
#include "frontend/session.h"

namespace ferund {

// The angles of a curve file when -a gives none: 0:180:0.5.
std::vector<TypedAngle> default_curve_angles();

// The most points a curve file holds: the file and its page are held in
// memory while they are made (some 30 bytes a point of SVG or Grace text).
inline constexpr std::size_t kCurvePointCapacity = 500000;

// The curves of the swept reactions: `levels` lowest residual levels each
// (as loaded, the ground state among them when listed), one point per
// angle reached, the lower solution of a double-valued level back from its
// largest angle after the higher one. Energies in MeV. Curves that would
// take the file past `capacity` points are left out and counted.
struct RunCurves {
  CurvePlot plot;
  std::size_t points = 0;
  std::size_t left_out = 0;  // curves without room
};
RunCurves run_curves(const std::vector<SweptReaction>& reactions, double beam_energy,
                     const std::vector<TypedAngle>& angles, int levels, std::size_t capacity = kCurvePointCapacity);

}  // namespace ferund
