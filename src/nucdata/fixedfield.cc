#include "nucdata/fixedfield.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ferund {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view columns(std::string_view line, int first, int width) {
  const auto start = static_cast<std::size_t>(first - 1);
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(width));
}

std::optional<long> fixed_integer(std::string_view field) {
  long value = 0;
  bool negative = false, sign_allowed = true;
  for (char c : field) {
    if (c == ' ') continue;
    if (sign_allowed && (c == '+' || c == '-')) {
      negative = c == '-';
      sign_allowed = false;
      continue;
    }
    if (!digit(c)) return std::nullopt;
    sign_allowed = false;
    if (value > 100000000) return std::nullopt;  // far beyond any field width used
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::optional<double> fixed_real(std::string_view field, int decimals) {
  // Gather the characters without blanks, then check the shape.
  char text[64];
  std::size_t n = 0;
  for (char c : field) {
    if (c == ' ') continue;
    if (n == sizeof text) return std::nullopt;
    text[n++] = c;
  }
  if (n == 0) return 0.0;
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  std::string mantissa;  // digits only
  bool point = false;
  int fraction_digits = 0;
  for (; i < n; ++i) {
    if (digit(text[i])) {
      mantissa.push_back(text[i]);
      if (point) ++fraction_digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissa.empty()) return std::nullopt;
  long exponent = 0;
  if (i < n) {
    if (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd') ++i;
    else if (text[i] != '+' && text[i] != '-') return std::nullopt;
    bool exp_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    if (i == n) return std::nullopt;
    for (; i < n; ++i) {
      if (!digit(text[i])) return std::nullopt;
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exp_negative) exponent = -exponent;
  }
  // The value is mantissa x 10^(exponent - fraction), rounded once.
  const long scale = exponent - (point ? fraction_digits : decimals);
  std::string decimal = (negative ? "-" : "") + mantissa + "e" + std::to_string(scale);
  double value = 0;
  auto r = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not a number this file can hold.
    if (scale < 0) return negative ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (r.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace ferund
