#include "core/reach.h"

namespace ferund {

void reach_entries(const ResolvedReaction& reaction, const std::vector<double>& beam_energies, const ReachSink& sink) {
  // Without every mass the reaction has no kinematics (its note says which).
  if (!reaction.masses_known) return;
  const FourMasses& g = reaction.ground;
  for (const double beam : beam_energies)
    for (const double ejectile_level : reaction.ejectile_levels)
      for (const double residual_level : reaction.residual_levels) {
        const FourMasses m{g.m1, g.m2, g.m3 + ejectile_level, g.m4 + residual_level};
        sink({beam, ejectile_level, residual_level, reach_of(m, beam)});
      }
}

}  // namespace ferund
