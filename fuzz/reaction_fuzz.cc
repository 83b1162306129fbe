// The reaction-code tokenizer and the nuclide lookup on arbitrary bytes.
// The first line of the input is the code as typed (any length). Every
// token the tokenizer accepts, and the five-byte windows starting in the
// first 16 bytes of the input, are then looked up, with the messages of a
// token that does not resolve.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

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

void check_lookup(const ferund::TokenField& field, int n) {
  const ferund::NuclideId id = ferund::lookup_nuclide(field, n);
  const std::string_view text(field.data(), field.size());
  if (id.ierr < 0 || id.ierr > 2) fault("lookup flag out of range", text);
  if (id.ierr == 0 && id.z > id.a) fault("resolved with Z greater than A", text);
  if (id.ierr == 2 && id.z <= id.a) fault("flag 2 without Z greater than A", text);
  if (id.ierr != 1 && (id.z < -1 || id.z > 103 || id.a < -1 || id.a > 999)) fault("Z or A out of any table", text);

  // The lookup with its messages: A and Z only on a resolved token, a
  // message on the terminal and as comment lines in the plot file otherwise.
  constexpr std::int32_t kUntouched = -12345;
  std::int32_t a = kUntouched, z = kUntouched;
  int ierr = -1;
  std::ostringstream term, plot;
  ferund::az(field, n, a, z, ierr, term, plot);
  if (ierr != id.ierr) fault("az and lookup_nuclide disagree", text);
  if (ierr == 1 && (a != kUntouched || z != kUntouched)) fault("az wrote A or Z for a symbol not found", text);
  if (ierr != 1 && (a != id.a || z != id.z)) fault("az wrote other A or Z", text);
  if ((ierr == 0) != term.str().empty()) fault("az message on the terminal does not match its flag", text);
  if ((ierr == 0) != plot.str().empty()) fault("az message in the plot file does not match its flag", text);
  std::istringstream lines(plot.str());
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') fault("plot file message line that Grace would read as data", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string code(bytes.substr(0, bytes.find('\n')));

  // The dialogue hands over the code padded to 25 characters; a raw line
  // of any length must at least be safe to cut.
  ferund::Tokens tokens;
  (void)ferund::tokenize(code, tokens);
  std::string padded = code.substr(0, ferund::kCodeWidth);
  padded.resize(ferund::kCodeWidth, ' ');
  const bool accepted = ferund::tokenize(padded, tokens);
  std::string_view want[4];
  const bool want_accepted = expected_cut(padded, want);
  if (accepted != want_accepted) fault(accepted ? "tokenize accepted a bad code" : "tokenize refused a code", code);
  if (accepted) {
    for (int k = 0; k < 4; ++k) {
      const auto& f = tokens.field[static_cast<std::size_t>(k)];
      const int n = tokens.length[static_cast<std::size_t>(k)];
      if (n < 0 || n > 5) fault("token length out of range", code);
      if (std::string_view(f.data(), static_cast<std::size_t>(n)) != want[k]) fault("token differs from the cut", code);
      for (std::size_t i = static_cast<std::size_t>(n); i < f.size(); ++i)
        if (f[i] != ' ') fault("token field not blank after the token", code);
      check_lookup(f, n);
    }
  }

  // Every window of the bytes as a token field, with every length. A token
  // comes from one line of input, so it never holds a line end.
  for (std::size_t at = 0; at < size && at < 16; ++at) {
    ferund::TokenField field;
    field.fill(' ');
    for (std::size_t i = 0; i < field.size() && at + i < size; ++i)
      field[i] = bytes[at + i] == '\n' ? ' ' : bytes[at + i];
    for (int n = 0; n <= 5; ++n) check_lookup(field, n);
  }
  return 0;
}
