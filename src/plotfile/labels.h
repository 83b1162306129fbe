#pragma once
// Text objects and data rows of the plot file: the reaction labels in the
// left margin, the title, the upright level labels on the sticks, and one
// "x, band, 1, 0" row per stick of the xydydy set.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace ferund {

// The label block of reaction set 1..4 (band set-1), and for set 1 the
// title after it; any other set number writes nothing.
void lbl(std::string_view code, int set, double beam_energy, double angle, std::ostream& plot);

// The level label of one stick: anchored at (x, band) in world coordinates,
// turned upright, showing the level's excitation energy in MeV.
void datalbl(double x, std::int32_t band, double energy, std::ostream& plot);

// "   12.5000, 0, 1, 0": the stick from y = band to band + 1.
std::string data_row(double x, std::int32_t band);

}  // namespace ferund
