/*
 * Turns a decimal word into a double or float in three steps: the scanner settles whether the word
 * fits the grammar, a rewrite puts it in the spelling from_chars takes, and from_chars gives the
 * value. The later steps lean on the scan and do not check the syntax again. The functions share
 * no state.
 */
#include "base/decimal.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace ferund {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The word in the form from_chars takes: no plus sign, "e" for the exponent.
std::string normalized(std::string_view word) {
  std::string text;
  text.reserve(word.size());
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    // The scan has already refused a word such as "++5", so text is not empty when back() is
    // reached.
    if (c == '+' && (i == 0 || text.back() == 'e')) continue;
    text.push_back(c == 'E' || c == 'D' || c == 'd' ? 'e' : c);
  }
  return text;
}

// Whether a number that is out of range is too small rather than too large:
// its decimal order of magnitude (where its first non-zero digit stands,
// moved by the exponent) lies below 1.
bool underflows(std::string_view text) {
  // For "0.00123e-400" the two zeros after the point give order -2, and -2 - 400 is below 0: too
  // small. "123e400" gives 3 + 400: too large.
  long order = 0, exponent = 0;
  bool point = false, significant = false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      point = true;
    } else if (!significant && text[i] == '0') {
      if (point) --order;
    } else {
      significant = true;
      if (!point) ++order;
    }
  }
  if (i < text.size()) {
    bool negative = false;
    if (++i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Growth stops once the exponent has six digits, so a long run of digits cannot overflow it.
    for (; i < text.size(); ++i) exponent = exponent < 100000 ? exponent * 10 + (text[i] - '0') : exponent;
    if (negative) exponent = -exponent;
  }
  return order + exponent < 0;
}

// Parsing straight into T rounds a float once; going through double would round twice.
template <typename T>
std::optional<T> convert(std::string_view word) {
  const auto length = scan_decimal(word);
  if (!length || *length != word.size()) return std::nullopt;
  const std::string text = normalized(word);
  T value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars reports both extremes with the same error and leaves value unset, so the sign is
  // taken from the text.
  if (r.ec == std::errc::result_out_of_range && underflows(text)) return text[0] == '-' ? -T(0) : T(0);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::size_t> scan_decimal(std::string_view w) {
  std::size_t i = 0;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < w.size(); ++i) {
    if (is_digit(w[i])) {
      ++digits;
    } else if (w[i] == '.' && !point) {
      // A second point ends the scan: "1.2.3" gives length 3, which convert refuses as shorter
      // than the word.
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < w.size() && (w[i] == 'e' || w[i] == 'E' || w[i] == 'd' || w[i] == 'D')) {
    ++i;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < w.size() && is_digit(w[i])) ++i;
    if (i == start) return std::nullopt;
  }
  return i;
}

std::optional<double> decimal_to_double(std::string_view word) { return convert<double>(word); }

std::optional<float> decimal_to_float(std::string_view word) { return convert<float>(word); }

}  // namespace ferund
