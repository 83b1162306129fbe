#pragma once
// Reaction codes in the short notation target(projectile,ejectile)residual,
// for example "28Si(p,t)" or "28Si(p,t)26Si".
#include <array>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/comments.h"
#include "input/nuclide.h"

namespace ferund {

inline constexpr int kCodeWidth = 25;

// The four tokens of a code, in scan order: target, projectile, ejectile,
// residual, each blank-filled beyond its length.
struct Tokens {
  std::array<TokenField, 4> field;
  std::array<int, 4> length{};
};

// Cuts a code (at most 25 characters are looked at; a shorter one reads as
// if padded with blanks) into its tokens. Each token ends at its own
// delimiter "(", ",", ")" and, for the residual, a blank; any other character
// belongs to the token. Nothing when a token would get a sixth character (a
// missing or misplaced delimiter always ends that way).
std::optional<Tokens> tokenize(std::string_view code);

struct Reaction {
  std::string code;  // the 25 characters as read, blank-padded
  Nuclide target, projectile, ejectile, residual;
};

// The verdict on one code line: the reaction, or the message lines the
// terminal and the plot file get (the retype text not included) and a
// one-line reason.
struct CodeCheck {
  std::optional<Reaction> reaction;
  std::vector<std::string> message;
  std::string reason;
};

// Pure: checks a code (padded or cut to 25 characters). A residual left out
// is worked out from the conservation of A and Z; a typed one that resolves
// to another A or Z is refused.
CodeCheck check_code(std::string_view code);

// The reaction as a code names it, whatever its case and whether the
// residual was typed: 28Si(p,t)26Si, 1H(16O,a)13N (nuclide_name: target and
// residual as nuclei, projectile and ejectile as particles).
std::string reaction_name(const Reaction& reaction);

// The retype text: 30 characters, written to the terminal without a line end.
inline constexpr std::string_view kRetype = " ERROR--Retype reaction code: ";

// The dialogue: asks for a reaction code until one is accepted. The message
// lines of a rejected code go to the terminal and then to `plot_comment`, the
// retype text after them likewise. The end of the input ends the run.
Reaction read_reaction(std::istream& in, std::ostream& term, const CommentSink& plot_comment);

}  // namespace ferund
