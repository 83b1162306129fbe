#pragma once
// What a magnet sees of an ejectile: the rigidity of the ion that flies,
// the radius of its orbit in a field, and the way back from a rigidity
// measured in the focal plane to the kinetic energy.
//
// The ion of charge state q is the ejectile with some electrons missing.
// Its mass is the mass the kinematics uses less those electrons' masses
// (their binding, at most some keV for the light ions and a few hundred keV
// for the heaviest, neglected): with the table's atomic masses an ion of
// charge q lacks q electrons; with nuclear masses (atomic masses less Z
// electron masses, a bare nucleus) it has Z - q of them back.
//   B rho = p / (299.792458 q) T m,  p = sqrt(T^2 + 2 T m_ion) MeV/c.
#include <optional>

namespace ferund {

// The electrons the ion of charge state `charge` lacks against the particle
// whose mass the kinematics uses: `charge` for an atom of atomic mass,
// charge - z for a bare nucleus (nuclear masses: negative, electrons are
// added back). A particle that is no atom (mass number below 1: the
// electron) lacks none.
int electrons_removed(int z, int a, int charge, bool nuclear_masses);

// The ion's mass in MeV: `mass` (MeV, as the kinematics has it, an
// excitation included) less `removed` electrons of `electron_mass` MeV.
double ion_mass(double mass, int removed, double electron_mass);

// B rho in T m of an ion of mass `mass` (MeV, the ion's own) with laboratory
// kinetic energy t (MeV) at charge state `charge`; nothing when neutral.
std::optional<double> ion_rigidity(double t, double mass, int charge);

// The kinetic energy (MeV) of an ion of mass `mass` (MeV) and charge state
// `charge` whose rigidity is `rigidity` T m: the inverse of ion_rigidity.
// Nothing for a neutral ion or a rigidity that is negative or not finite.
std::optional<double> kinetic_energy_of_rigidity(double rigidity, double mass, int charge);

// The radius in cm of the orbit of rigidity `rigidity` (T m) in a
// homogeneous field of `field` tesla perpendicular to it: rho = B rho / B.
double orbit_radius_cm(double rigidity, double field);
// The rigidity (T m) of an orbit of radius `radius_cm` in `field` tesla.
double rigidity_of_radius(double radius_cm, double field);

}  // namespace ferund
