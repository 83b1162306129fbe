#include "core/reaction.h"

#include "input/nuclide.h"

namespace ferund {
namespace {

const std::string& spin_at(const std::vector<double>& levels, const std::vector<std::string>& spins, double level) {
  static const std::string kUnknown;
  for (std::size_t i = 0; i < levels.size() && i < spins.size(); ++i)
    if (levels[i] == level) return spins[i];
  return kUnknown;
}

}  // namespace

const std::string& ResolvedReaction::residual_spin(double level) const {
  return spin_at(residual_levels, residual_spins, level);
}
const std::string& ResolvedReaction::ejectile_spin(double level) const {
  return spin_at(ejectile_levels, ejectile_spins, level);
}

ResolvedReaction resolved_reaction(const Reaction& reaction, std::int32_t band) {
  ResolvedReaction s;
  s.reaction = reaction;
  s.band = band;
  s.code = reaction.code;
  while (!s.code.empty() && s.code.back() == ' ') s.code.pop_back();
  s.name = reaction_name(reaction);
  s.partners_named = {
      nuclide_name(reaction.target, NameStyle::kNucleus), nuclide_name(reaction.projectile, NameStyle::kParticle),
      nuclide_name(reaction.ejectile, NameStyle::kParticle), nuclide_name(reaction.residual, NameStyle::kNucleus)};
  return s;
}

ResolvedReaction resolve_reaction(const Reaction& reaction, std::int32_t band, const DataStore& data,
                                  MassKind masses) {
  ResolvedReaction r = resolved_reaction(reaction, band);
  r.masses = masses;
  const Nuclide* slots[4] = {&reaction.target, &reaction.projectile, &reaction.ejectile, &reaction.residual};
  for (std::size_t k = 0; k < 4; ++k)
    r.partners[k] = {slots[k]->a, slots[k]->z, data.partner_mass_u(slots[k]->a, slots[k]->z, masses)};
  r.ground = ground_masses(r.partners);
  for (const Partner& p : r.partners)
    if (p.a >= 1 && p.mass_u == 0) r.masses_known = false;
  r.residual_levels = data.levels(reaction.residual.a, reaction.residual.z);
  r.residual_spins = data.spin_parities(reaction.residual.a, reaction.residual.z);
  r.ejectile_levels = data.levels(reaction.ejectile.a, reaction.ejectile.z);
  r.ejectile_spins = data.spin_parities(reaction.ejectile.a, reaction.ejectile.z);
  r.electron_mass_u = data.electron_mass_u();
  return r;
}

}  // namespace ferund
