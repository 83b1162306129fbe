// The "level_energy.dat" parser on arbitrary bytes. The first two bytes
// choose a nuclide, the rest is the file; the nuclide of the file's first
// record is asked for too. An error report (RunFailure naming the file and
// the line) is a legal outcome; anything else has to hold:
//   - at most 1000 levels, every level a finite 32-bit value widened;
//   - the records read within the read limit;
//   - blanks are blanks: the same bytes with tabs for spaces, or with CR LF
//     line ends, read exactly alike;
//   - whether the file is readable, and how many records it holds, does not
//     depend on the nuclide asked for;
//   - the run's way, the bytes received as a reading of the file and taken
//     by the cache when they changed (once, again unchanged with the index
//     kept, or after other bytes), gives what parse_levels gives.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/capacity.h"
#include "base/failure.h"
#include "files/file_bytes.h"
#include "nucdata/levels.h"

namespace {

[[noreturn]] void fault(const char* what, std::string_view text) {
  std::fprintf(stderr, "levels_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size() > 200 ? 200 : text.size()),
               text.data());
  std::abort();
}

struct Outcome {
  bool failed = false;
  std::string message;
  ferund::LevelScanSummary summary;
  std::vector<double> levels;
};

bool same(const Outcome& x, const Outcome& y) {
  return x.failed == y.failed && x.message == y.message && x.summary.records == y.summary.records &&
         x.summary.past_limit == y.summary.past_limit && x.levels.size() == y.levels.size() &&
         (x.levels.empty() || std::memcmp(x.levels.data(), y.levels.data(), x.levels.size() * sizeof(double)) == 0);
}

void check(const Outcome& o, std::string_view bytes) {
  if (o.failed) {
    if (o.message.rfind("level_energy.dat line ", 0) != 0) fault("error report without the file and line", o.message);
    return;
  }
  if (o.levels.size() > static_cast<std::size_t>(ferund::kLevelsPerNuclide)) fault("too many levels", bytes);
  if (o.levels.size() > static_cast<std::size_t>(o.summary.records)) fault("more levels than records", bytes);
  if (o.summary.records < 0 || o.summary.records > ferund::kLevelRecordLimit) fault("records beyond the limit", bytes);
  if (o.summary.past_limit && o.summary.records != ferund::kLevelRecordLimit) fault("past the limit below it", bytes);
  for (double e : o.levels) {
    if (!std::isfinite(e)) fault("a level that is not finite", bytes);
    if (static_cast<double>(static_cast<float>(e)) != e) fault("a level that is not a 32-bit value", bytes);
  }
}

Outcome load(std::string_view bytes, std::int32_t a, std::int32_t z) {
  Outcome o;
  try {
    o.levels = ferund::parse_levels(bytes, a, z, "level_energy.dat", &o.summary);
  } catch (const ferund::RunFailure& f) {
    o.failed = true;
    o.message = f.what();
  }
  check(o, bytes);
  return o;
}

// Both live across inputs, as in a run.
ferund::FileBytes file;
ferund::LevelCache cache;

Outcome through_cache(std::string_view bytes, std::int32_t a, std::int32_t z) {
  Outcome o;
  file.receive(bytes, ferund::kLevelByteLimit);
  try {
    if (file.changed()) cache.take(file.view());
    o.summary = cache.summary();
    o.levels = cache.levels(a, z);
  } catch (const ferund::RunFailure& f) {
    file.forget();  // as in a run: bytes that could not be taken are taken again
    o.failed = true;
    o.message = f.what();
  }
  return o;
}

// The A and Z of the first record, when it starts with two plain integers.
bool first_record(std::string_view bytes, std::int32_t& a, std::int32_t& z) {
  std::string text(bytes.substr(0, 64));
  char* end = nullptr;
  const long la = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  char* end2 = nullptr;
  const long lz = std::strtol(end, &end2, 10);
  if (end2 == end || la < -1000 || la > 1000 || lz < -1000 || lz > 1000) return false;
  a = static_cast<std::int32_t>(la);
  z = static_cast<std::int32_t>(lz);
  return true;
}

std::string replaced(std::string_view bytes, char from, std::string_view to) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    if (c == from) {
      out.append(to);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t a = static_cast<std::int32_t>(data[0] % 64) - 1;
  const std::int32_t z = static_cast<std::int32_t>(data[1] % 32) - 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Outcome asked = load(bytes, a, z);
  if (!same(asked, load(replaced(bytes, ' ', "\t"), a, z))) fault("tabs for spaces read differently", bytes);
  if (!same(asked, load(replaced(bytes, '\n', "\r\n"), a, z))) fault("CR LF line ends read differently", bytes);

  // The cache holds the previous input's bytes: the first reading gives
  // these afresh, the second finds them unchanged.
  if (!same(asked, through_cache(bytes, a, z))) fault("the cache reads differently", bytes);
  if (!same(asked, through_cache(bytes, a, z))) fault("the cache reads unchanged bytes differently", bytes);

  std::int32_t fa = 0, fz = 0;
  if (first_record(bytes, fa, fz)) {
    const Outcome other = load(bytes, fa, fz);
    if (other.failed != asked.failed || other.summary.records != asked.summary.records)
      fault("readability depends on the nuclide asked for", bytes);
    if (!asked.failed) {
      const Outcome cached = through_cache(bytes, fa, fz);
      if (!same(other, cached)) fault("the cache looks up another nuclide differently", bytes);
    }
  }
  return 0;
}
