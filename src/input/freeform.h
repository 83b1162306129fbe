#pragma once
// Free-form reading of terminal input.
//
// A read starts on a new line, skips blanks, tabs and empty lines, takes one
// item ended by a blank, tab, comma, slash or line end, and drops the rest of
// the line. A lone comma (an empty item) or a slash leaves the variable as it
// was. Carriage returns count as blanks, so CR LF input reads like LF input.
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace ferund {

enum class ItemStatus { kValue, kEmpty, kEnd };

struct Item {
  ItemStatus status;
  std::string word;  // the item's text when status is kValue
};

// Reads one item; kEnd when the input ends before any item.
Item read_item(std::istream& in);

// A number as typed: optional sign, digits with at most one point (".5" and
// "5." count), optional exponent E or D (either case) with an optionally
// signed integer. Anything else (inf, nan, hexadecimal, a lone sign or point,
// trailing letters, a value that overflows) is not a number.
std::optional<double> parse_number(std::string_view word);

// The fixed 25-column read of a reaction code: one line, cut after 25
// characters or padded with blanks; a trailing carriage return is dropped.
// Empty optional at the end of the input.
std::optional<std::string> read_code_line(std::istream& in);

}  // namespace ferund
