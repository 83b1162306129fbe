#include "core/identify.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace ferund {

void identify(const std::vector<ResolvedReaction>& reactions, const std::vector<double>& measured, const Grid& grid,
              const IdentifyRequest& request, const IdentificationSink& sink) {
  std::vector<SortedLevels> levels;
  std::vector<std::vector<double>> beams;  // at the reaction point, by incident energy
  std::vector<int> charges;
  levels.reserve(reactions.size());
  for (const ResolvedReaction& r : reactions) {
    levels.emplace_back(r.residual_levels);
    beams.push_back(r.optics.sweep_energies());
    charges.push_back(line_charges(r, request.charges).front());
  }

  // The measured values in ascending order, equal ones as given.
  std::vector<std::size_t> order(measured.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return measured[a] < measured[b]; });

  std::vector<Identification> found;
  for (const std::size_t i : order) {
    const double value = measured[i];
    found.clear();
    Identification c;
    c.measured = value;
    for (c.beam = 0; c.beam < grid.beam_energies.size(); ++c.beam)
      for (c.angle = 0; c.angle < grid.angles.size(); ++c.angle) {
        const double angle = grid.angles[c.angle].radians;
        for (c.reaction = 0; c.reaction < reactions.size(); ++c.reaction) {
          const ResolvedReaction& r = reactions[c.reaction];
          if (!r.masses_known || c.beam >= beams[c.reaction].size()) continue;
          const double beam = beams[c.reaction][c.beam];
          for (c.ejectile_level = 0; c.ejectile_level < r.ejectile_levels.size(); ++c.ejectile_level) {
            const double level = r.ejectile_levels[c.ejectile_level];
            const ReactionEnergy at =
                reaction_energy_of(r.optics, request.axis, value, charges[c.reaction], request.field, angle, level);
            if (!at.energy) continue;
            const FourMasses m{r.ground.m1, r.ground.m2, r.ground.m3 + level, r.ground.m4};
            const auto candidate = identify_peak(m, levels[c.reaction], beam, angle, *at.energy, request.tolerance_kev);
            if (!candidate) continue;
            c.t_reaction = *at.energy;
            c.candidate = *candidate;
            found.push_back(c);
          }
        }
      }
    // Equal sizes keep the order they were found in.
    const auto size = [](const Identification& f) {
      return f.candidate.difference_kev ? std::abs(*f.candidate.difference_kev)
                                        : std::numeric_limits<double>::infinity();
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const Identification& a, const Identification& b) { return size(a) < size(b); });
    if (!sink(found)) return;
  }
}

}  // namespace ferund
