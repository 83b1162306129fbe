#include "input/values.h"

#include "input/freeform.h"
#include "plotfile/lines.h"
#include "run/failure.h"

namespace ferund {

ValueRead onebyone(std::int32_t n, std::array<double, kListCap>& values, std::istream& in) {
  ValueRead result = ValueRead::kNumber;
  for (std::int32_t i = 0; i < n && i < kListCap; ++i) {
    Item item = read_item(in);
    if (item.status == ItemStatus::kEnd) throw run_failure("end of input while reading a value");
    if (item.status == ItemStatus::kEmpty) {
      result = ValueRead::kEmpty;
      continue;
    }
    auto number = parse_number(item.word);
    if (!number) {
      result = ValueRead::kBad;
      continue;
    }
    values[static_cast<std::size_t>(i)] = *number;
  }
  return result;
}

ValueRead ins(std::int32_t n, std::array<double, kListCap>& values, std::istream& in) {
  return onebyone(n, values, in);
}

void ebeam(std::int32_t& nebm, std::array<double, kListCap>& ebm, std::istream& in, std::ostream& term) {
  for (;;) {
    write_free(term, "Input beam energy:");
    term.flush();
    nebm = 1;
    // An empty item keeps the energy held before (10 MeV at start-up).
    if (ins(nebm, ebm, in) != ValueRead::kBad && ebm[0] > 0) return;
    write_free(term, "Invalid Energy");
  }
}

void theta(std::int32_t& nang, std::array<double, kListCap>& ang, std::istream& in, std::ostream& term) {
  for (;;) {
    write_free(term, "Input angle:");
    term.flush();
    nang = 1;
    // An empty or unreadable item would convert the held radian value a
    // second time as if it were degrees; ask again instead.
    if (ins(nang, ang, in) != ValueRead::kNumber) continue;
    for (std::int32_t i = 0; i < nang; ++i) ang[static_cast<std::size_t>(i)] = ang[static_cast<std::size_t>(i)] * kPi / 180;
    return;
  }
}

}  // namespace ferund
