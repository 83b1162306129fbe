#include "run/sweep_notes.h"

#include "base/capacity.h"
#include "base/fields.h"
#include "base/units.h"

namespace ferund {
namespace {

struct Wording {
  std::string_view wallet_file;

  std::string operator()(const MissingMass& n) const {
    return " No mass in " + std::string(wallet_file) + " for A = " + std::to_string(n.a) +
           ", Z = " + std::to_string(n.z);
  }
  std::string operator()(const BeyondLargestAngle& n) const {
    return " The angle is out of range. The max angle is" + fixed_field(180 * n.largest_angle / kPi, 8, 3);
  }
  std::string operator()(const CapacityReached&) const { return " " + stick_capacity_note(); }
  std::string operator()(const BelowThreshold& n) const {
    return " No level is reachable. The threshold is" + fixed_field(n.threshold, 8, 3) + " MeV";
  }
};

}  // namespace

std::string sweep_note_line(const SweepNote& note, std::string_view wallet_file) {
  return std::visit(Wording{wallet_file}, note);
}

bool sweep_note_in_plot(const SweepNote& note) {
  return std::holds_alternative<BeyondLargestAngle>(note) || std::holds_alternative<BelowThreshold>(note);
}

}  // namespace ferund
