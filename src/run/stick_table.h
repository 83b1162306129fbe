#pragma once
// The numbers behind the plot as CSV (RFC 4180, C locale, each number in
// the shortest form that reads back to the same double): one row per
// stick, and the peak identification of measured ejectile energies.
#include <optional>
#include <string>
#include <vector>

#include "input/values.h"
#include "run/session.h"

namespace ferund {

inline constexpr const char* kStickTableHeader =
    "band,reaction,beam_MeV,angle_deg,ejectile_Ex_MeV,residual_Ex_MeV,solution,theta_cm_deg,T_lab_MeV,Q_MeV,"
    "recoil_T_MeV,recoil_angle_deg,jacobian,brho_Tm";

// The header and one row per stick, in the order of the data rows; an
// angle shows as typed, taken from `angles` (the run's angles, as the sweep
// had them) by the stick's angle index. The rigidity uses `charge` when
// given, the ejectile's Z otherwise.
std::string stick_table(const std::vector<SweptReaction>& reactions, const std::vector<Stick>& sticks,
                        const std::vector<TypedAngle>& angles, std::optional<int> charge);

inline constexpr const char* kIdentifyHeader = "measured_MeV,band,reaction,Ex_MeV,nearest_level_MeV,difference_keV";

// For every measured energy and every reaction: the residual excitation the
// energy means at this beam energy and angle (ejectile in its ground
// state), and the nearest level of the residual. Sorted by measured energy,
// then by the size of the difference.
std::string identify_peaks(const std::vector<SweptReaction>& reactions, const std::vector<double>& measured,
                           double beam_energy, double angle);

// The numbers behind one stick as the SVG page's hover text shows them, a
// line each, named as the table's columns: the reaction, the residual and
// ejectile levels, T_lab, theta_cm and B rho (energies with five decimals).
std::string stick_details(const SweptReaction& reaction, const Stick& stick, std::optional<int> charge);

// A number in the shortest form that reads back to the same double.
std::string shortest(double value);
// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& text);

}  // namespace ferund
