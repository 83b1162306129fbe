#pragma once
// Entry of the beam energy and the laboratory angle, once per dialogue.
#include <istream>
#include <ostream>

namespace ferund {

// Start values of a run: 10 MeV, and 10 degrees converted with pi rounded to
// nine decimals (not the exact 10-degree value).
inline constexpr double kStartBeamEnergy = 10.0;
inline constexpr double kStartAngle = 0.17453292522222222;

// Degrees to radians, pi multiplied first and 180 divided after.
double degrees_to_radians(double degrees);

// Asks for the beam energy (MeV) until a positive number is given; a lone
// comma or slash keeps the start value. The end of the input ends the run.
double ask_beam_energy(std::istream& in, std::ostream& term);

// An angle as typed, in degrees, and in radians as the program holds it.
struct TypedAngle {
  double degrees;
  double radians;
};
// Asks for the angle in degrees. An item that is not a number, or an empty
// one, asks again. The end of the input ends the run.
TypedAngle ask_typed_angle(std::istream& in, std::ostream& term);

// The start angle as typed and as held.
inline constexpr TypedAngle kStartTypedAngle = {10, kStartAngle};

}  // namespace ferund
