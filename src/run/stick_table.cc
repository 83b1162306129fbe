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

// The angle as typed where the run has it, else from radians.
double degrees_of(const Stick& stick, const std::vector<TypedAngle>& angles) {
  if (stick.angle_index < angles.size()) return angles[stick.angle_index].degrees;
  return stick.angle * kDegreesPerRadian;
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
  for (const Stick& s : sticks) {
    const SweptReaction& r = reactions.at(static_cast<std::size_t>(s.band));
    const StickFacts f = stick_facts(r.ground, s, charge ? *charge : r.reaction.ejectile.z);
    const StickPhysics& p = f.physics;
    out += std::to_string(s.band) + ',' + csv_field(code_text(r.reaction)) + ',' + shortest(s.beam_energy) + ',' +
           shortest(degrees_of(s, angles)) + ',' + shortest(s.ejectile_level) + ',' + shortest(s.residual_level) + ',' +
           std::to_string(f.rank) + ',' + shortest(s.cm_angle * kDegreesPerRadian) + ',' + shortest(s.energy) + ',' +
           shortest(p.q_value) + ',' + shortest(p.recoil_energy) + ',' + shortest(p.recoil_angle * kDegreesPerRadian) +
           ',' + shortest(p.jacobian) + ',' + (f.rigidity ? shortest(*f.rigidity) : std::string()) + '\n';
  }
  return out;
}

std::string stick_details(const SweptReaction& r, const Stick& s, std::optional<int> charge) {
  const auto fixed = [](double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return std::string(buf);
  };
  const StickFacts f = stick_facts(r.ground, s, charge ? *charge : r.reaction.ejectile.z);
  std::string text = code_text(r.reaction) + (f.rank == 2 ? ", solution 2" : "") + '\n';
  const auto spin = [](const std::string& jpi) { return jpi.empty() ? std::string() : ", Jpi " + jpi; };
  text += "residual_Ex " + fixed(s.residual_level, 5) + " MeV" + spin(r.residual_spin(s.residual_level)) + '\n';
  text += "ejectile_Ex " + fixed(s.ejectile_level, 5) + " MeV" + spin(r.ejectile_spin(s.ejectile_level)) + '\n';
  text += "T_lab " + fixed(s.energy, 5) + " MeV\n";
  text += "theta_cm " + fixed(s.cm_angle * kDegreesPerRadian, 5) + " deg\n";
  text += "brho " + (f.rigidity ? fixed(*f.rigidity, 6) + " T m" : std::string("none (neutral)"));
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
      const PeakMatch m = r.masses_known ? match_peak(r.ground, r.residual_levels, beam_energy, angle, e) : PeakMatch{};
      const std::string ex = m.excitation ? shortest(*m.excitation) : std::string();
      const std::string nearest = m.nearest_level ? shortest(*m.nearest_level) : std::string();
      const std::string difference = m.difference_kev ? shortest(*m.difference_kev) : std::string();
      const double size = m.difference_kev ? std::abs(*m.difference_kev) : std::numeric_limits<double>::infinity();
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
