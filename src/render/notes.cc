#include "render/notes.h"

#include <algorithm>
#include <charconv>

#include "base/fields.h"
#include "base/format.h"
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
  std::string operator()(const BelowThreshold& n) const {
    return " No level is reachable. The threshold is" + fixed_field(n.threshold, 8, 3) + " MeV";
  }
};

// A value as typed in a list (10, 0.018, 179.982): the shortest form that
// reads back, unless a computed range value makes that long
// (0.30000000000000004), then six digits.
std::string plain(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  if (r.ptr - buf <= 9) return std::string(buf, r.ptr);
  return general_digits(value, 6);
}

std::string three_decimals(double value) { return fixed_decimals(value, 3); }

std::string degrees(double radians) { return three_decimals(180 * radians / kPi); }

const char* slot_name(Slot slot) {
  switch (slot) {
    case kTarget:
      return "target";
    case kProjectile:
      return "projectile";
    case kEjectile:
      return "ejectile";
    case kResidual:
      return "residual";
  }
  return "partner";
}

}  // namespace

std::string sweep_note_line(const SweepNote& note, std::string_view wallet_file) {
  return std::visit(Wording{wallet_file}, note);
}

bool sweep_note_in_plot(const SweepNote& note) {
  return std::holds_alternative<BeyondLargestAngle>(note) || std::holds_alternative<BelowThreshold>(note);
}

MergedNotes::MergedNotes(std::string reaction, std::string_view wallet_file, const std::vector<TypedAngle>& angles,
                         NoteLineSink sink)
    : reaction_(std::move(reaction)), wallet_file_(wallet_file), angles_(angles), sink_(std::move(sink)) {}

std::string MergedNotes::head(double beam_energy) const { return reaction_ + " at " + plain(beam_energy) + " MeV: "; }

void MergedNotes::take(const SweepNote& note) {
  if (const auto* m = std::get_if<MissingMass>(&note)) {
    missing_.push_back(*m);
    return;
  }
  close_masses();
  if (const auto* b = std::get_if<BeyondLargestAngle>(&note)) {
    if (beam_ != b->beam_index) {
      close_beam();
      beam_ = b->beam_index;
      beam_energy_ = b->beam_energy;
      smallest_edge_ = largest_edge_ = b->largest_angle;
    }
    if (levels_ == 0 || b->combination != last_combination_) ++levels_;
    last_combination_ = b->combination;
    smallest_edge_ = std::min(smallest_edge_, b->largest_angle);
    largest_edge_ = std::max(largest_edge_, b->largest_angle);
    if (angle_seen_.size() < angles_.size()) angle_seen_.resize(angles_.size(), 0);
    if (b->angle_index < angle_seen_.size() && !angle_seen_[b->angle_index]) {
      angle_seen_[b->angle_index] = 1;
      angles_seen_.push_back(b->angle_index);
    }
    return;
  }
  if (const auto* t = std::get_if<BelowThreshold>(&note)) {
    close_beam();
    sink_({head(t->beam_energy) + "below the threshold of " + three_decimals(t->threshold) + " MeV", true});
  }
}

void MergedNotes::finish() {
  close_masses();
  close_beam();
}

void MergedNotes::close_masses() {
  if (missing_.empty()) return;
  std::string text = reaction_ + ": no mass in " + wallet_file_ + " for the ";
  for (std::size_t i = 0; i < missing_.size(); ++i) {
    if (i) text += i + 1 == missing_.size() ? " and the " : ", the ";
    text += std::string(slot_name(missing_[i].slot)) + " (A = " + std::to_string(missing_[i].a) +
            ", Z = " + std::to_string(missing_[i].z) + ")";
  }
  missing_.clear();
  sink_({text, false});
}

void MergedNotes::close_beam() {
  if (!beam_) return;
  std::string text = head(beam_energy_) + std::to_string(levels_) +
                     (levels_ == 1 ? " level beyond its largest angle at " : " levels beyond their largest angle at ");
  std::sort(angles_seen_.begin(), angles_seen_.end());
  const std::size_t n = angles_seen_.size();
  if (n <= 3) {
    for (std::size_t i = 0; i < n; ++i) {
      if (i) text += i + 1 == n ? " and " : ", ";
      text += plain(angles_[angles_seen_[i]].degrees);
    }
  } else {
    double low = angles_[angles_seen_[0]].degrees, high = low;
    for (const std::size_t a : angles_seen_) {
      low = std::min(low, angles_[a].degrees);
      high = std::max(high, angles_[a].degrees);
    }
    text +=
        std::to_string(n) + " of " + std::to_string(angles_.size()) + " angles, " + plain(low) + " to " + plain(high);
  }
  const std::string smallest = degrees(smallest_edge_), largest = degrees(largest_edge_);
  text += " deg (largest " + (smallest == largest ? largest : smallest + " to " + largest) + " deg)";
  for (const std::size_t a : angles_seen_) angle_seen_[a] = 0;
  angles_seen_.clear();
  beam_.reset();
  levels_ = 0;
  sink_({text, true});
}

std::string no_levels_note(std::string_view level_file, int a, int z) {
  return "No levels in " + std::string(level_file) + " for A = " + std::to_string(a) + ", Z = " + std::to_string(z);
}

}  // namespace ferund
