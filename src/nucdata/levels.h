#pragma once
// "level_energy.dat": free-form records A, Z, E (keV), the records of one A
// in one unbroken block. Values are separated by blanks, tabs or one comma;
// a record may run over several lines; the rest of the line after a record's
// third value is skipped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ferund {

struct LevelScanSummary {
  int records = 0;          // complete records read (at most the read limit)
  bool past_limit = false;  // something other than blanks follows the last record read
};

// The levels of (a, z) in the bytes of a level file: the first block of
// records with mass number a, records of another Z in it passed over, at
// most the first kLevelsPerNuclide, each energy divided from keV to MeV in
// 32-bit floating point. Every record up to the read limit is checked.
// Throws RunFailure naming `name` and the line of a value that cannot be
// read.
std::vector<double> parse_levels(std::string_view bytes, std::int32_t a, std::int32_t z,
                                 std::string_view name = "level_energy.dat", LevelScanSummary* summary = nullptr);

// The level file of a run, read again before every load: when the bytes
// are those checked last time, the index of their blocks still holds.
class LevelCache {
 public:
  LevelCache();
  ~LevelCache();
  LevelCache(const LevelCache&) = delete;
  LevelCache& operator=(const LevelCache&) = delete;

  // Where the next reading of the file goes (its memory is kept between
  // readings).
  std::string& read_buffer();
  // Takes the bytes now in read_buffer(): checks every record unless they are
  // the bytes taken last time. Throws as parse_levels. The read buffer's
  // memory is given back afterwards: only the bytes taken are kept.
  void take(std::string_view name = "level_energy.dat");
  // The bytes taken last, for a reading that compares before it copies;
  // nothing before the first take.
  const std::string* taken_bytes() const;
  // The levels of (a, z) in the bytes taken last.
  std::vector<double> levels(std::int32_t a, std::int32_t z) const;
  const LevelScanSummary& summary() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ferund
