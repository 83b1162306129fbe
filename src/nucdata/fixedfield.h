#pragma once
// Numbers in fixed columns: blanks anywhere are ignored and a blank field
// reads 0. An integer is an optional sign and digits (a sign alone is no
// number). A real is an optional sign, digits with at most one point, and
// optionally an exponent: E or D (either case) and an optionally signed
// integer, or just a signed integer ("1.5+3"). Without a point the last
// `decimals` digits are the fraction.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ferund {

// The complete rule; the inline readers below try the common shapes first
// (the mass table is read field by field, and the quick readings take about
// half the time of the complete rule there: see bench/loaders_bench.cc).
std::optional<long> fixed_integer_general(std::string_view field);
std::optional<double> fixed_real_general(std::string_view field, int decimals);
bool fixed_real_valid_general(std::string_view field);

namespace detail {

// Exact powers of ten: a mantissa below 2^53 divided or multiplied by one of
// these is rounded once, so the result is the double nearest the decimal.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Fast readings of the common field shapes, inline because the mass table
// is read field by field; each returns false when the field has any other
// shape, and the general reading decides.

// Blanks, then digits.
inline bool quick_integer(std::string_view f, long& value) {
  std::size_t i = 0;
  const std::size_t w = f.size();
  while (i < w && f[i] == ' ') ++i;
  if (w - i > 12) return false;
  long v = 0;
  for (; i < w; ++i) {
    const unsigned d = static_cast<unsigned>(f[i] - '0');
    if (d >= 10) return false;
    v = v * 10 + static_cast<long>(d);
  }
  value = v;
  return true;
}

// Blanks only, or blanks, an optional sign, digits with at most one point,
// blanks: at most 15 digits, so mantissa and power of ten are exact and one
// division gives the double nearest the decimal value.
inline bool quick_real(std::string_view f, int decimals, double& value) {
  std::size_t i = 0;
  const std::size_t w = f.size();
  while (i < w && f[i] == ' ') ++i;
  if (i == w) {  // a blank field reads 0
    value = 0;
    return true;
  }
  bool negative = false;
  if (i < w && (f[i] == '-' || f[i] == '+')) negative = f[i++] == '-';
  std::int64_t m = 0;
  int nd = 0, fraction = -1;
  for (; i < w; ++i) {
    const unsigned d = static_cast<unsigned>(f[i] - '0');
    if (d < 10) {
      if (++nd > 15) return false;
      m = m * 10 + d;
    } else if (f[i] == '.' && fraction < 0) {
      fraction = nd;
    } else {
      break;
    }
  }
  while (i < w && f[i] == ' ') ++i;
  if (i != w || nd == 0) return false;
  const int scale = fraction < 0 ? decimals : nd - fraction;
  if (scale < 0 || scale > 22) return false;
  const double v = static_cast<double>(m) / kPow10[scale];
  value = negative ? -v : v;
  return true;
}

}  // namespace detail

inline std::optional<long> fixed_integer(std::string_view field) {
  long value = 0;
  if (detail::quick_integer(field, value)) return value;
  return fixed_integer_general(field);
}

inline std::optional<double> fixed_real(std::string_view field, int decimals) {
  double value = 0;
  if (detail::quick_real(field, decimals, value)) return value;
  return fixed_real_general(field, decimals);
}

// Only whether the field follows the rule for a real.
inline bool fixed_real_valid(std::string_view field) {
  double unused = 0;
  return detail::quick_real(field, 0, unused) || fixed_real_valid_general(field);
}

// One line of the mass table's fixed columns (the layout is in wallet.h):
// A, Z, the number in columns 16-21 checked, and the excess read from as
// many columns as its position code gives.
enum class FixedLineStatus { kOk, kBadA, kBadZ, kBadCheckedNumber, kBadExcess };
struct FixedLine {
  long a = 0, z = 0;
  double excess = 0;  // MeV, when the status is kOk
};

namespace detail {
// The complete rule, field by field on the line continued by blanks to
// column 33. Defined with the mass table's reader (wallet.cc).
FixedLineStatus wallet_line_full(std::string_view line, FixedLine& out);
// The common shape of a line at least 33 columns long, read without taking
// the fields apart: A and Z blanks then digits, columns 16-21 blanks, digits
// and at most one point, the excess blanks, an optional sign, digits with at
// most one point, blanks. True only when every field has that shape and
// reads; then `out` is what wallet_line_full gives. False for anything else
// (the complete rule decides, errors included).
bool wallet_line_quick(std::string_view line, FixedLine& out);
// The commonest shape of all, read from columns 1-32 of a line at least 32
// columns long: A and Z blanks then digits, columns 16-21 blank, and the
// excess nine characters in columns 24-32 (so position code 10): a digit or
// a sign, then digits and exactly one point. True only then, and `out` is
// what wallet_line_full gives; false for anything else.
bool wallet_line_common(std::string_view line, FixedLine& out);
}  // namespace detail

// Columns first..first+width-1 (1-based) of a line; a short line continues
// with blanks, which the number rules ignore.
inline std::string_view columns(std::string_view line, int first, int width) {
  const auto start = static_cast<std::size_t>(first - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(width));
}

}  // namespace ferund
