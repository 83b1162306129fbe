#include "core/reaction.h"

namespace ferund {

SweptReaction swept_reaction(const Reaction& reaction, std::int32_t band) {
  SweptReaction s;
  s.reaction = reaction;
  s.band = band;
  s.code = reaction.code;
  while (!s.code.empty() && s.code.back() == ' ') s.code.pop_back();
  s.name = reaction_name(reaction);
  s.partners = {
      nuclide_name(reaction.target, NameStyle::kNucleus), nuclide_name(reaction.projectile, NameStyle::kParticle),
      nuclide_name(reaction.ejectile, NameStyle::kParticle), nuclide_name(reaction.residual, NameStyle::kNucleus)};
  return s;
}

}  // namespace ferund
