#pragma once
// Reaction codes in the short notation target(projectile,ejectile)residual,
// for example "28Si(p,t)" or "28Si(p,t)26Si".
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "input/nuclide.h"

namespace ferund {

inline constexpr int kCodeWidth = 25;

// The four tokens of a code, in scan order: target, projectile, ejectile,
// residual. Each field is blank-filled before a scan.
struct Tokens {
  std::array<TokenField, 4> field;
  std::array<int, 4> length{};
};

// Cuts a 25-character code into its tokens. Each token ends at its own
// delimiter "(", ",", ")" and, for the residual, a blank; any other
// character belongs to the token. False when a token would get a sixth
// character (a missing or misplaced delimiter always ends that way).
bool tokenize(const std::string& code, Tokens& tokens);

// The caller's result tables: 20 rows by 4 columns of A and Z, columns
// 1 projectile, 2 target, 3 ejectile, 4 residual (0-based here: 0..3).
using CodeTable = std::array<std::array<std::int32_t, 4>, 20>;
enum Column { kColProjectile = 0, kColTarget = 1, kColEjectile = 2, kColResidual = 3 };

// The retype text: 30 characters, written without a line end.
inline constexpr std::string_view kRetype = " ERROR--Retype reaction code: ";

// Asks for a reaction code until one is accepted; fills row `row` (0-based)
// of both tables and `code`. The end of the input ends the run.
void decifr(CodeTable& mass, CodeTable& charge, int row, std::string& code, std::istream& in, std::ostream& term,
            std::ostream& plot);

}  // namespace ferund
