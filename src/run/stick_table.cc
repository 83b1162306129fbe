#include "run/stick_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/units.h"
#include "kinematics/observables.h"

namespace ferund {
namespace {

constexpr double kDegreesPerRadian = 180 / kPi;

std::string code_text(const Reaction& reaction) {
  std::string code = reaction.code;
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

double degrees_of(double radians, const std::vector<TypedAngle>& angles) {
  for (const TypedAngle& a : angles)
    if (a.radians == radians) return a.degrees;
  return radians * kDegreesPerRadian;
}

// Two sticks of the same combination are its two solutions.
bool same_combination(const Stick& a, const Stick& b) {
  return a.band == b.band && a.beam_energy == b.beam_energy && a.angle == b.angle &&
         a.ejectile_level == b.ejectile_level && a.residual_level == b.residual_level;
}

}  // namespace

std::string shortest(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string stick_table(const std::vector<SweptReaction>& reactions, const std::vector<Stick>& sticks,
                        const std::vector<TypedAngle>& angles, std::optional<int> charge) {
  std::string out = std::string(kStickTableHeader) + "\n";
  for (std::size_t i = 0; i < sticks.size(); ++i) {
    const Stick& s = sticks[i];
    const SweptReaction& r = reactions.at(static_cast<std::size_t>(s.band));
    // Solution 1 is the one with the higher laboratory energy.
    int solution = 1;
    if (i > 0 && same_combination(sticks[i - 1], s) && sticks[i - 1].energy > s.energy) solution = 2;
    if (i + 1 < sticks.size() && same_combination(sticks[i + 1], s) && sticks[i + 1].energy > s.energy) solution = 2;

    const FourMasses m{r.ground.m1, r.ground.m2, s.ejectile_level + r.ground.m3, s.residual_level + r.ground.m4};
    const StickPhysics p = stick_physics(m, s.beam_energy, s.angle, s.energy);
    const auto brho = magnetic_rigidity(p.momentum, charge ? *charge : r.reaction.ejectile.z);
    out += std::to_string(s.band) + ',' + csv_field(code_text(r.reaction)) + ',' + shortest(s.beam_energy) + ',' +
           shortest(degrees_of(s.angle, angles)) + ',' + shortest(s.ejectile_level) + ',' + shortest(s.residual_level) +
           ',' + std::to_string(solution) + ',' + shortest(s.cm_angle * kDegreesPerRadian) + ',' + shortest(s.energy) +
           ',' + shortest(p.q_value) + ',' + shortest(p.recoil_energy) + ',' +
           shortest(p.recoil_angle * kDegreesPerRadian) + ',' + shortest(p.jacobian) + ',' +
           (brho ? shortest(*brho) : std::string()) + '\n';
  }
  return out;
}

std::vector<int> solution_ranks(const std::vector<Stick>& sticks) {
  std::vector<int> ranks(sticks.size(), 1);
  for (std::size_t i = 0; i < sticks.size(); ++i) {
    const Stick& s = sticks[i];
    if (i > 0 && same_combination(sticks[i - 1], s) && sticks[i - 1].energy > s.energy) ranks[i] = 2;
    if (i + 1 < sticks.size() && same_combination(sticks[i + 1], s) && sticks[i + 1].energy > s.energy) ranks[i] = 2;
  }
  return ranks;
}

std::string stick_details(const SweptReaction& r, const Stick& s, int rank, std::optional<int> charge) {
  const auto fixed = [](double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return std::string(buf);
  };
  const FourMasses m{r.ground.m1, r.ground.m2, s.ejectile_level + r.ground.m3, s.residual_level + r.ground.m4};
  const StickPhysics p = stick_physics(m, s.beam_energy, s.angle, s.energy);
  const auto brho = magnetic_rigidity(p.momentum, charge ? *charge : r.reaction.ejectile.z);
  std::string text = code_text(r.reaction) + (rank == 2 ? ", solution 2" : "") + '\n';
  text += "residual_Ex " + fixed(s.residual_level, 5) + " MeV\n";
  text += "ejectile_Ex " + fixed(s.ejectile_level, 5) + " MeV\n";
  text += "T_lab " + fixed(s.energy, 5) + " MeV\n";
  text += "theta_cm " + fixed(s.cm_angle * kDegreesPerRadian, 5) + " deg\n";
  text += "brho " + (brho ? fixed(*brho, 6) + " T m" : std::string("none (neutral)"));
  return text;
}

std::string identify_peaks(const std::vector<SweptReaction>& reactions, const std::vector<double>& measured,
                           double beam_energy, double angle) {
  struct Row {
    double measured;
    double difference;  // |keV|, infinite when there is none
    std::string text;
  };
  std::vector<Row> rows;
  for (double e : measured) {
    for (const SweptReaction& r : reactions) {
      std::string ex, nearest, difference;
      double size = std::numeric_limits<double>::infinity();
      const auto m4 =
          r.masses_known ? missing_mass(r.ground.m1, r.ground.m2, r.ground.m3, beam_energy, angle, e) : std::nullopt;
      if (m4) {
        const double excitation = *m4 - r.ground.m4;
        ex = shortest(excitation);
        const double* best = nullptr;
        for (const double& level : r.residual_levels)
          if (!best || std::abs(excitation - level) < std::abs(excitation - *best)) best = &level;
        if (best) {
          nearest = shortest(*best);
          const double kev = (excitation - *best) * 1000;
          difference = shortest(kev);
          size = std::abs(kev);
        }
      }
      rows.push_back({e, size,
                      shortest(e) + ',' + std::to_string(r.band) + ',' + csv_field(code_text(r.reaction)) + ',' + ex +
                          ',' + nearest + ',' + difference + '\n'});
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.measured != b.measured) return a.measured < b.measured;
    return a.difference < b.difference;
  });
  std::string out = std::string(kIdentifyHeader) + "\n";
  for (const Row& row : rows) out += row.text;
  return out;
}

}  // namespace ferund
