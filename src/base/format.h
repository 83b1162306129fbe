#pragma once
// Numbers as text for the plot files, whatever locale the process runs in.
// printf reads LC_NUMERIC, so a host that has set a decimal-comma locale (a
// Python session under de_DE) would get "0,5" in SVG coordinates and Grace
// commands, which neither reader takes. These give printf's bytes in the C
// locale, built on std::to_chars, which never looks at a locale.
#include <string>

namespace ferund {

// printf's "%.*f": `decimals` digits after the point, no point for none,
// the exact binary value rounded to nearest with ties to even (0.125 at two
// decimals is "0.12"), "-0.00" for a negative value that rounds to zero.
// NaN and the infinities as printf writes them: "nan", "-nan", "inf",
// "-inf". A negative count means six, as in printf.
std::string fixed_decimals(double value, int decimals);

// printf's "%.*g": `precision` significant digits (none counts as one), in
// fixed notation when the decimal exponent lies from -4 to below the
// precision and in exponent notation ("1e+21", "1.5e-07") otherwise,
// trailing zeros and a trailing point dropped. A negative precision means
// six, as in printf.
std::string general_digits(double value, int precision);

}  // namespace ferund
