#include "base/format.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace ferund {
namespace {

// Most numbers fit here; the long ones (1e300 in fixed notation, a large
// precision) go to a string sized for the longest the format can give.
constexpr std::size_t kShortText = 64;

std::string formatted(double value, std::chars_format style, int precision, std::size_t longest) {
  char buf[kShortText];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, style, precision);
  if (r.ec == std::errc{}) return std::string(buf, r.ptr);
  std::string text(longest, '\0');
  r = std::to_chars(text.data(), text.data() + text.size(), value, style, precision);
  text.resize(r.ec == std::errc{} ? static_cast<std::size_t>(r.ptr - text.data()) : 0);
  return text;
}

std::size_t digits_asked(int precision) { return precision < 0 ? 6 : static_cast<std::size_t>(precision); }

}  // namespace

std::string fixed_decimals(double value, int decimals) {
  // A sign, the integer digits of the largest double (309), the point and
  // the decimals.
  constexpr auto kIntegerDigits = static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10) + 1;
  return formatted(value, std::chars_format::fixed, decimals, 2 + kIntegerDigits + digits_asked(decimals));
}

std::string general_digits(double value, int precision) {
  // The significant digits with at most a sign, "0.000" in front (an
  // exponent down to -4 stays fixed) or a point and "e-308" around them.
  return formatted(value, std::chars_format::general, precision, 16 + digits_asked(precision));
}

}  // namespace ferund
