#pragma once
// Fixed-column reading shared by the converters of the public evaluations.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace convert {

// A malformed input line; the message names the file and line.
struct input_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline std::string where(const std::string& file, long line) { return file + ":" + std::to_string(line) + ": "; }

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Columns of a line, 1-based and inclusive.
struct span {
  std::size_t first, last;
};

// The columns of a line, blanks past its end.
inline std::string columns(const std::string& line, span s) {
  std::string out(s.last - s.first + 1, ' ');
  for (std::size_t c = s.first; c <= s.last && c <= line.size(); ++c) out[c - s.first] = line[c - 1];
  return out;
}

inline std::string named(span s) { return "columns " + std::to_string(s.first) + "-" + std::to_string(s.last); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool is_printable(char c) { return c >= ' ' && c <= '~'; }

// Text from an input file as a message shows it: a byte that is not
// printable ASCII as \xNN.
inline std::string shown(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    if (is_printable(c)) {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace convert
