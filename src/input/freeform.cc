#include "input/freeform.h"

#include <charconv>
#include <cmath>

namespace ferund {
namespace {

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

void drop_rest_of_line(std::istream& in) {
  for (int c = in.get(); c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
  }
}

// Whether a number that is out of range is too small rather than too
// large: its decimal order of magnitude (where its first non-zero digit
// stands, moved by the exponent) lies below 1.
bool underflows(std::string_view text) {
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
    for (; i < text.size(); ++i) exponent = exponent < 100000 ? exponent * 10 + (text[i] - '0') : exponent;
    if (negative) exponent = -exponent;
  }
  return order + exponent < 0;
}

}  // namespace

Item read_item(std::istream& in) {
  int c = in.get();
  while (c != std::char_traits<char>::eof() && (is_blank(c) || c == '\n')) c = in.get();
  if (c == std::char_traits<char>::eof()) return {ItemStatus::kEnd, {}};
  if (c == ',' || c == '/') {
    drop_rest_of_line(in);
    return {ItemStatus::kEmpty, {}};
  }
  // A word longer than any number or answer can be is kept short, with a
  // marker that no number accepts, so a runaway line costs no memory.
  constexpr std::size_t kMaxWord = 4096;
  std::string word;
  while (c != std::char_traits<char>::eof() && !is_blank(c) && c != '\n' && c != ',' && c != '/') {
    if (word.size() < kMaxWord) {
      word.push_back(static_cast<char>(c));
    } else if (word.size() == kMaxWord) {
      word.push_back('\x01');
    }
    c = in.get();
  }
  if (c != std::char_traits<char>::eof() && c != '\n') drop_rest_of_line(in);
  return {ItemStatus::kValue, std::move(word)};
}

std::optional<double> parse_number(std::string_view w) {
  // Check the shape first; from_chars alone would take "inf", "nan" and more.
  std::string text;
  std::size_t i = 0;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) {
    if (w[i] == '-') text.push_back('-');
    ++i;
  }
  int digits = 0, points = 0;
  for (; i < w.size(); ++i) {
    char c = w[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      if (++points > 1) return std::nullopt;
    } else {
      break;
    }
    text.push_back(c);
  }
  if (digits == 0) return std::nullopt;
  if (i < w.size()) {
    char e = w[i];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return std::nullopt;
    text.push_back('e');
    ++i;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) text.push_back(w[i++]);
    int exp_digits = 0;
    for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i, ++exp_digits) text.push_back(w[i]);
    if (exp_digits == 0 || i != w.size()) return std::nullopt;
  }
  double value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range && underflows(text)) return text[0] == '-' ? -0.0 : 0.0;
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> read_code_line(std::istream& in) {
  int c = in.get();
  if (c == std::char_traits<char>::eof()) return std::nullopt;
  std::string line;
  std::size_t length = 0;
  for (; c != std::char_traits<char>::eof() && c != '\n'; c = in.get(), ++length) {
    if (line.size() < 25) line.push_back(static_cast<char>(c));
  }
  // A CR LF line end: the carriage return is not part of the code.
  if (length <= 25 && !line.empty() && line.back() == '\r') line.pop_back();
  line.resize(25, ' ');
  return line;
}

}  // namespace ferund
