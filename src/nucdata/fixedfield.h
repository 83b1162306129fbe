#pragma once
// Numbers in fixed columns: blanks anywhere are ignored and a blank field
// reads 0. An integer is an optional sign and digits (a sign alone is no
// number). A real is an optional sign, digits with at most one point, and
// optionally an exponent: E or D (either case) and an optionally signed
// integer, or just a signed integer ("1.5+3"). Without a point the last
// `decimals` digits are the fraction.
#include <cstddef>
#include <optional>
#include <string_view>

namespace ferund {

std::optional<long> fixed_integer(std::string_view field);
std::optional<double> fixed_real(std::string_view field, int decimals);
// Only whether the field follows the rule for a real.
bool fixed_real_valid(std::string_view field);

// Columns first..first+width-1 (1-based) of a line; a short line continues
// with blanks, which the number rules ignore.
inline std::string_view columns(std::string_view line, int first, int width) {
  const auto start = static_cast<std::size_t>(first - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(width));
}

}  // namespace ferund
