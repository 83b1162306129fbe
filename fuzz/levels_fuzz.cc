// The "level_energy.dat" parser on arbitrary bytes. The first two bytes
// choose a nuclide, the rest is the file; the nuclide of the file's first
// record is asked for too. An error report (run_failure naming the file and
// the line) is a legal outcome; anything else has to hold:
//   - the count within 0..1000, the entries after it untouched, every level
//     a finite 32-bit value widened;
//   - the records read within the read limit;
//   - blanks are blanks: the same bytes with tabs for spaces, or with CR LF
//     line ends, read exactly alike (this also sends every line through the
//     general path instead of the quick one for plain "A Z E" lines);
//   - whether the file is readable, and how many records it holds, does not
//     depend on the nuclide asked for.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "nucdata/levels.h"
#include "run/failure.h"
#include "run/records.h"

namespace {

[[noreturn]] void fault(const char* what, std::string_view text) {
  std::fprintf(stderr, "levels_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size() > 200 ? 200 : text.size()),
               text.data());
  std::abort();
}

constexpr double kSentinel = -7.25e300;

struct Outcome {
  bool failed = false;
  std::string message;
  ferund::LevelResult result;
  std::int32_t count = -1;
  std::array<double, ferund::kLevelsPerNuclide> levels{};
};

std::array<double, ferund::kListCap> energies;

Outcome load(std::string_view bytes, std::int32_t a, std::int32_t z) {
  Outcome o;
  energies.fill(kSentinel);
  std::int32_t count = -1;
  try {
    o.result = ferund::parse_levels(bytes, a, z, count, energies);
  } catch (const ferund::run_failure& f) {
    o.failed = true;
    o.message = f.what();
    if (o.message.rfind("level_energy.dat line ", 0) != 0) fault("error report without the file and line", o.message);
    return o;
  }
  if (count < 0 || count > ferund::kLevelsPerNuclide) fault("level count out of range", bytes);
  if (count > o.result.records) fault("more levels than records", bytes);
  if (o.result.records < 0 || o.result.records > ferund::kLevelRecordLimit) fault("records beyond the limit", bytes);
  if (o.result.past_limit && o.result.records != ferund::kLevelRecordLimit) fault("past the limit below it", bytes);
  for (std::int32_t i = 0; i < count; ++i) {
    const double e = energies[static_cast<std::size_t>(i)];
    if (!std::isfinite(e)) fault("a level that is not finite", bytes);
    if (static_cast<double>(static_cast<float>(e)) != e) fault("a level that is not a 32-bit value", bytes);
  }
  for (std::size_t i = static_cast<std::size_t>(count); i < energies.size(); ++i)
    if (energies[i] != kSentinel) fault("an entry after the count was overwritten", bytes);
  o.count = count;
  std::memcpy(o.levels.data(), energies.data(), static_cast<std::size_t>(count) * sizeof(double));
  return o;
}

bool same(const Outcome& x, const Outcome& y) {
  return x.failed == y.failed && x.message == y.message && x.result.records == y.result.records &&
         x.result.past_limit == y.result.past_limit && x.count == y.count &&
         std::memcmp(x.levels.data(), y.levels.data(), sizeof x.levels) == 0;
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

  std::int32_t fa = 0, fz = 0;
  if (first_record(bytes, fa, fz)) {
    const Outcome other = load(bytes, fa, fz);
    if (other.failed != asked.failed || other.result.records != asked.result.records)
      fault("readability depends on the nuclide asked for", bytes);
  }
  return 0;
}
