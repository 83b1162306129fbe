#pragma once
// The reach stage: what each combination of a reaction's levels allows at
// each beam energy, whatever the angle (its Q-value, threshold, whether it
// is open, and the largest angle of a double-valued one).
#include <functional>
#include <vector>

#include "core/reaction.h"
#include "kinematics/observables.h"

namespace ferund {

// One combination at one beam energy (MeV, in front of the target).
struct ReachEntry {
  double beam_energy = 0, ejectile_level = 0, residual_level = 0;
  Reach reach;
};
using ReachSink = std::function<void(const ReachEntry&)>;

// Every beam energy, ejectile level and residual level of the reaction, in
// that order, outermost first; nothing without every partner's mass.
void reach_entries(const ResolvedReaction& reaction, const std::vector<double>& beam_energies, const ReachSink& sink);

}  // namespace ferund
