#pragma once
// The free-form number grammar shared by the terminal and level_energy.dat:
// an optional sign, digits with at most one decimal point (at least one
// digit: ".5" and "5." count, "." does not), and optionally an exponent,
// the letter E or D in either case followed by an optionally signed
// integer. The fixed-column fields of wallet.dat follow another grammar
// (blanks ignored, implied decimals) and have their own reader.
#include <optional>
#include <string_view>

namespace ferund {

// The length of the number at the start of `text`, scanned as far as the
// grammar allows; nothing when the start is no number (no digit, or an
// exponent letter without digits after it). The caller decides what may
// follow the number.
std::optional<std::size_t> scan_decimal(std::string_view text);

// A whole word read as a double, rounded once from its decimal value. An
// out-of-range value too small for a double reads as zero (with its sign),
// one too large is no number. Nothing when the word is not exactly one
// number of the grammar.
std::optional<double> decimal_to_double(std::string_view word);

// As above, in single precision (the level energies are 32-bit floats).
std::optional<float> decimal_to_float(std::string_view word);

}  // namespace ferund
