#pragma once
// A reaction as the run computed it: what the tables, the notes and the
// peak identification need beside the sticks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "input/reaction.h"
#include "kinematics/twobody.h"
#include "core/optics.h"

namespace ferund {

struct SweptReaction {
  Reaction reaction;
  std::int32_t band = 0;
  FourMasses ground;                    // table masses in MeV, no excitation
  bool masses_known = true;             // every partner with A >= 1 has a mass
  std::vector<double> residual_levels;  // as loaded, before the sweep struck any
  std::vector<double> ejectile_levels;  // as loaded
  std::vector<std::string> residual_spins;  // the spin-parity of each residual level, "" where unknown
  std::vector<std::string> ejectile_spins;  // likewise of each ejectile level
  // The target and the ion as a spectrograph sees them (without a target:
  // the ion's mass for the rigidity only).
  ReactionOptics optics;
  std::string code;                     // the code as typed, without the blanks that fill its field
  std::string name;                     // as reaction_name gives it: 28Si(p,t)26Si
  std::array<std::string, 4> partners;  // target, projectile, ejectile, residual as nuclide_name gives them

  // The spin-parity of the residual's or the ejectile's level of this
  // energy (the first listed at it), "" where the level file gives none.
  std::string residual_spin(double level) const;
  std::string ejectile_spin(double level) const;
};

// The names of a reaction of band `band`; masses and levels are the run's
// to fill in.
SweptReaction swept_reaction(const Reaction& reaction, std::int32_t band);

}  // namespace ferund
