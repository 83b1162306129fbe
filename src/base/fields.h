#pragma once
// Fixed-width fields of a formatted line. Numbers are formatted with
// std::to_chars, so neither the locale nor hand-made rounding can change a
// byte.
#include <string>
#include <string_view>

namespace ferund {

// The first w characters of a longer text, or a shorter one after blanks.
std::string text_field(std::string_view text, int w);

// Fixed point, w wide with d decimals: nearest rounding of the exact binary
// value (an exact tie to the even digit), a zero before the point below 1, a
// minus sign kept on a negative value that rounds to zero ("-0.0000"), and w
// asterisks when the result needs more than w characters.
std::string fixed_field(double value, int w, int d);

// Integer right-aligned in w characters, w asterisks when too wide.
std::string int_field(long long value, int w);

// As above, but a number too wide for its field is written in full rather
// than as asterisks. Used where Grace must parse the number (data rows and
// label anchors), so a band of 10 or more stays a number.
std::string fixed_field_full(double value, int w, int d);
std::string int_field_full(long long value, int w);

// A number in the shortest form that reads back to the same double.
std::string shortest(double value);

}  // namespace ferund
