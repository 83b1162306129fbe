// The "wallet.dat" parser on arbitrary bytes. An error report (RunFailure
// naming the file and the line) is a legal outcome; a crash, a sanitizer
// report, a count beyond the capacity, a mass that is not finite, or two
// readings of the same bytes (directly or through the cache) that give
// different contents or tables are findings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/capacity.h"
#include "base/failure.h"
#include "files/file_bytes.h"
#include "nucdata/mass_table.h"
#include "nucdata/wallet.h"

namespace {

[[noreturn]] void fault(const char* what, std::string_view text) {
  std::fprintf(stderr, "wallet_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size() > 200 ? 200 : text.size()),
               text.data());
  std::abort();
}

struct Outcome {
  bool failed = false;
  std::string message;
  ferund::WalletContents contents;
};

template <typename F>
Outcome attempt(F&& read) {
  Outcome o;
  try {
    o.contents = read();
  } catch (const ferund::RunFailure& f) {
    o.failed = true;
    o.message = f.what();
  }
  return o;
}

bool same(const Outcome& x, const Outcome& y) {
  if (x.failed != y.failed || x.message != y.message || x.contents.lines_read != y.contents.lines_read ||
      x.contents.truncated != y.contents.truncated || x.contents.entries.size() != y.contents.entries.size())
    return false;
  for (std::size_t i = 0; i < x.contents.entries.size(); ++i) {
    const auto &a = x.contents.entries[i], &b = y.contents.entries[i];
    if (a.a != b.a || a.z != b.z || std::memcmp(&a.mass_u, &b.mass_u, sizeof a.mass_u) != 0) return false;
  }
  return true;
}

bool same_table(const ferund::MassTable& x, const ferund::MassTable& y) {
  for (int a = ferund::MassTable::kAMin; a <= ferund::MassTable::kAMax; ++a)
    for (int z = ferund::MassTable::kZMin; z <= ferund::MassTable::kZMax; ++z) {
      const double u = x.mass_u(a, z), v = y.mass_u(a, z);
      if (std::memcmp(&u, &v, sizeof u) != 0) return false;
    }
  return true;
}

// Both live across inputs, as in a run.
ferund::FileBytes file;
ferund::WalletCache cache;

// The run's way: the bytes received as a reading of the file, taken by the
// cache only when they changed.
ferund::WalletContents through_cache(std::string_view bytes) {
  file.receive(bytes, ferund::kWalletByteLimit);
  try {
    if (file.changed()) cache.take(file.view());
  } catch (const ferund::RunFailure&) {
    file.forget();  // bytes that could not be taken are taken again
    throw;
  }
  return cache.contents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Outcome a = attempt([&] { return ferund::parse_wallet(bytes); });
  if (a.failed) {
    if (a.message.rfind("wallet.dat line ", 0) != 0) fault("error report without the file and line", a.message);
  } else {
    const auto& c = a.contents;
    if (c.lines_read < 0 || c.lines_read > ferund::kWalletRecordCapacity) fault("line count beyond capacity", bytes);
    if (c.truncated && c.lines_read != ferund::kWalletRecordCapacity) fault("truncated below capacity", bytes);
    if (c.entries.size() > static_cast<std::size_t>(c.lines_read)) fault("more entries than lines", bytes);
    for (const auto& e : c.entries)
      if (!std::isfinite(e.mass_u)) fault("a mass that is not finite", bytes);
  }
  // Reading is a function of the bytes, the run's way as well, whether the
  // cache holds these bytes already or others.
  if (!same(a, attempt([&] { return ferund::parse_wallet(bytes); }))) fault("two readings differ", bytes);
  for (int i = 0; i < 2; ++i)
    if (!same(a, attempt([&] { return through_cache(bytes); }))) fault("the cache reads differently", bytes);
  if (a.failed) return 0;
  // Setting the masses twice changes nothing more (later entries replace
  // earlier ones, nothing is cleared).
  auto first = std::make_unique<ferund::MassTable>(), second = std::make_unique<ferund::MassTable>();
  ferund::set_masses(a.contents, *first);
  ferund::set_masses(a.contents, *second);
  ferund::set_masses(a.contents, *second);
  if (!same_table(*first, *second)) fault("a second setting changes the table", bytes);
  return 0;
}
