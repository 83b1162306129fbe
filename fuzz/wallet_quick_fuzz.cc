// The quick reading of a mass-table line, and the reading of its commonest
// shape, against the complete rule on arbitrary bytes: every line of the
// input (and the input as one line) is read each way; where a fast reading
// takes a line, the complete rule must read it without an error and give the
// same A, Z and excess, bit for bit. A difference is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "nucdata/fixedfield.h"

namespace {

bool same(const ferund::FixedLine& fast, const ferund::FixedLine& full) {
  return fast.a == full.a && fast.z == full.z && std::memcmp(&fast.excess, &full.excess, sizeof fast.excess) == 0;
}

[[noreturn]] void differ(const char* which, std::string_view line) {
  std::fprintf(stderr, "wallet_quick_fuzz: the %s reading differs on \"%.*s\"\n", which, static_cast<int>(line.size()),
               line.data());
  std::abort();
}

void check(std::string_view line) {
  ferund::FixedLine quick, common, full;
  const bool quick_took = ferund::detail::wallet_line_quick(line, quick);
  const bool common_took = ferund::detail::wallet_line_common(line, common);
  if (!quick_took && !common_took) return;
  const bool full_ok = ferund::detail::wallet_line_full(line, full) == ferund::FixedLineStatus::kOk;
  if (quick_took && (!full_ok || !same(quick, full))) differ("quick", line);
  if (common_took && (!full_ok || !same(common, full))) differ("commonest shape's", line);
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
