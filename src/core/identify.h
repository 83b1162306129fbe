#pragma once
// The peak identification of measured ejectile energies as CSV (the row
// model of run/tables.h), and the numbers behind one stick as the SVG
// page's hover text.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "input/values.h"
#include "kinematics/sweep.h"
#include "core/reaction.h"

namespace ferund {

// The tolerance of --identify when none is given, keV.
inline constexpr double kDefaultToleranceKeV = 100;

// For every measured energy, every beam energy and angle of the lists,
// every reaction whose masses are known and every ejectile level: the
// residual excitation the energy means, from the missing four-momentum, and
// the nearest level of the residual (identify_peak: a reading below
// -tolerance is left out, one more than the tolerance above the highest
// level has no nearest level). Rows sorted by measured energy, then by the
// size of the difference (rows without one last), then in the order beam
// energy, angle, reaction, ejectile level. Written as they are found: what
// is held at a time is the sort keys of one measured energy.
void write_identification(std::ostream& out, const std::vector<SweptReaction>& reactions,
                          const std::vector<double>& measured, const std::vector<double>& beam_energies,
                          const std::vector<TypedAngle>& angles, double tolerance_kev);

// The numbers behind one stick as the SVG page's hover text shows them, a
// line each, named as the table's columns: the reaction, the residual and
// ejectile levels, T_lab, theta_cm and B rho (energies with five decimals).
std::string stick_details(const SweptReaction& reaction, const Stick& stick, std::optional<int> charge);

}  // namespace ferund
