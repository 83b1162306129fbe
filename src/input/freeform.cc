#include "input/freeform.h"

namespace ferund {
namespace {

constexpr int kEof = std::char_traits<char>::eof();

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

bool ends_word(int c) { return c == kEof || is_blank(c) || c == '\n' || c == ',' || c == '/'; }

void drop_rest_of_line(std::istream& in) {
  for (int c = in.get(); c != kEof && c != '\n'; c = in.get()) {
  }
}

// Whether the word so far is a lone zero, signed or not: a further zero
// adds nothing to it.
bool lone_zero(const std::string& word) { return word == "0" || word == "+0" || word == "-0"; }

}  // namespace

Item read_item(std::istream& in) {
  int c = in.get();
  while (c != kEof && (is_blank(c) || c == '\n')) c = in.get();
  if (c == kEof) return {ItemStatus::kEnd, {}};
  if (c == ',' || c == '/') {
    drop_rest_of_line(in);
    return {ItemStatus::kEmpty, {}};
  }
  std::string word;
  bool cut = false;
  for (; !ends_word(c); c = in.get()) {
    if (cut || (c == '0' && lone_zero(word))) continue;
    if (word.size() == kMaxWord) {
      word.push_back(kCutMarker);
      cut = true;
      continue;
    }
    word.push_back(static_cast<char>(c));
  }
  if (c != kEof && c != '\n') drop_rest_of_line(in);
  return {ItemStatus::kValue, std::move(word)};
}

std::optional<std::string> read_code_line(std::istream& in) {
  int c = in.get();
  if (c == kEof) return std::nullopt;
  std::string line;
  std::size_t length = 0;
  for (; c != kEof && c != '\n'; c = in.get(), ++length) {
    if (line.size() < 25) line.push_back(static_cast<char>(c));
  }
  // A CR LF line end: the carriage return is not part of the code.
  if (length <= 25 && !line.empty() && line.back() == '\r') line.pop_back();
  line.resize(25, ' ');
  return line;
}

}  // namespace ferund
