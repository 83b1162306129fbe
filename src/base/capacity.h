#pragma once
// The capacities of one run and the notes that say when one is reached. The
// notes are built from the constants, so a changed capacity changes its note.
#include <cstddef>
#include <string>
#include <string_view>

namespace ferund {

inline constexpr int kListCapacity = 10000;          // values in a beam-energy, angle or level list
inline constexpr int kStickCapacity = 10000;         // sticks stored over a whole run
inline constexpr int kWalletRecordCapacity = 10000;  // wallet.dat lines read per load
inline constexpr int kLevelRecordLimit = 151688;     // level_energy.dat records read per load
inline constexpr int kLevelsPerNuclide = 1000;       // levels kept for one nuclide

// Bounds on what is read of a data file at all, so that an endless or huge
// file costs bounded memory. No line of a mass table is near 1024
// characters (the evaluation's own lines have 135); the level file's bound
// leaves over 200 bytes for each record the loader may read.
inline constexpr std::size_t kWalletLineLimit = 1024;
// Each line with its line end, CR LF at most.
inline constexpr std::size_t kWalletByteLimit = kWalletRecordCapacity * (kWalletLineLimit + 2);
inline constexpr std::size_t kLevelByteLimit = std::size_t{32} << 20;

// The text of each note, without the leading blank of a free-form line;
// a note about a data file names the file read.
inline std::string stick_capacity_note() {
  return "Point capacity of " + std::to_string(kStickCapacity) + " reached; further points are not stored.";
}
inline std::string wallet_capacity_note(std::string_view file = "wallet.dat") {
  return std::string(file) + " has more than " + std::to_string(kWalletRecordCapacity) + " records; only the first " +
         std::to_string(kWalletRecordCapacity) + " are loaded.";
}
inline std::string level_limit_note(std::string_view file = "level_energy.dat") {
  return std::string(file) + " has more than " + std::to_string(kLevelRecordLimit) + " records; only the first " +
         std::to_string(kLevelRecordLimit) + " are read.";
}

}  // namespace ferund
