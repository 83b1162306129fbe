#include "run/session.h"

#include <cerrno>

#include "base/capacity.h"
#include "base/failure.h"
#include "base/lines.h"
#include "files/file_error.h"
#include "run/stick_table.h"
#include "run/sweep_notes.h"

namespace ferund {

Session::Session(Disk& disk, OutputSet& outputs, std::ostream& notes, FileNames names)
    : disk_(disk), outputs_(outputs), notes_(notes), names_(std::move(names)) {}

Session::~Session() = default;

void Session::open_plot() {
  plot_file_ = &outputs_.open(names_.plot);
  page_ = make_page(page_kind_, plot_file_->stream());
  page_->start();
  check_plot();
}

void Session::check_plot() {
  if (plot_file_) plot_file_->check();
}

CommentSink Session::plot_comments() {
  return [this](std::string_view line) { plot_comment(line); };
}

void Session::plot_comment(std::string_view line) {
  if (page_) page_->comment(line);
}

namespace {

// Reads a data file. A failure other than a missing file or one that is not
// regular is worded "cannot <action> NAME: reason" whichever step failed,
// as the run has always said it for that file.
void read_data_file(Disk& disk, const std::string& name, std::size_t limit, FileBytes& bytes, const char* action) {
  try {
    disk.read(name, limit, bytes);
  } catch (const FileError& e) {
    if (e.fault() != FileFault::kFailed) throw;
    throw FileError(FileFault::kFailed, action, name, e.error());
  }
}

// Reads the level file. A missing level file is created empty: every
// nuclide then has no level. When another run creates it first, the file
// it made is read.
void read_level_file(Disk& disk, const std::string& name, FileBytes& bytes) {
  try {
    read_data_file(disk, name, kLevelByteLimit, bytes, "read");
    return;
  } catch (const FileError& e) {
    if (e.fault() != FileFault::kMissing) throw;
  }
  try {
    disk.create_empty(name);
  } catch (const FileError& e) {
    if (e.fault() == FileFault::kDanglingLink)
      throw RunFailure(e.reason + "; the level file is created only as a new file, not through a link");
    if (e.fault() != FileFault::kFailed || e.error() != EEXIST) throw;
    read_data_file(disk, name, kLevelByteLimit, bytes, "read");
    return;
  }
  bytes.receive({}, kLevelByteLimit);
}

// Takes bytes that changed into their cache. Bytes that cannot be taken
// are not known any more, so the next reading takes them again.
template <typename Take>
void take_changed(FileBytes& bytes, Take&& take) {
  if (!bytes.changed()) return;
  try {
    take(bytes.view());
  } catch (...) {
    bytes.forget();
    throw;
  }
}

}  // namespace

void Session::load_masses() {
  read_data_file(disk_, names_.wallet, kWalletByteLimit, wallet_bytes_, "open");
  take_changed(wallet_bytes_, [&](std::string_view bytes) { wallet_.take(bytes, names_.wallet); });
  const WalletContents& contents = wallet_.contents();
  set_masses(contents, masses_);
  const bool more = contents.truncated || (wallet_bytes_.truncated() && contents.lines_read == kWalletRecordCapacity);
  if (more && !wallet_note_given_) {
    wallet_note_given_ = true;
    write_free(notes_, wallet_capacity_note(printable(names_.wallet)));
  }
}

void Session::load_levels() {
  read_level_file(disk_, names_.levels, level_bytes_);
  take_changed(level_bytes_, [&](std::string_view bytes) { levels_.take(bytes, names_.levels); });
  const LevelScanSummary& summary = levels_.summary();
  if (level_bytes_.truncated() && summary.records < kLevelRecordLimit)
    throw RunFailure(names_.levels + ": its first " + std::to_string(kLevelByteLimit) + " bytes hold fewer than " +
                     std::to_string(kLevelRecordLimit) + " records; a level file that large is not read");
  if ((summary.past_limit || level_bytes_.truncated()) && !level_note_given_) {
    level_note_given_ = true;
    write_free(notes_, level_limit_note(printable(names_.levels)));
  }
}

std::vector<double> Session::levels_of(const Nuclide& nuclide) {
  std::vector<double> levels = levels_.levels(nuclide.a, nuclide.z);
  // Without a level a nuclide gives no stick: say so, or the reaction would
  // come out empty without a word.
  if (levels.empty())
    write_free(notes_, "No levels in " + printable(names_.levels) + " for A = " + std::to_string(nuclide.a) +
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
  for (std::size_t k = 0; k < 4; ++k)
    input.partners[k] = {slots[k]->a, slots[k]->z, masses_.mass_u(slots[k]->a, slots[k]->z)};
  load_levels();
  input.residual_levels = levels_of(reaction.residual);
  input.ejectile_levels = levels_of(reaction.ejectile);
  swept.residual_levels = input.residual_levels;
  input.beam_energies = beam_energies;
  input.angles = angles;
  input.band = swept.band;
  input.room = sticks_.size() < static_cast<std::size_t>(kStickCapacity) ? kStickCapacity - sticks_.size() : 0;

  const SweepResult result = sweep_reaction(input);
  swept.ground = result.ground;
  swept.masses_known = result.masses_found;
  for (const SweepNote& note : result.notes) {
    if (std::holds_alternative<CapacityReached>(note)) {
      if (capacity_note_given_) continue;  // the note comes once per run
      capacity_note_given_ = true;
    }
    const std::string line = sweep_note_line(note, printable(names_.wallet));
    if (sweep_note_in_plot(note)) plot_comment(line);
    notes_ << line << '\n';
  }
  sticks_.insert(sticks_.end(), result.sticks.begin(), result.sticks.end());
  if (swept.band == 0) angles_ = typed_angles;
  if (page_) page_->reaction(reaction.code, swept.band, beam_energies.at(0), angles.at(0));
  check_plot();
  reactions_.push_back(std::move(swept));
}

void Session::finish(bool level_labels) {
  if (!page_) return;
  std::vector<PageStick> sticks;
  sticks.reserve(sticks_.size());
  for (const Stick& s : sticks_) {
    sticks.push_back({s.energy, s.band, s.residual_level, s.ejectile_level, s.rank, {}});
    if (page_->shows_details())
      sticks.back().details = stick_details(reactions_.at(static_cast<std::size_t>(s.band)), s, rigidity_charge_);
  }
  page_->finish(sticks, level_labels);
  page_->flush();
  check_plot();
}

}  // namespace ferund
