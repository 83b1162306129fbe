#include "kinematics/observables.h"

#include <algorithm>
#include <cmath>

namespace ferund {
namespace {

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

  // m4^2 = (E - E3)^2 - (P^2 + p3^2 - 2 P p3 cos(theta)) held fixed, with
  // dE3 = (p3 / E3) dp3: dT3/dtheta = P p3^2 sin(theta) / (P E3 cos(theta) - p3 E).
  out.energy_slope = p2 * p3 * p3 * std::sin(theta) / (p2 * e3 * std::cos(theta) - p3 * e_total);
  return out;
}

StickPhysics stick_physics(const FourMasses& ground, const Stick& stick) {
  const FourMasses m{ground.m1, stick.projectile_level + ground.m2, stick.ejectile_level + ground.m3,
                     stick.residual_level + ground.m4};
  return stick_physics(m, stick.beam_energy, stick.angle, stick.energy);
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

Reach reach_of(const FourMasses& m, double t) {
  Reach out;
  out.q_value = m.m1 + m.m2 - m.m3 - m.m4;
  out.threshold = out.q_value > 0 ? 0.0 : threshold_energy(m);
  const Channel channel = open_channel(m, t);
  out.reachable = channel.outcome == Outcome::kSolutions && (channel.single_valued || channel.double_valued);
  if (out.reachable && channel.double_valued) out.largest_angle = channel.thmax;
  return out;
}

SortedLevels::SortedLevels(const std::vector<double>& levels) {
  sorted_.reserve(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) sorted_.push_back({levels[i], i});
  // Equal energies (0 and -0 among them) keep the one listed first.
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) { return a.energy < b.energy; });
  sorted_.erase(
      std::unique(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) { return a.energy == b.energy; }),
      sorted_.end());
}

std::optional<double> SortedLevels::highest() const {
  if (sorted_.empty()) return std::nullopt;
  return sorted_.back().energy;
}

std::optional<double> SortedLevels::nearest(double excitation) const {
  if (sorted_.empty()) return std::nullopt;
  const auto distance = [&](std::size_t i) { return std::abs(excitation - sorted_[i].energy); };
  if (std::isnan(excitation)) {  // no level is nearer than another: the first listed
    const auto first = std::min_element(sorted_.begin(), sorted_.end(),
                                        [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return first->energy;
  }
  const auto above = std::lower_bound(sorted_.begin(), sorted_.end(), excitation,
                                      [](const Entry& e, double x) { return e.energy < x; });
  const std::size_t n = sorted_.size(), up = static_cast<std::size_t>(above - sorted_.begin());
  // The nearest is a neighbour of the excitation; rounding may make farther
  // levels equally near, and of equally near ones the first listed wins.
  std::size_t best = up < n ? up : up - 1;
  if (up > 0 && up < n && distance(up - 1) <= distance(up)) best = up - 1;
  const double d = distance(best);
  std::size_t chosen = best;
  for (std::size_t i = best; i-- > 0 && distance(i) == d;)
    if (sorted_[i].first < sorted_[chosen].first) chosen = i;
  for (std::size_t i = best + 1; i < n && distance(i) == d; ++i)
    if (sorted_[i].first < sorted_[chosen].first) chosen = i;
  return sorted_[chosen].energy;
}

std::optional<PeakCandidate> identify_peak(const FourMasses& m, const SortedLevels& levels, double t, double theta,
                                           double t3, double tolerance_kev) {
  const auto m4 = missing_mass(m.m1, m.m2, m.m3, t, theta, t3);
  if (!m4) return std::nullopt;
  PeakCandidate out;
  out.excitation = *m4 - m.m4;
  if (out.excitation * 1000 < -tolerance_kev) return std::nullopt;
  const auto highest = levels.highest();
  if (highest && (out.excitation - *highest) * 1000 <= tolerance_kev) {
    out.nearest_level = levels.nearest(out.excitation);
    out.difference_kev = (out.excitation - *out.nearest_level) * 1000;
    out.within_tolerance = std::abs(*out.difference_kev) <= tolerance_kev;
  }
  return out;
}

}  // namespace ferund
