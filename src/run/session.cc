#include "run/session.h"

#include <cstring>

#include "base/capacity.h"
#include "base/failure.h"
#include "base/lines.h"
#include "input/nuclide.h"
#include "plotfile/fit.h"
#include "run/driver.h"
#include "run/stick_table.h"

namespace ferund {

Session::Session(Disk& disk, std::ostream& notes, FileNames names)
    : disk_(disk), notes_(notes), names_(std::move(names)) {}

Session::~Session() = default;

void Session::open_plot() {
  plot_file_ = disk_.create_output(names_.plot);
  page_ = make_page(page_kind_, plot_file_->stream());
  page_->start();
  check_plot();
}

void Session::check_plot() {
  if (page_->good()) return;
  const int error = plot_file_->write_error();
  throw RunFailure("cannot write " + names_.plot + (error ? ": " + std::string(std::strerror(error)) : ""));
}

CommentSink Session::plot_comments() {
  return [this](std::string_view line) { plot_comment(line); };
}

void Session::plot_comment(std::string_view line) { page_->comment(line); }

void Session::load_masses() {
  std::string& buffer = wallet_.read_buffer();
  const ReadResult r = disk_.read(names_.wallet, buffer, kWalletByteLimit, wallet_.taken_bytes());
  if (r.status == ReadStatus::kNotRegular) throw RunFailure(names_.wallet + ": not a regular file");
  if (r.status != ReadStatus::kOk) throw RunFailure("cannot open " + names_.wallet + ": " + std::strerror(r.error));
  const WalletContents& contents = r.unchanged ? wallet_.contents() : wallet_.take(names_.wallet);
  set_masses(contents, masses_);
  const bool more = contents.truncated || (r.truncated && contents.lines_read == kWalletRecordCapacity);
  if (more && !wallet_note_given_) {
    wallet_note_given_ = true;
    write_free(notes_, wallet_capacity_note());
  }
}

std::vector<double> Session::load_levels(const Nuclide& nuclide) {
  std::string& buffer = levels_.read_buffer();
  const ReadResult r = disk_.read(names_.levels, buffer, kLevelByteLimit, levels_.taken_bytes());
  if (r.status == ReadStatus::kNotRegular) throw RunFailure(names_.levels + ": not a regular file");
  if (r.status == ReadStatus::kFailed) throw RunFailure("cannot read " + names_.levels + ": " + std::strerror(r.error));
  if (r.status == ReadStatus::kMissing) {
    // A missing level file is created empty: every nuclide then has no level.
    if (const std::string why = disk_.create_empty(names_.levels); !why.empty())
      throw RunFailure("cannot create " + names_.levels + ": " + why);
    buffer.clear();
  }
  if (!r.unchanged) levels_.take(names_.levels);
  const LevelScanSummary& summary = levels_.summary();
  if (r.truncated && summary.records < kLevelRecordLimit)
    throw RunFailure(names_.levels + ": its first " + std::to_string(kLevelByteLimit) + " bytes hold fewer than " +
                     std::to_string(kLevelRecordLimit) + " records; a level file that large is not read");
  std::vector<double> levels = levels_.levels(nuclide.a, nuclide.z);
  if ((summary.past_limit || r.truncated) && !level_note_given_) {
    level_note_given_ = true;
    write_free(notes_, level_limit_note());
  }
  // Without a level a nuclide gives no stick: say so, or the reaction would
  // come out empty without a word.
  if (levels.empty())
    write_free(notes_, "No levels in " + names_.levels + " for A = " + std::to_string(nuclide.a) +
                           ", Z = " + std::to_string(nuclide.z));
  return levels;
}

void Session::add_reaction(const Reaction& reaction, const std::vector<double>& beam_energies,
                           const std::vector<TypedAngle>& typed_angles) {
  std::vector<double> angles;
  for (const TypedAngle& a : typed_angles) angles.push_back(a.radians);
  SweptReaction swept;
  swept.reaction = reaction;
  swept.band = static_cast<std::int32_t>(reactions_.size());

  SweepInput input;
  const Nuclide* slots[4] = {&reaction.target, &reaction.projectile, &reaction.ejectile, &reaction.residual};
  double ground[4];
  for (std::size_t k = 0; k < 4; ++k) {
    const double u = masses_.mass_u(slots[k]->a, slots[k]->z);
    input.partners[k] = {slots[k]->a, slots[k]->z, u};
    ground[k] = u * kMeVPerU;
    if (slots[k]->a >= 1 && u == 0) swept.masses_known = false;
  }
  swept.ground = {ground[kTarget], ground[kProjectile], ground[kEjectile], ground[kResidual]};
  input.residual_levels = load_levels(reaction.residual);
  input.ejectile_levels = load_levels(reaction.ejectile);
  swept.residual_levels = input.residual_levels;
  input.beam_energies = beam_energies;
  input.angles = angles;
  input.band = swept.band;
  input.room = sticks_.size() < static_cast<std::size_t>(kStickCapacity) ? kStickCapacity - sticks_.size() : 0;
  input.room_note_given = capacity_note_given_;  // the note comes once per run

  const SweepResult result = sweep_reaction(input);
  capacity_note_given_ = capacity_note_given_ || result.capacity_reached;
  for (const SweepNote& note : result.notes) {
    if (note.to_plot) plot_comment(note.line);
    notes_ << note.line << '\n';
  }
  sticks_.insert(sticks_.end(), result.sticks.begin(), result.sticks.end());
  if (swept.band == 0) angles_ = typed_angles;
  page_->reaction(reaction.code, nuclide_name(reaction.ejectile), swept.band, beam_energies.at(0), angles.at(0));
  check_plot();
  reactions_.push_back(std::move(swept));
}

void Session::abandon_plot() {
  if (plot_replaced_) return;
  page_.reset();
  plot_file_.reset();
}

void Session::finish(bool level_labels) {
  std::vector<PageStick> sticks;
  sticks.reserve(sticks_.size());
  const std::vector<int> ranks = solution_ranks(sticks_);
  for (std::size_t i = 0; i < sticks_.size(); ++i) {
    const Stick& s = sticks_[i];
    sticks.push_back({s.energy, s.band, s.residual_level, s.ejectile_level, s.solution, ranks[i], {}});
    if (page_->shows_details())
      sticks.back().details =
          stick_details(reactions_.at(static_cast<std::size_t>(s.band)), s, ranks[i], rigidity_charge_);
  }
  page_->finish(sticks, level_labels);
  page_->flush();
  check_plot();
  plot_file_->commit();
  plot_replaced_ = true;
  if (left_out_notes_) {
    for (const LeftOutLabels& band : page_->left_out_labels()) {
      const auto b = static_cast<std::size_t>(band.band);
      std::string name = b < reactions_.size() ? reactions_[b].reaction.code : "band 0";
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      write_free(notes_, "ferund: " + fit_left_out_note(printable(name), band.left_out, band.total));
    }
  }
}

}  // namespace ferund
