#pragma once
// The two ways the level loader reads a file, side by side, for the tests,
// the fuzz target and the benchmark that hold them to giving the same
// result. The run itself only uses levels.h.
//
// The full rule is the table-driven scanner: it checks the syntax of every
// record, whatever its shape. The quick path takes the common shape of a
// record, one record per line ("A Z E", blanks between, digits, at most one
// point in the energy) 64 bytes at a time, and hands every other line to the
// full rule; both must give the same index, the same levels and the same
// error (message and line) on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "nucdata/levels.h"

namespace ferund {

enum class LevelPath {
  kFull,         // the table-driven scanner alone
  kQuickScalar,  // the quick path, bytes classified eight at a time in 64-bit words
  kQuickSimd,    // the quick path, bytes classified sixteen at a time with SSE2 (x86-64)
  kBest,         // what the run uses
};

// The first block of one mass number: where its first record's A starts and
// how many records the block holds.
struct LevelBlockEntry {
  std::int32_t a = 0;
  std::size_t offset = 0;
  int records = 0;
  bool operator==(const LevelBlockEntry&) const = default;
};

struct LevelIndexDump {
  LevelScanSummary summary;
  std::vector<LevelBlockEntry> blocks;  // ordered by A
};

// The index the loader builds of `bytes` on `path`. Throws RunFailure as
// parse_levels does.
LevelIndexDump index_level_bytes(std::string_view bytes, LevelPath path, std::string_view name = "level_energy.dat");

// parse_levels on `path`.
std::vector<double> parse_levels_on(LevelPath path, std::string_view bytes, std::int32_t a, std::int32_t z,
                                    std::string_view name = "level_energy.dat", LevelScanSummary* summary = nullptr);

}  // namespace ferund
