#pragma once
// The identification stage: values measured on the spectrograph's axis
// (the ejectile's energy, its rigidity or its orbit's radius after the
// target, or its energy without one) read as excitations of each candidate
// reaction's residual. One algorithm with or without a target: for every
// measured value, every beam energy and angle of the grid, every reaction
// whose masses are known and every ejectile level, the value is taken back
// to the reaction point (at the first charge state, through the target),
// and the missing four-momentum there gives the residual's excitation and
// its nearest level (identify_peak: a reading below -tolerance is left out,
// one more than the tolerance above the highest level has no nearest one).
#include <cstdint>
#include <functional>
#include <vector>

#include "core/lines.h"
#include "core/optics.h"
#include "core/reaction.h"
#include "kinematics/observables.h"

namespace ferund {

// The tolerance of --identify when none is given, keV.
inline constexpr double kDefaultToleranceKeV = 100;

struct IdentifyRequest {
  SpectrographAxis axis = SpectrographAxis::kEnergy;
  double field = 1;          // tesla, for the radius axis
  std::vector<int> charges;  // as asked; the first one (else the ejectile's Z) is taken
  double tolerance_kev = kDefaultToleranceKeV;
};

// One candidate reading of a measured value.
struct Identification {
  double measured = 0;                                                  // as given, in the axis's unit
  std::uint32_t beam = 0, angle = 0, reaction = 0, ejectile_level = 0;  // indices into the grid, reactions, levels
  double t_reaction = 0;  // MeV: the ejectile's energy at the reaction point
  PeakCandidate candidate;
};

// The candidates of one measured value, sorted by the size of the
// difference (those without one last), equal sizes in the order beam
// energy, angle, reaction, ejectile level. Returns false to stop.
using IdentificationSink = std::function<bool(const std::vector<Identification>&)>;

// Hands on the candidates of each measured value in ascending order (equal
// values as given): what is held at a time is one value's candidates.
void identify(const std::vector<ResolvedReaction>& reactions, const std::vector<double>& measured, const Grid& grid,
              const IdentifyRequest& request, const IdentificationSink& sink);

}  // namespace ferund
