#pragma once
// "wallet.dat": one nuclide per line, fixed columns.
//   1-3   A (integer)            13-15 Z (integer)
//   7-8   two characters, read but not used
//   16-21 a number with 3 implied decimals, read and checked but not used
//   24-33 mass-excess text in MeV, ended by a blank
// Columns 4-6, 9-12, 22-23 and everything after 33 are skipped.
#include <filesystem>
#include <ostream>
#include <string_view>

#include "nucdata/masses.h"

namespace ferund {

inline constexpr int kWalletCap = 10000;     // records loaded per call
inline constexpr double kWalletMeVPerU = 931.5;  // excess -> u; not the sweep's constant

struct WalletResult {
  int records = 0;         // records loaded
  bool truncated = false;  // the file held more than kWalletCap records
};

// Position code of a mass-excess text t (columns 24-33): the first of its
// characters 4..9 that is a blank, or 10 when none is.
int position_code(std::string_view t);

// Loads the bytes of a wallet file into the table (later records replace
// earlier ones, nothing is cleared). Throws run_failure naming `name` and the
// line of a field that breaks the fixed-field number rule.
WalletResult parse_wallet(std::string_view bytes, masses& table, std::string_view name = "wallet.dat");

// Reads dir/"wallet.dat" into the table. A missing file ends the run. The
// first load of a run that finds more than kWalletCap records writes a
// free-form note to the terminal (once per run, tracked by *reported).
void loadmass(const std::filesystem::path& dir, masses& table, std::ostream& term, bool& reported);

}  // namespace ferund
