// The free-form terminal reader on arbitrary bytes: item reads, the number
// rule and the fixed 25-column read of a reaction code, each checked
// against the rule it implements.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "input/freeform.h"

namespace {

[[noreturn]] void fault(const char* what, std::string_view text) {
  std::fprintf(stderr, "freeform_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size() > 200 ? 200 : text.size()),
               text.data());
  std::abort();
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number as typed: sign, digits with at most one point, exponent E or D
// with an optionally signed integer. Returns the text strtod reads the same
// way (D turned into E), or nothing when the shape is wrong.
bool number_shape(std::string_view w, std::string& as_c) {
  std::size_t i = 0;
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < w.size(); ++i) {
    if (digit(w[i])) {
      ++digits;
    } else if (w[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  as_c.assign(w.substr(0, i));
  if (i == w.size()) return true;
  const char e = w[i++];
  if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
  as_c.push_back('e');
  if (i < w.size() && (w[i] == '+' || w[i] == '-')) as_c.push_back(w[i++]);
  if (i == w.size()) return false;
  for (; i < w.size(); ++i) {
    if (!digit(w[i])) return false;
    as_c.push_back(w[i]);
  }
  return true;
}

void check_number(std::string_view w) {
  const auto got = ferund::parse_number(w);
  std::string as_c;
  if (!number_shape(w, as_c)) {
    if (got) fault("parse_number took a word of the wrong shape", w);
    return;
  }
  errno = 0;
  const double want = std::strtod(as_c.c_str(), nullptr);
  if (std::isinf(want)) {  // a value that overflows is not a number
    if (got) fault("parse_number took a value that overflows", w);
    return;
  }
  if (!got) fault("parse_number refused a number", w);
  if (std::memcmp(&*got, &want, sizeof want) != 0) fault("parse_number gave another value than strtod", w);
}

bool separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '/'; }

// Item reads until the end: every read either ends the input or consumes at
// least one byte, and a word holds no separator.
void check_items(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  for (std::size_t reads = 0;; ++reads) {
    if (reads > bytes.size()) fault("read_item reads more items than there are bytes", bytes);
    const ferund::Item item = ferund::read_item(in);
    if (item.status == ferund::ItemStatus::kEnd) {
      if (in.peek() != std::char_traits<char>::eof()) fault("read_item ended before the end of the input", bytes);
      break;
    }
    if (item.status == ferund::ItemStatus::kEmpty) {
      if (!item.word.empty()) fault("an empty item carries text", item.word);
      continue;
    }
    if (item.word.empty()) fault("a value item without text", bytes);
    if (item.word.size() > 4097) fault("a word longer than the reader keeps", item.word);
    for (char c : item.word)
      if (separator(c)) fault("a word holds a separator", item.word);
    check_number(item.word);
  }
}

// Line by line, each code is the first 25 characters of its line, padded
// with blanks; a carriage return ending a line of at most 25 is dropped.
void check_code_lines(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    const std::size_t stop = nl == std::string_view::npos ? bytes.size() : nl;
    std::string_view line = bytes.substr(pos, stop - pos);
    if (line.size() <= 25 && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string want(line.substr(0, 25));
    want.resize(25, ' ');
    const auto got = ferund::read_code_line(in);
    if (!got) fault("read_code_line ended early", bytes);
    if (*got != want) fault("read_code_line gave another code", *got);
    pos = stop + 1;
  }
  if (ferund::read_code_line(in)) fault("read_code_line read past the end", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_items(bytes);
  check_code_lines(bytes);
  check_number(bytes);
  return 0;
}
