#include "input/values.h"

#include <optional>

#include "base/decimal.h"
#include "base/failure.h"
#include "base/lines.h"
#include "base/units.h"
#include "input/freeform.h"

namespace ferund {
namespace {

enum class Read { kNumber, kEmpty, kBad };

// One free-form read of a number into `value`; an empty item or one that is
// not a number leaves it as it was.
Read read_value(std::istream& in, double& value, const char* what) {
  const Item item = read_item(in);
  if (item.status == ItemStatus::kEnd) throw RunFailure(std::string("end of input while reading ") + what);
  if (item.status == ItemStatus::kEmpty) return Read::kEmpty;
  const std::optional<double> number = decimal_to_double(item.word);
  if (!number) return Read::kBad;
  value = *number;
  return Read::kNumber;
}

}  // namespace

double degrees_to_radians(double degrees) { return degrees * kPi / 180; }

double ask_beam_energy(std::istream& in, std::ostream& term) {
  // The energy held between prompts: an empty item keeps it, so after a
  // refused number an empty item is refused again.
  double energy = kStartBeamEnergy;
  for (;;) {
    write_free(term, "Input beam energy:");
    term.flush();
    if (read_value(in, energy, "the beam energy") != Read::kBad && energy > 0) return energy;
    write_free(term, "Invalid Energy");
  }
}

TypedAngle ask_typed_angle(std::istream& in, std::ostream& term) {
  for (;;) {
    write_free(term, "Input angle:");
    term.flush();
    // An empty or unreadable item would leave no angle in degrees to
    // convert; ask again instead.
    double degrees = 0;
    if (read_value(in, degrees, "the angle") == Read::kNumber) return {degrees, degrees_to_radians(degrees)};
  }
}

}  // namespace ferund
