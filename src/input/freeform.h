#pragma once
// Free-form reading of terminal input.
//
// A read starts on a new line, skips blanks, tabs and empty lines, takes one
// item ended by a blank, tab, comma, slash or line end, and drops the rest of
// the line. A lone comma (an empty item) or a slash leaves the variable as it
// was. Carriage returns count as blanks, so CR LF input reads like LF input.
// Numbers follow the grammar of base/decimal.h (decimal_to_double).
#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace ferund {

enum class ItemStatus { kValue, kEmpty, kEnd };

struct Item {
  ItemStatus status;
  std::string word;  // the item's text when status is kValue
};

// A word of any length is read in full, with two exceptions that keep a
// never-ending word from taking all memory. A run of leading zeros (after an
// optional sign) is kept as one zero: neither the value nor the verdict of
// the number grammar changes, nor the first character. A word that still
// exceeds kMaxWord characters keeps its first kMaxWord and gets the marker
// kCutMarker, which no number accepts: such a word is never a number.
inline constexpr std::size_t kMaxWord = std::size_t{4} << 20;
inline constexpr char kCutMarker = '\x01';

// Reads one item; kEnd when the input ends before any item.
Item read_item(std::istream& in);

// The fixed 25-column read of a reaction code: one line, cut after 25
// characters or padded with blanks; a trailing carriage return is dropped.
// Empty optional at the end of the input.
std::optional<std::string> read_code_line(std::istream& in);

}  // namespace ferund
