#include "kinematics/observables.h"

#include <cmath>

namespace ferund {
namespace {

// c in units that turn MeV/c into tesla-metres: B rho = p / (299.792458 q).
constexpr double kMeVPerTeslaMetre = 299.792458;

double momentum_of(double kinetic, double mass) { return std::sqrt(kinetic * (kinetic + 2 * mass)); }

}  // namespace

StickPhysics stick_physics(const FourMasses& m, double t, double theta, double t3) {
  StickPhysics out;
  out.q_value = m.m1 + m.m2 - m.m3 - m.m4;
  const double e_total = t + m.m2 + m.m1;
  const double p2 = momentum_of(t, m.m2);
  const double e3 = t3 + m.m3;
  const double p3 = momentum_of(t3, m.m3);
  out.momentum = p3;

  // The residual takes what the ejectile leaves.
  const double p4_along = p2 - p3 * std::cos(theta);
  const double p4_across = p3 * std::sin(theta);
  out.recoil_energy = e_total - e3 - m.m4;
  out.recoil_angle = std::atan2(p4_across, p4_along);

  // The CM frame moves with beta = p2 / E_total. For a fixed CM momentum,
  // d cos(theta_cm) / d cos(theta_lab) = p3^2 / (gamma p3cm (p3 - beta E3 cos(theta))).
  const double beta = p2 / e_total;
  const double gamma = 1 / std::sqrt(1 - beta * beta);
  const double along_cm = gamma * (p3 * std::cos(theta) - beta * e3);
  const double p3cm = std::hypot(along_cm, p4_across);
  out.jacobian = p3 * p3 / std::abs(gamma * p3cm * (p3 - beta * e3 * std::cos(theta)));
  return out;
}

std::optional<double> magnetic_rigidity(double momentum, int charge) {
  if (charge == 0) return std::nullopt;
  return momentum / (kMeVPerTeslaMetre * std::abs(charge));
}

StickFacts stick_facts(const FourMasses& ground, const Stick& stick, int charge) {
  const FourMasses m{ground.m1, stick.projectile_level + ground.m2, stick.ejectile_level + ground.m3,
                     stick.residual_level + ground.m4};
  StickFacts out;
  out.physics = stick_physics(m, stick.beam_energy, stick.angle, stick.energy);
  out.rigidity = magnetic_rigidity(out.physics.momentum, charge);
  out.rank = stick.rank;
  return out;
}

std::optional<double> missing_mass(double m1, double m2, double m3, double t, double theta, double t3) {
  const double e_total = t + m2 + m1;
  const double p2 = momentum_of(t, m2);
  const double e3 = t3 + m3;
  const double p3 = momentum_of(t3, m3);
  const double e4 = e_total - e3;
  const double p4_along = p2 - p3 * std::cos(theta);
  const double p4_across = p3 * std::sin(theta);
  const double m4_squared = e4 * e4 - p4_along * p4_along - p4_across * p4_across;
  if (!(m4_squared >= 0) || e4 < 0) return std::nullopt;
  return std::sqrt(m4_squared);
}

std::optional<double> nearest_level(const std::vector<double>& levels, double excitation) {
  const double* best = nullptr;
  for (const double& level : levels)
    if (!best || std::abs(excitation - level) < std::abs(excitation - *best)) best = &level;
  if (!best) return std::nullopt;
  return *best;
}

PeakMatch match_peak(const FourMasses& ground, const std::vector<double>& residual_levels, double t, double theta,
                     double t3) {
  PeakMatch out;
  const auto m4 = missing_mass(ground.m1, ground.m2, ground.m3, t, theta, t3);
  if (!m4) return out;
  out.excitation = *m4 - ground.m4;
  out.nearest_level = nearest_level(residual_levels, *out.excitation);
  if (out.nearest_level) out.difference_kev = (*out.excitation - *out.nearest_level) * 1000;
  return out;
}

}  // namespace ferund
