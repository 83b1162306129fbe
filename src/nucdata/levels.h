#pragma once
// "level_energy.dat": free-form records A, Z, E (keV), the records of one A
// in one unbroken block. Values are separated by blanks, tabs or one comma;
// a record may run over several lines; the rest of the line after a record's
// third value is skipped.
#include <cstdint>
#include <memory>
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

// The index of the blocks of the level file's bytes as taken last. The run
// reads the file again on every reaction and takes its bytes again only when
// the reading reports them changed; the levels of any nuclide then come from
// the index without a record being checked again.
class LevelCache {
 public:
  LevelCache();
  ~LevelCache();
  LevelCache(const LevelCache&) = delete;
  LevelCache& operator=(const LevelCache&) = delete;

  // Checks every record of `bytes` up to the read limit and indexes their
  // blocks. The bytes are not copied: they must stay in place and unchanged
  // until the next take. Throws as parse_levels; nothing is then held.
  void take(std::string_view bytes, std::string_view name = "level_energy.dat");
  // The levels of (a, z) in the bytes taken last; none before a take.
  std::vector<double> levels(std::int32_t a, std::int32_t z) const;
  const LevelScanSummary& summary() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ferund
