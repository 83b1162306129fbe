#pragma once
// Entry of the beam energy and the laboratory angle, once per run.
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>

#include "run/records.h"

namespace ferund {

inline constexpr double kPi = 3.141592653589793;

// One free-form read of a number per value, values[0..n). Returns false when
// the item is not a number (the value is then left as it was); an empty item
// leaves it too. The end of the input ends the run.
enum class ValueRead { kNumber, kEmpty, kBad };
ValueRead ins(std::int32_t n, std::array<double, kListCap>& values, std::istream& in);
ValueRead onebyone(std::int32_t n, std::array<double, kListCap>& values, std::istream& in);

// Asks for the beam energy (MeV) until a positive number is given.
void ebeam(std::int32_t& nebm, std::array<double, kListCap>& ebm, std::istream& in, std::ostream& term);

// Asks for the angle in degrees and stores it in radians, pi multiplied
// first. An item that is not a number, or an empty one, asks again.
void theta(std::int32_t& nang, std::array<double, kListCap>& ang, std::istream& in, std::ostream& term);

}  // namespace ferund
