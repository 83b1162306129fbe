// The reaction-code tokenizer, the code check and the nuclide lookup on
// arbitrary bytes. The first line of the input is the code as typed (any
// length); every token the tokenizer accepts, and the five-byte windows
// starting in the first 16 bytes of the input, are looked up with their
// messages. The whole input then goes through the dialogue, line by line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "input/nuclide.h"
#include "input/reaction.h"

namespace {

[[noreturn]] void fault(const char* what, std::string_view text) {
  std::fprintf(stderr, "reaction_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size() > 200 ? 200 : text.size()),
               text.data());
  std::abort();
}

// The cut as the dialogue describes it: target up to the first "(",
// projectile up to the next ",", ejectile up to the next ")", residual up to
// the next blank, each token at most 5 characters, within the first 25.
bool expected_cut(std::string_view code, std::string_view (&token)[4]) {
  code = code.substr(0, ferund::kCodeWidth);
  static constexpr char kEnds[4] = {'(', ',', ')', ' '};
  std::size_t from = 0;
  for (int k = 0; k < 4; ++k) {
    const std::size_t at = code.find(kEnds[k], from);
    const std::size_t stop = at == std::string_view::npos ? code.size() : at;
    if (stop - from > 5) return false;
    if (at == std::string_view::npos) return false;
    token[k] = code.substr(from, stop - from);
    from = at + 1;
  }
  return true;
}

ferund::NuclideLookup check_lookup(const ferund::TokenField& field, int n) {
  using ferund::LookupStatus;
  const ferund::NuclideLookup got = ferund::lookup_nuclide(field, n);
  const std::string_view text(field.data(), field.size());
  const ferund::Nuclide& nuc = got.nuclide;
  if (got.status != LookupStatus::kFound && got.status != LookupStatus::kNotFound &&
      got.status != LookupStatus::kZAboveA)
    fault("lookup status out of range", text);
  if (got.status == LookupStatus::kFound && nuc.z > nuc.a) fault("resolved with Z greater than A", text);
  if (got.status == LookupStatus::kZAboveA && nuc.z <= nuc.a) fault("Z above A without Z greater than A", text);
  if (got.status != LookupStatus::kNotFound && (nuc.z < -1 || nuc.z > 103 || nuc.a < -1 || nuc.a > 999))
    fault("Z or A out of any table", text);

  // A message and a reason exactly for a token that does not resolve; the
  // message names the five-character field.
  const auto message = ferund::lookup_message(got, field);
  const std::string reason = ferund::lookup_reason(got, field, n);
  const bool found = got.status == LookupStatus::kFound;
  if (found != message.empty()) fault("message does not match the lookup status", text);
  if (found != reason.empty()) fault("reason does not match the lookup status", text);
  if (!found) {
    if (message.size() != 3 || !message[0].empty()) fault("message is not three lines after an empty one", text);
    if (message[1].find(text) == std::string::npos && message[2].find(text) == std::string::npos)
      fault("message does not name the token field", text);
    if (reason.find('\n') != std::string::npos) fault("reason of more than one line", reason);
  }
  return got;
}

bool same(const ferund::Nuclide& a, const ferund::Nuclide& b) { return a.a == b.a && a.z == b.z; }

// check_code against the tokens and lookups it is made of.
void check_verdict(const std::string& code) {
  const ferund::CodeCheck check = ferund::check_code(code);
  std::string padded = code.substr(0, ferund::kCodeWidth);
  padded.resize(ferund::kCodeWidth, ' ');
  const auto tokens = ferund::tokenize(padded);
  if (check.reaction.has_value() == !check.reason.empty()) fault("a verdict with both or neither reason", code);
  if (check.reaction && !check.message.empty()) fault("an accepted code with a message", code);
  if (!tokens) {
    if (check.reaction || !check.message.empty()) fault("a code the tokenizer refuses got further", code);
    return;
  }
  ferund::Nuclide nuclide[4];
  const int looked_up = tokens->length[3] == 0 ? 3 : 4;
  for (int k = 0; k < looked_up; ++k) {
    const auto& field = tokens->field[static_cast<std::size_t>(k)];
    const ferund::NuclideLookup lookup = ferund::lookup_nuclide(field, tokens->length[static_cast<std::size_t>(k)]);
    if (lookup.status != ferund::LookupStatus::kFound) {
      if (check.reaction) fault("accepted with a token that does not resolve", code);
      if (check.message != ferund::lookup_message(lookup, field)) fault("not the first failed lookup's message", code);
      return;
    }
    nuclide[k] = lookup.nuclide;
  }
  const ferund::Nuclide conserved{nuclide[1].a + nuclide[0].a - nuclide[2].a,
                                  nuclide[1].z + nuclide[0].z - nuclide[2].z};
  if (looked_up == 4 && !same(nuclide[3], conserved)) {
    if (check.reaction) fault("accepted a residual that does not conserve A and Z", code);
    if (check.message.size() != 3) fault("conservation message is not three lines", code);
    return;
  }
  if (!check.reaction) fault("refused a code that resolves and conserves", code);
  const ferund::Reaction& r = *check.reaction;
  if (r.code != padded) fault("reaction code is not the padded 25 columns", code);
  if (!same(r.target, nuclide[0]) || !same(r.projectile, nuclide[1]) || !same(r.ejectile, nuclide[2]) ||
      !same(r.residual, conserved))
    fault("reaction nuclides differ from the lookups", code);
}

// The dialogue over the whole input: it ends with a reaction or with the end
// of the input, and every line the plot file gets is a comment or empty.
void check_dialogue(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::ostringstream term;
  std::string plot;
  const ferund::CommentSink sink = [&plot](std::string_view line) {
    if (line.find('\n') != std::string_view::npos) fault("comment line with a line end", line);
    plot += line.empty() ? std::string("\n") : "#" + std::string(line) + "\n";
  };
  try {
    const ferund::Reaction r = ferund::read_reaction(in, term, sink);
    if (!ferund::check_code(r.code).reaction) fault("the dialogue accepted a code check_code refuses", r.code);
  } catch (const ferund::RunFailure&) {
    if (in.peek() != std::char_traits<char>::eof()) fault("end of input reported before the end", bytes);
  }
  const std::string shown = term.str();
  const std::size_t retypes = [&] {
    std::size_t n = 0;
    for (std::size_t at = shown.find(ferund::kRetype); at != std::string::npos;
         at = shown.find(ferund::kRetype, at + 1))
      ++n;
    return n;
  }();
  std::size_t comment_retypes = 0;
  for (std::size_t at = plot.find(ferund::kRetype); at != std::string::npos; at = plot.find(ferund::kRetype, at + 1))
    ++comment_retypes;
  if (retypes != comment_retypes) fault("terminal and plot file disagree on the retype count", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string code(bytes.substr(0, bytes.find('\n')));

  // The dialogue hands over the code padded to 25 characters; a raw line
  // of any length cuts the same way.
  std::string padded = code.substr(0, ferund::kCodeWidth);
  padded.resize(ferund::kCodeWidth, ' ');
  const auto tokens = ferund::tokenize(padded);
  const auto raw_tokens = ferund::tokenize(code);
  if (tokens.has_value() != raw_tokens.has_value()) fault("the raw and the padded code cut differently", code);
  std::string_view want[4];
  const bool want_accepted = expected_cut(padded, want);
  if (tokens.has_value() != want_accepted)
    fault(tokens ? "tokenize accepted a bad code" : "tokenize refused a code", code);
  if (tokens) {
    for (int k = 0; k < 4; ++k) {
      const auto& f = tokens->field[static_cast<std::size_t>(k)];
      const int n = tokens->length[static_cast<std::size_t>(k)];
      if (n < 0 || n > 5) fault("token length out of range", code);
      if (std::string_view(f.data(), static_cast<std::size_t>(n)) != want[k]) fault("token differs from the cut", code);
      if (f != raw_tokens->field[static_cast<std::size_t>(k)])
        fault("the raw and the padded code cut differently", code);
      for (std::size_t i = static_cast<std::size_t>(n); i < f.size(); ++i)
        if (f[i] != ' ') fault("token field not blank after the token", code);
      check_lookup(f, n);
    }
  }
  check_verdict(code);

  // Every window of the bytes as a token field, with every length. A token
  // comes from one line of input, so it never holds a line end.
  for (std::size_t at = 0; at < size && at < 16; ++at) {
    ferund::TokenField field;
    field.fill(' ');
    for (std::size_t i = 0; i < field.size() && at + i < size; ++i)
      field[i] = bytes[at + i] == '\n' ? ' ' : bytes[at + i];
    for (int n = 0; n <= 5; ++n) check_lookup(field, n);
  }
  check_dialogue(bytes);
  return 0;
}
