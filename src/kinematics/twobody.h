#pragma once
// Relativistic two-body kinematics 1 + 2 -> 3 + 4 for one combination of
// masses, beam energy and laboratory angle: target 1 at rest, projectile 2,
// ejectile 3 (the particle whose laboratory energy is plotted), residual 4.
//
// A combination is solved in two steps: what the masses and the beam energy
// allow at any angle (the CM frame, the energy test, the cone of a
// double-valued reaction), then the one angle. A sweep over many angles
// takes the first step once per level.
#include <array>

namespace ferund {

// Masses in MeV, excitation included: target 1 (at rest), projectile 2,
// ejectile 3, residual 4.
struct FourMasses {
  double m1 = 0, m2 = 0, m3 = 0, m4 = 0;
};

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
  kSolutions,   // one or two CM angles, in `solutions`
  kOutOfReach,  // double-valued and theta > thmax
};

// What one set of masses and one beam energy allow, whatever the angle.
struct Channel {
  Outcome outcome = Outcome::kNone;  // kForbidden, kNone, or kSolutions: the final state is open
  // Of an open channel:
  CmSolution pair;         // the outgoing pair in the CM frame, every field but thcm
  double etot = 0;         // total laboratory energy, MeV
  double gam3 = 0;         // the ejectile's Lorentz factor in the CM frame
  double d = 0;            // the branch value D = 2 W m3 (gam3 - gcm)
  bool massless3 = false;  // a photon ejectile: always single-valued
  // Every angle reached once (D > 0, or a photon ejectile), or angles
  // limited to a cone and reached twice (D <= 0); neither when D is not a
  // number.
  bool single_valued = false;
  bool double_valued = false;
  double thmax = 0;  // the cone's edge, rad (double-valued only)
};

Channel open_channel(const FourMasses& m, double t);

// The outcome at laboratory angle theta, without the solutions: the cone
// test alone.
Outcome outcome_at(const Channel& channel, double theta);

struct TwoBody {
  Outcome outcome = Outcome::kNone;
  int count = 0;                        // solutions, forward first
  std::array<CmSolution, 2> solutions;  // every field set for each solution
  double thmax = 0;                     // largest reachable angle, rad (double-valued only)
};

TwoBody solve_at(const Channel& channel, double theta);
TwoBody solve(const Combination& c);

// The ejectile's laboratory kinetic energy for one solution.
double lab_energy(const CmSolution& c);

// The beam kinetic energy at which the final state opens, from the
// invariant mass: s = (m1 + m2)^2 + 2 m1 T = (m3 + m4)^2, so
// T = ((m3 + m4)^2 - (m1 + m2)^2) / (2 m1). Negative for an open channel at
// rest; infinite without a target mass.
double threshold_energy(const FourMasses& m);

}  // namespace ferund
