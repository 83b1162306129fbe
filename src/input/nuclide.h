#pragma once
// Nuclide tokens of a reaction code: "28Si", "3He", "p", "a", "g" ...
#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace ferund {

// A token as the reaction-code parser hands it over: a field of five
// characters (blank-filled) and the number of characters that are the token.
using TokenField = std::array<char, 5>;

// Upper-cases the first n (at most two) characters of a two-character field.
std::array<char, 2> upper(std::array<char, 2> text, int n);

struct NuclideId {
  int ierr = 0;        // 0 resolved, 1 not found, 2 Z greater than A
  std::int32_t a = 0;  // valid when ierr != 1
  std::int32_t z = 0;
};

// Pure lookup: leading digits give A (at most the first three), the next
// two characters the symbol; a token without digits must be a light
// particle (P N D T A G E).
NuclideId lookup_nuclide(const TokenField& field, int n);

// The lookup with its messages: on ierr 1 or 2 the message goes to the
// terminal and then, as Grace comment lines, into the plot file. A and Z are
// written only when the token resolves.
void az(const TokenField& field, int n, std::int32_t& a, std::int32_t& z, int& ierr, std::ostream& term,
        std::ostream& plot);

}  // namespace ferund
