#pragma once
// Relativistic two-body kinematics 1 + 2 -> 3 + 4 for one combination of
// masses, beam energy and laboratory angle: target 1 at rest, projectile 2,
// ejectile 3 (the particle whose laboratory energy is plotted), residual 4.
#include <array>

#include "base/units.h"

namespace ferund {

// The CM-frame quantities of one kinematic solution: what the ejectile's
// laboratory energy is computed from.
struct CmSolution {
  double thcm = 0;  // CM angle of the ejectile, rad
  double g3 = 0;    // bcm / b3cm
  double e3cm = 0;  // total CM energy of the ejectile, MeV
  double b3cm = 0;  // CM speed of the ejectile, v/c
  double m3 = 0;    // ejectile mass with excitation, MeV
  double gcm = 0;   // Lorentz factor of the CM frame
  double bcm = 0;   // speed of the CM frame, v/c
};

struct Combination {
  double m1, m2, m3, m4;  // MeV, excitation included
  double t;               // beam kinetic energy, MeV
  double theta;           // laboratory angle, rad
};

enum class Outcome {
  kForbidden,   // m3 + m4 > W: the residual level cannot be reached
  kNone,        // at threshold, or not a number: nothing to do
  kSolutions,   // zero to two CM angles, in `solutions`
  kOutOfReach,  // double-valued and theta > thmax
};

struct TwoBody {
  Outcome outcome = Outcome::kNone;
  int count = 0;                        // solutions, forward first
  std::array<CmSolution, 2> solutions;  // every field set for each solution
  double thmax = 0;                     // largest reachable angle, rad (double-valued only)
};

TwoBody solve(const Combination& c);

// The ejectile's laboratory kinetic energy for one solution.
double lab_energy(const CmSolution& c);

}  // namespace ferund
