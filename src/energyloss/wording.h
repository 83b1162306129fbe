#pragma once
// How the energy-loss messages show numbers and quote the text of a file or
// a description.
#include <charconv>
#include <string>
#include <string_view>

namespace ferund::wording {

// Six significant figures, shortest form: "0.01", "2992.11", "1e-06".
inline std::string shown(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// In double quotes, at most 80 characters, a byte that is not printable
// ASCII as \xNN.
inline std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text.substr(0, 80)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + (text.size() > 80 ? "...\"" : "\"");
}

}  // namespace ferund::wording
