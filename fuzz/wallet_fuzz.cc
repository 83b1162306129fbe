// The "wallet.dat" parser on arbitrary bytes. An error report (run_failure
// naming the file and the line) is a legal outcome; a crash, a sanitizer
// report, a store beyond a capacity, a mass that is not finite, or two loads
// of the same bytes that leave different tables are findings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "nucdata/masses.h"
#include "nucdata/wallet.h"
#include "run/failure.h"

namespace {

[[noreturn]] void fault(const char* what, std::string_view text) {
  std::fprintf(stderr, "wallet_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size() > 200 ? 200 : text.size()),
               text.data());
  std::abort();
}

ferund::masses first, second;  // ~490 KB each

struct Outcome {
  bool failed = false;
  std::string message;
  ferund::WalletResult result;
};

Outcome load(std::string_view bytes, ferund::masses& table) {
  Outcome o;
  try {
    o.result = ferund::parse_wallet(bytes, table);
  } catch (const ferund::run_failure& f) {
    o.failed = true;
    o.message = f.what();
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  first = ferund::masses{};
  second = ferund::masses{};
  const Outcome a = load(bytes, first);
  if (a.failed) {
    if (a.message.rfind("wallet.dat line ", 0) != 0) fault("error report without the file and line", a.message);
  } else {
    if (a.result.records < 0 || a.result.records > ferund::kWalletCap) fault("record count beyond capacity", bytes);
    if (a.result.truncated && a.result.records != ferund::kWalletCap) fault("truncated below capacity", bytes);
    for (double u : first.table)
      if (!std::isfinite(u)) fault("a mass that is not finite", bytes);
  }
  // Loading is a function of the bytes: the same table and the same report
  // the second time, from a table of the same start.
  const Outcome b = load(bytes, second);
  if (b.failed != a.failed || b.message != a.message || b.result.records != a.result.records ||
      b.result.truncated != a.result.truncated)
    fault("two loads of the same bytes report differently", bytes);
  if (std::memcmp(first.table.data(), second.table.data(), sizeof first.table) != 0)
    fault("two loads of the same bytes leave different tables", bytes);
  // A load on top of a loaded table changes nothing more (later records
  // replace earlier ones, nothing is cleared).
  if (!a.failed) {
    (void)load(bytes, second);
    if (std::memcmp(first.table.data(), second.table.data(), sizeof first.table) != 0)
      fault("a second load onto the same table changes it", bytes);
  }
  return 0;
}
