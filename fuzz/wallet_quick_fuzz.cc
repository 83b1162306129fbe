// The quick reading of a mass-table line against the complete rule on
// arbitrary bytes: every line of the input (and the input as one line) is
// read both ways; where the quick reading takes a line, the complete rule
// must read it without an error and give the same A, Z and excess, bit for
// bit. A difference is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "nucdata/fixedfield.h"

namespace {

void check(std::string_view line) {
  ferund::FixedLine quick, full;
  if (!ferund::detail::wallet_line_quick(line, quick)) return;
  const ferund::FixedLineStatus status = ferund::detail::wallet_line_full(line, full);
  if (status != ferund::FixedLineStatus::kOk || quick.a != full.a || quick.z != full.z ||
      std::memcmp(&quick.excess, &full.excess, sizeof quick.excess) != 0) {
    std::fprintf(stderr, "wallet_quick_fuzz: the readings differ on \"%.*s\"\n", static_cast<int>(line.size()),
                 line.data());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(bytes);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    check(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  return 0;
}
