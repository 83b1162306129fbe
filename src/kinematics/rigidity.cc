#include "kinematics/rigidity.h"

#include <cmath>
#include <cstdlib>

namespace ferund {
namespace {

// c in units that turn MeV/c into tesla-metres: B rho = p / (299.792458 q).
constexpr double kMeVPerTeslaMetre = 299.792458;

}  // namespace

int electrons_removed(int z, int a, int charge, bool nuclear_masses) {
  if (a < 1) return 0;
  return nuclear_masses ? charge - z : charge;
}

double ion_mass(double mass, int removed, double electron_mass) { return mass - removed * electron_mass; }

std::optional<double> ion_rigidity(double t, double mass, int charge) {
  if (charge == 0) return std::nullopt;
  const double p = std::sqrt(t * (t + 2 * mass));
  return p / (kMeVPerTeslaMetre * std::abs(charge));
}

std::optional<double> kinetic_energy_of_rigidity(double rigidity, double mass, int charge) {
  if (charge == 0 || !(rigidity >= 0) || !std::isfinite(rigidity)) return std::nullopt;
  const double p = rigidity * kMeVPerTeslaMetre * std::abs(charge);
  // sqrt(p^2 + m^2) - m without the loss of digits of a small p.
  return p * p / (std::hypot(p, mass) + mass);
}

double orbit_radius_cm(double rigidity, double field) { return rigidity / field * 100; }

double rigidity_of_radius(double radius_cm, double field) { return radius_cm / 100 * field; }

}  // namespace ferund
