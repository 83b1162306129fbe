#include "nucdata/fixedfield.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace ferund {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten: a mantissa below 2^53 divided or multiplied by one of
// these is rounded once, so the result is the double nearest the decimal.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

std::optional<long> fixed_integer(std::string_view field) {
  long value = 0;
  bool negative = false, sign_allowed = true, sign = false;
  int digits = 0;
  for (char c : field) {
    const unsigned d = static_cast<unsigned>(c - '0');
    if (d < 10) {
      if (++digits > 12) return std::nullopt;  // far beyond any field width used
      value = value * 10 + static_cast<long>(d);
      sign_allowed = false;
    } else if (c == ' ') {
      continue;
    } else if (sign_allowed && (c == '+' || c == '-')) {
      negative = c == '-';
      sign_allowed = false;
      sign = true;
    } else {
      return std::nullopt;
    }
  }
  if (sign && digits == 0) return std::nullopt;  // a sign alone is no number; blanks alone read 0
  return negative ? -value : value;
}

namespace {

struct RealParts {
  bool negative = false;
  std::uint64_t mantissa = 0;  // valid while digits <= 19
  std::string digits;          // only filled when the mantissa is too long
  int ndigits = 0;
  int fraction = 0;  // digits after the point
  bool point = false;
  long exponent = 0;
};

// The shape of a real field, blanks ignored anywhere. False for anything
// else.
bool split_real(std::string_view field, RealParts& r) {
  std::size_t i = 0, n = field.size();
  auto skip = [&] {
    while (i < n && field[i] == ' ') ++i;
  };
  skip();
  if (i < n && (field[i] == '+' || field[i] == '-')) {
    r.negative = field[i] == '-';
    ++i;
  }
  for (;; ++i) {
    skip();
    if (i == n) break;
    const char c = field[i];
    if (digit(c)) {
      if (r.ndigits < 19) {
        r.mantissa = r.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      } else {
        if (r.digits.empty()) r.digits = std::to_string(r.mantissa);
        r.digits.push_back(c);
      }
      ++r.ndigits;
      if (r.point) ++r.fraction;
    } else if (c == '.' && !r.point) {
      r.point = true;
    } else {
      break;
    }
  }
  if (r.ndigits == 0) return false;
  if (i == n) return true;
  const char e = field[i];
  if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
    ++i;
    skip();
  } else if (e != '+' && e != '-') {
    return false;
  }
  bool exp_negative = false;
  if (i < n && (field[i] == '+' || field[i] == '-')) {
    exp_negative = field[i] == '-';
    ++i;
  }
  int exp_digits = 0;
  for (;; ++i) {
    skip();
    if (i == n) break;
    if (!digit(field[i])) return false;
    if (r.exponent < 100000) r.exponent = r.exponent * 10 + (field[i] - '0');
    ++exp_digits;
  }
  if (exp_digits == 0) return false;
  if (exp_negative) r.exponent = -r.exponent;
  return true;
}

}  // namespace

bool fixed_real_valid(std::string_view field) {
  RealParts r;
  bool blank = true;
  for (char c : field) blank = blank && c == ' ';
  return blank || split_real(field, r);
}

std::optional<double> fixed_real(std::string_view field, int decimals) {
  RealParts r;
  bool blank = true;
  for (char c : field) blank = blank && c == ' ';
  if (blank) return 0.0;
  if (!split_real(field, r)) return std::nullopt;
  // The value is mantissa x 10^scale, rounded once.
  const long scale = r.exponent - (r.point ? r.fraction : decimals);
  if (r.ndigits <= 15 && scale >= -22 && scale <= 22) {
    const double m = static_cast<double>(r.mantissa);
    const double v = scale < 0 ? m / kPow10[-scale] : m * kPow10[scale];
    return r.negative ? -v : v;
  }
  std::string decimal;
  if (r.negative) decimal.push_back('-');
  decimal.append(r.digits.empty() ? std::to_string(r.mantissa) : r.digits);
  decimal.push_back('e');
  decimal.append(std::to_string(scale));
  double value = 0;
  auto res = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a number this file can hold.
    if (scale < 0) return r.negative ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (res.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace ferund
