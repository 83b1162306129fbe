// The free-form terminal reader on arbitrary bytes: item reads, the number
// grammar and the fixed 25-column read of a reaction code, each checked
// against a model of the rule it implements.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "base/decimal.h"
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
  const auto got = ferund::decimal_to_double(w);
  std::string as_c;
  if (!number_shape(w, as_c)) {
    if (got) fault("decimal_to_double took a word of the wrong shape", w);
    return;
  }
  errno = 0;
  const double want = std::strtod(as_c.c_str(), nullptr);
  if (std::isinf(want)) {  // a value that overflows is not a number
    if (got) fault("decimal_to_double took a value that overflows", w);
    return;
  }
  if (!got) fault("decimal_to_double refused a number", w);
  if (std::memcmp(&*got, &want, sizeof want) != 0) fault("decimal_to_double gave another value than strtod", w);
}

bool separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '/'; }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The item the reader should give at `pos`, which it moves past the item and
// past the rest of its line: the word in full, a run of leading zeros (after
// a sign) kept as one zero, and a word beyond kMaxWord cut and marked.
ferund::Item model_item(std::string_view bytes, std::size_t& pos, std::string_view& typed) {
  while (pos < bytes.size() && (blank(bytes[pos]) || bytes[pos] == '\n')) ++pos;
  if (pos == bytes.size()) return {ferund::ItemStatus::kEnd, {}};
  ferund::Item item{ferund::ItemStatus::kEmpty, {}};
  if (bytes[pos] != ',' && bytes[pos] != '/') {
    std::size_t stop = pos;
    while (stop < bytes.size() && !separator(bytes[stop])) ++stop;
    std::string_view raw = bytes.substr(pos, stop - pos);
    typed = raw;
    std::string word;
    if (raw[0] == '+' || raw[0] == '-') {
      word.push_back(raw[0]);
      raw.remove_prefix(1);
    }
    if (!raw.empty() && raw[0] == '0') {
      while (raw.size() > 1 && raw[1] == '0') raw.remove_prefix(1);
    }
    word.append(raw);
    if (word.size() > ferund::kMaxWord) {
      word.resize(ferund::kMaxWord);
      word.push_back(ferund::kCutMarker);
    }
    item = {ferund::ItemStatus::kValue, std::move(word)};
    pos = stop;
  }
  if (pos < bytes.size() && bytes[pos] != '\n') {
    const std::size_t nl = bytes.find('\n', pos);
    pos = nl == std::string_view::npos ? bytes.size() : nl;
  }
  if (pos < bytes.size()) ++pos;  // the line end
  return item;
}

// Item reads until the end, each the item of the model; every value item is
// then checked against the number grammar.
void check_items(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::size_t pos = 0;
  for (std::size_t reads = 0;; ++reads) {
    if (reads > bytes.size()) fault("read_item reads more items than there are bytes", bytes);
    const ferund::Item item = ferund::read_item(in);
    std::string_view typed;
    const ferund::Item want = model_item(bytes, pos, typed);
    if (item.status != want.status) fault("read_item gave another kind of item", bytes);
    if (item.word != want.word) fault("read_item gave another word", item.word);
    if (item.status == ferund::ItemStatus::kEnd) {
      if (in.peek() != std::char_traits<char>::eof()) fault("read_item ended before the end of the input", bytes);
      break;
    }
    if (item.status != ferund::ItemStatus::kValue) continue;
    check_number(item.word);
    // Keeping leading zeros as one changes neither the verdict nor the value.
    const auto kept = ferund::decimal_to_double(item.word), as_typed = ferund::decimal_to_double(typed);
    if (kept.has_value() != as_typed.has_value() || (kept && std::memcmp(&*kept, &*as_typed, sizeof(double)) != 0))
      fault("the zeros kept as one changed the number", typed);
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
