#pragma once
// "level_energy.dat": free-form records A, Z, E (keV), the records of one A
// in one unbroken block. Values are separated by blanks, tabs or one comma;
// a record may run over several lines; the rest of the line after a record's
// third value is skipped.
#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "run/records.h"

namespace ferund {

inline constexpr int kLevelRecordLimit = 151688;  // records read per call
inline constexpr int kLevelsPerNuclide = 1000;    // levels kept per nuclide

struct LevelResult {
  int records = 0;           // complete records read
  bool past_limit = false;   // something other than blanks follows the last record read
};

// Collects the levels of (a, z) from the bytes of a level file: the first
// block of records with mass number a, records of another Z in it passed
// over, each energy divided to MeV in 32-bit floating point. Sets count and
// energies[0..count); later entries are left alone. Throws run_failure
// naming `name` and the line of a value that cannot be read.
LevelResult parse_levels(std::string_view bytes, std::int32_t a, std::int32_t z, std::int32_t& count,
                         std::array<double, kListCap>& energies, std::string_view name = "level_energy.dat");

// loaden: reads dir/"level_energy.dat" (created empty when missing). The first
// call of a run that finds records past the read limit writes a free-form
// note to the terminal (once per run, tracked by *reported).
void loaden(const std::filesystem::path& dir, std::int32_t a, std::int32_t z, std::int32_t& count,
            std::array<double, kListCap>& energies, std::ostream& term, bool& reported);

}  // namespace ferund
