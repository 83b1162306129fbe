#pragma once
// A reaction resolved against the data: its partners with the masses the
// kinematics takes (atomic or nuclear, chosen here and nowhere else), the
// levels of its residual and ejectile with their spin-parities, its names,
// and its optics (the target it is seen through, the ion the magnet bends).
// Every stage of the core (lines, reach, identification, curves) computes
// from one of these.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/data.h"
#include "core/optics.h"
#include "input/reaction.h"
#include "kinematics/sweep.h"
#include "kinematics/twobody.h"

namespace ferund {

struct ResolvedReaction {
  Reaction reaction;
  std::int32_t band = 0;
  MassKind masses = MassKind::kAtomic;
  std::array<Partner, 4> partners;      // in Slot order, masses in u as the kinematics takes them
  FourMasses ground;                    // the same in MeV, no excitation
  bool masses_known = true;             // every partner with A >= 1 has a mass
  std::vector<double> residual_levels;  // as loaded, before the sweep struck any
  std::vector<double> ejectile_levels;  // as loaded
  std::vector<std::string> residual_spins;  // the spin-parity of each residual level, "" where unknown
  std::vector<std::string> ejectile_spins;  // likewise of each ejectile level
  double electron_mass_u = kElectronMassU;
  // The target and the ion as a spectrograph sees them (without a target:
  // the ion's mass for the rigidity only).
  ReactionOptics optics;
  std::string code;                     // the code as typed, without the blanks that fill its field
  std::string name;                     // as reaction_name gives it: 28Si(p,t)26Si
  std::array<std::string, 4> partners_named;  // target, projectile, ejectile, residual as nuclide_name gives them

  // The spin-parity of the residual's or the ejectile's level of this
  // energy (the first listed at it), "" where the level file gives none.
  // The text lives as long as the reaction.
  const std::string& residual_spin(double level) const;
  const std::string& ejectile_spin(double level) const;
};

// The names of a reaction of band `band`, without masses or levels.
ResolvedReaction resolved_reaction(const Reaction& reaction, std::int32_t band);

// The reaction with its partners' masses from the mass table and the levels
// of its residual and ejectile from the level file, both as `data` read
// them last. Its optics hold the ion without a target.
ResolvedReaction resolve_reaction(const Reaction& reaction, std::int32_t band, const DataStore& data, MassKind masses);

}  // namespace ferund
