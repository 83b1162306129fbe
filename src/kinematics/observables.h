#pragma once
// What an experimenter wants to know about one stick besides its energy,
// from energy and momentum conservation with the masses of the sweep
// (excitations included): the Q-value, the residual's recoil, the solid-angle
// Jacobian and the ejectile's magnetic rigidity; and the inverse question,
// which residual excitation a measured ejectile energy means.
#include <optional>
#include <vector>

#include "kinematics/sweep.h"
#include "kinematics/twobody.h"

namespace ferund {

struct StickPhysics {
  double q_value = 0;        // m1 + m2 - m3 - m4, MeV
  double recoil_energy = 0;  // the residual's laboratory kinetic energy, MeV
  double recoil_angle = 0;   // its laboratory angle, rad, on the other side of the beam
  double jacobian = 0;       // dOmega_cm / dOmega_lab of the ejectile
  double momentum = 0;       // the ejectile's laboratory momentum, MeV/c
};

// The ejectile with laboratory kinetic energy t3 at laboratory angle theta,
// the beam with kinetic energy t.
StickPhysics stick_physics(const FourMasses& m, double t, double theta, double t3);

// Magnetic rigidity B rho in tesla-metres of a momentum (MeV/c) at charge
// state q (elementary charges); nothing for a neutral particle.
std::optional<double> magnetic_rigidity(double momentum, int charge);

// Everything a row of the stick table says of a stick beyond the stick's
// own fields.
struct StickFacts {
  StickPhysics physics;
  std::optional<double> rigidity;  // B rho, T m, at the charge asked for; nothing when neutral
  int rank = 1;                    // as the stick has it
};

// One stick of a reaction whose partners have the ground-state masses
// `ground` (MeV): the stick's excitations are added; the ejectile carries
// `charge` elementary charges.
StickFacts stick_facts(const FourMasses& ground, const Stick& stick, int charge);

// The residual's mass (MeV) that an ejectile of mass m3 with laboratory
// kinetic energy t3 at angle theta means, from the missing four-momentum;
// nothing where no real mass results.
std::optional<double> missing_mass(double m1, double m2, double m3, double t, double theta, double t3);

// The level nearest to an excitation (the first of equally near ones);
// nothing from an empty list.
std::optional<double> nearest_level(const std::vector<double>& levels, double excitation);

// A measured ejectile energy read as a residual excitation.
struct PeakMatch {
  std::optional<double> excitation;      // MeV, with the ejectile in its ground state
  std::optional<double> nearest_level;   // MeV, of the residual's levels
  std::optional<double> difference_kev;  // excitation - nearest level, keV
};

// The ejectile with laboratory kinetic energy t3 at angle theta, the beam
// with kinetic energy t, on partners with the ground-state masses `ground`
// (MeV); `residual_levels` are the residual's levels.
PeakMatch match_peak(const FourMasses& ground, const std::vector<double>& residual_levels, double t, double theta,
                     double t3);

}  // namespace ferund
