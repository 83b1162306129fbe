// The level loader's quick path against its full rule on arbitrary bytes:
// the table-driven scanner alone, the quick path with bytes classified in
// 64-bit words and the quick path with SSE2 must give the same index (every
// first block of an A: offset and record count), the same record count and
// past-limit flag, the same levels for a few nuclides, or the same error
// (message and line). The first two bytes choose a nuclide; the rest is the
// file, also read repeated, so that its lines meet the quick path's 64-byte
// windows at every offset and a record can cross from one window into the
// next.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "nucdata/levels_scan.h"

namespace {

using ferund::LevelPath;

struct Outcome {
  bool failed = false;
  std::string message;
  ferund::LevelIndexDump index;
  std::vector<std::vector<double>> levels;
};

Outcome read(LevelPath path, std::string_view bytes, const std::vector<std::pair<std::int32_t, std::int32_t>>& asked) {
  Outcome o;
  try {
    o.index = ferund::index_level_bytes(bytes, path);
    for (auto [a, z] : asked) o.levels.push_back(ferund::parse_levels_on(path, bytes, a, z));
  } catch (const ferund::RunFailure& f) {
    o.failed = true;
    o.message = f.what();
  }
  return o;
}

bool same_levels(const std::vector<double>& x, const std::vector<double>& y) {
  return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

const char* difference(const Outcome& x, const Outcome& y) {
  if (x.failed != y.failed) return "one reading fails, the other does not";
  if (x.message != y.message) return "different error messages";
  if (x.failed) return nullptr;
  if (x.index.summary.records != y.index.summary.records) return "different record counts";
  if (x.index.summary.past_limit != y.index.summary.past_limit) return "different past-limit flags";
  if (x.index.blocks != y.index.blocks) return "different block indexes";
  for (std::size_t i = 0; i < x.levels.size(); ++i)
    if (!same_levels(x.levels[i], y.levels[i])) return "different levels";
  return nullptr;
}

void compare(std::string_view bytes, std::int32_t a, std::int32_t z) {
  // The nuclide chosen, and the first one of every block the full rule found
  // (up to a few), with the Z of the chosen one.
  std::vector<std::pair<std::int32_t, std::int32_t>> asked = {{a, z}};
  const Outcome full = read(LevelPath::kFull, bytes, asked);
  if (!full.failed) {
    for (std::size_t i = 0; i < full.index.blocks.size() && i < 4; ++i) asked.push_back({full.index.blocks[i].a, z});
  }
  const Outcome reference = asked.size() == 1 ? full : read(LevelPath::kFull, bytes, asked);
  for (LevelPath path : {LevelPath::kQuickScalar, LevelPath::kQuickSimd, LevelPath::kBest}) {
    const Outcome quick = read(path, bytes, asked);
    if (const char* what = difference(reference, quick)) {
      std::fprintf(stderr, "levels_quick_fuzz: path %d: %s\n  full:  %s\n  quick: %s\n", static_cast<int>(path), what,
                   reference.message.c_str(), quick.message.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  const std::int32_t a = static_cast<std::int32_t>(data[0] % 64) - 1;
  const std::int32_t z = static_cast<std::int32_t>(data[1] % 32) - 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  compare(bytes, a, z);
  // The same text several times over (each copy shifted against the
  // windows), then once more behind a line of each length up to 64.
  std::string repeated;
  for (int i = 0; i < 5 && repeated.size() < 8192; ++i) {
    repeated.append(bytes);
    repeated.push_back('\n');
  }
  compare(repeated, a, z);
  const int lead = data[0] % 64;
  std::string shifted = "1 1 " + std::string(static_cast<std::size_t>(lead), '0') + "\n";
  shifted.append(repeated);
  compare(shifted, a, z);
  return 0;
}
