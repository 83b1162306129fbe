#include "core/identify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>

#include "base/units.h"
#include "kinematics/observables.h"
#include "render/tables.h"

namespace ferund {
namespace {

constexpr double kDegreesPerRadian = 180 / kPi;

// Where one candidate came from, and what it is sorted by.
struct Key {
  double size;  // |difference| in keV, infinite without a nearest level
  std::uint32_t beam, angle, reaction, ejectile_level;
};

}  // namespace

std::string stick_details(const SweptReaction& r, const Stick& s, std::optional<int> charge) {
  const auto fixed = [](double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return std::string(buf);
  };
  const StickFacts f = stick_facts(r.ground, s, charge ? *charge : r.reaction.ejectile.z);
  std::string text = r.code + (f.rank == 2 ? ", solution 2" : "") + '\n';
  const auto spin = [](const std::string& jpi) { return jpi.empty() ? std::string() : ", Jpi " + jpi; };
  text += "residual_Ex " + fixed(s.residual_level, 5) + " MeV" + spin(r.residual_spin(s.residual_level)) + '\n';
  text += "ejectile_Ex " + fixed(s.ejectile_level, 5) + " MeV" + spin(r.ejectile_spin(s.ejectile_level)) + '\n';
  text += "T_lab " + fixed(s.energy, 5) + " MeV\n";
  text += "theta_cm " + fixed(s.cm_angle * kDegreesPerRadian, 5) + " deg\n";
  text += "brho " + (f.rigidity ? fixed(*f.rigidity, 6) + " T m" : std::string("none (neutral)"));
  return text;
}

void write_identification(std::ostream& out, const std::vector<SweptReaction>& reactions,
                          const std::vector<double>& measured, const std::vector<double>& beam_energies,
                          const std::vector<TypedAngle>& angles, double tolerance_kev) {
  TableWriter<IdentifyRow> writer(out, identify_columns());
  std::vector<SortedLevels> levels;
  levels.reserve(reactions.size());
  for (const SweptReaction& r : reactions) levels.emplace_back(r.residual_levels);

  // The measured energies in ascending order, equal ones as given.
  std::vector<std::size_t> order(measured.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return measured[a] < measured[b]; });

  const auto candidate = [&](double t3, const Key& k) {
    const SweptReaction& r = reactions[k.reaction];
    const FourMasses m{r.ground.m1, r.ground.m2, r.ground.m3 + r.ejectile_levels[k.ejectile_level], r.ground.m4};
    return identify_peak(m, levels[k.reaction], beam_energies[k.beam], angles[k.angle].radians, t3, tolerance_kev);
  };
  std::vector<Key> keys;
  for (const std::size_t i : order) {
    const double t3 = measured[i];
    keys.clear();
    Key k{};
    for (k.beam = 0; k.beam < beam_energies.size(); ++k.beam)
      for (k.angle = 0; k.angle < angles.size(); ++k.angle)
        for (k.reaction = 0; k.reaction < reactions.size(); ++k.reaction) {
          const SweptReaction& r = reactions[k.reaction];
          if (!r.masses_known) continue;
          for (k.ejectile_level = 0; k.ejectile_level < r.ejectile_levels.size(); ++k.ejectile_level) {
            const auto c = candidate(t3, k);
            if (!c) continue;
            k.size = c->difference_kev ? std::abs(*c->difference_kev) : std::numeric_limits<double>::infinity();
            keys.push_back(k);
          }
        }
    // Equal sizes keep the order they were found in.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.size < b.size; });
    for (const Key& key : keys) {
      const PeakCandidate c = *candidate(t3, key);
      const SweptReaction& r = reactions[key.reaction];
      writer.write(
          {r, t3, beam_energies[key.beam], angles[key.angle].degrees, r.ejectile_levels[key.ejectile_level], c});
    }
    if (!out.good()) return;  // the caller reports the failed write
  }
}

}  // namespace ferund
