// The quick readings of the common fixed-field shapes against the complete
// fixed-field rule, on arbitrary fields: whenever a quick reading gives a
// value, the complete rule gives the same value to the bit; and the readers
// that try the quick shapes first agree with the complete rule everywhere.
// The first byte chooses the implied decimals, the rest is the field.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "nucdata/fixedfield.h"

namespace {

[[noreturn]] void fault(const char* what, std::string_view text) {
  std::fprintf(stderr, "fixedfield_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size() > 200 ? 200 : text.size()),
               text.data());
  std::abort();
}

bool same(const std::optional<double>& x, const std::optional<double>& y) {
  if (x.has_value() != y.has_value()) return false;
  return !x || std::memcmp(&*x, &*y, sizeof(double)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int decimals = data[0] % 10;
  const std::string_view field(reinterpret_cast<const char*>(data) + 1, size - 1);

  long i = 0;
  if (ferund::detail::quick_integer(field, i) && ferund::fixed_integer_general(field) != std::optional<long>(i))
    fault("quick integer differs from the complete rule", field);
  if (ferund::fixed_integer(field) != ferund::fixed_integer_general(field)) fault("integer reader differs", field);

  double v = 0;
  if (ferund::detail::quick_real(field, decimals, v) &&
      !same(ferund::fixed_real_general(field, decimals), std::optional<double>(v)))
    fault("quick real differs from the complete rule", field);
  if (!same(ferund::fixed_real(field, decimals), ferund::fixed_real_general(field, decimals)))
    fault("real reader differs", field);
  if (ferund::fixed_real_valid(field) != ferund::fixed_real_valid_general(field)) fault("validity differs", field);
  if (ferund::fixed_real_valid_general(field) != ferund::fixed_real_general(field, decimals).has_value() &&
      ferund::fixed_real_general(field, decimals).has_value())
    fault("a value read from a field that is not valid", field);
  return 0;
}
