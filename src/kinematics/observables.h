#pragma once
// What an experimenter wants to know about one stick besides its energy,
// from energy and momentum conservation with the masses of the sweep
// (excitations included): the Q-value, the residual's recoil, the solid-angle
// Jacobian and the ejectile's magnetic rigidity; and the inverse question,
// which residual excitation a measured ejectile energy means.
#include <optional>

namespace ferund {

// Masses in MeV, excitation included: target 1 (at rest), projectile 2,
// ejectile 3, residual 4.
struct FourMasses {
  double m1 = 0, m2 = 0, m3 = 0, m4 = 0;
};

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

// The residual's mass (MeV) that an ejectile of mass m3 with laboratory
// kinetic energy t3 at angle theta means, from the missing four-momentum;
// nothing where no real mass results.
std::optional<double> missing_mass(double m1, double m2, double m3, double t, double theta, double t3);

}  // namespace ferund
