#include "frontend/session.h"

#include <cerrno>

#include "base/capacity.h"
#include "base/failure.h"
#include "base/lines.h"
#include "base/units.h"
#include "files/file_error.h"
#include "input/nuclide.h"
#include "render/fit.h"
#include "frontend/dialogue.h"
#include "core/spectrograph.h"
#include "core/identify.h"
#include "render/notes.h"

namespace ferund {

Session::Session(Disk& disk, OutputSet& outputs, std::ostream& notes, FileNames names)
    : disk_(disk), outputs_(outputs), notes_(notes), names_(std::move(names)) {}

Session::~Session() = default;

void Session::open_plot() {
  plot_file_ = &outputs_.open(names_.plot);
  page_ = make_page(page_kind_, plot_file_->stream(), page_setup_);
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

namespace {

std::string spin_at(const std::vector<double>& levels, const std::vector<std::string>& spins, double level) {
  for (std::size_t i = 0; i < levels.size() && i < spins.size(); ++i)
    if (levels[i] == level) return spins[i];
  return {};
}

}  // namespace

std::string SweptReaction::residual_spin(double level) const { return spin_at(residual_levels, residual_spins, level); }
std::string SweptReaction::ejectile_spin(double level) const { return spin_at(ejectile_levels, ejectile_spins, level); }

double Session::partner_mass_u(const Nuclide& nuclide) const {
  const double atomic = masses_.mass_u(nuclide.a, nuclide.z);
  // A nucleus the table lacks keeps its 0 (a missing mass); the gamma and
  // the electron are no atoms.
  if (!nuclear_masses_ || nuclide.a < 1 || atomic == 0) return atomic;
  return atomic - nuclide.z * electron_mass_u();
}

double Session::electron_mass_u() const {
  const double table = masses_.mass_u(-1, -1);
  return table != 0 ? table : kElectronMassU;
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

template <class Row>
struct Session::TableOutput {
  TableOutput(std::ostream& out, Columns<Row> columns, std::function<void()> check_stream)
      : writer(out, columns), check(std::move(check_stream)) {}
  void write(const Row& row) {
    writer.write(row);
    // A failed write (a full disk, a closed pipe) ends a long scan early.
    if (writer.rows() % 4096 == 0) check();
  }
  TableWriter<Row> writer;
  std::function<void()> check;
};

void Session::write_stick_table(std::ostream& out, std::function<void()> check) {
  stick_table_ = std::make_unique<TableOutput<StickRow>>(out, stick_columns(), std::move(check));
}

void Session::write_reach_table(std::ostream& out, std::function<void()> check) {
  reach_table_ = std::make_unique<TableOutput<ReachRow>>(out, reach_columns(), std::move(check));
}

std::uint64_t Session::table_sticks_beyond_plot() const {
  if (!stick_table_) return 0;
  return stick_table_->writer.rows() - sticks_.size();
}

void Session::write_note(const SweepNote& note) {
  const std::string line = sweep_note_line(note, printable(names_.wallet));
  if (sweep_note_in_plot(note)) plot_comment(line);
  notes_ << line << '\n';
}

void Session::write_reach_rows(const SweptReaction& swept, const std::vector<double>& beam_energies) {
  // Without every mass the reaction has no kinematics (its note says which).
  if (!reach_table_ || !swept.masses_known) return;
  for (const double beam : beam_energies)
    for (const double ejectile_level : swept.ejectile_levels)
      for (const double residual_level : swept.residual_levels)
        reach_table_->write(reach_row(swept, beam, ejectile_level, residual_level));
}

void Session::add_reaction(const Reaction& reaction, const std::vector<double>& beam_energies,
                           const std::vector<TypedAngle>& typed_angles) {
  std::vector<double> angles;
  angles.reserve(typed_angles.size());
  for (const TypedAngle& a : typed_angles) angles.push_back(a.radians);
  SweptReaction swept = swept_reaction(reaction, static_cast<std::int32_t>(reactions_.size()));

  SweepInput input;
  const Nuclide* slots[4] = {&reaction.target, &reaction.projectile, &reaction.ejectile, &reaction.residual};
  for (std::size_t k = 0; k < 4; ++k) input.partners[k] = {slots[k]->a, slots[k]->z, partner_mass_u(*slots[k])};
  load_levels();
  input.residual_levels = levels_of(reaction.residual);
  input.ejectile_levels = levels_of(reaction.ejectile);
  swept.residual_levels = input.residual_levels;
  swept.residual_spins = levels_.spin_parities(reaction.residual.a, reaction.residual.z);
  swept.ejectile_levels = input.ejectile_levels;
  swept.ejectile_spins = levels_.spin_parities(reaction.ejectile.a, reaction.ejectile.z);
  // The target the beam crosses to the reaction point and the ejectile on
  // its way out, and the ion the magnet sees; the sweep takes the beam at
  // the reaction point.
  swept.optics = reaction_optics(reaction, input.partners, electron_mass_u(), nuclear_masses_, beam_energies,
                                 spectrograph_ ? spectrograph_->target() : nullptr);
  if (spectrograph_)
    for (const std::string& line : spectrograph_->new_notes(swept.optics)) write_free(notes_, line);
  input.beam_energies = swept.optics.sweep_energies();
  input.angles = std::move(angles);
  input.band = swept.band;
  input.room = sticks_.size() < static_cast<std::size_t>(kStickCapacity) ? kStickCapacity - sticks_.size() : 0;
  // The masses in MeV as the sweep takes them, for the rows of the sticks it
  // hands on.
  swept.ground = ground_masses(input.partners);

  std::optional<MergedNotes> merged;
  if (merge_notes_)
    merged.emplace(printable(swept.name), printable(names_.wallet), typed_angles, [this](const NoteLine& line) {
      if (line.in_plot) plot_comment(" " + line.text);
      notes_ << "ferund: " << line.text << '\n';
    });
  const NoteSink every_note = [&](const SweepNote& note) {
    if (std::holds_alternative<CapacityReached>(note)) {
      // The capacity is the plot's: a run without one has nothing to say.
      if (capacity_note_given_ || !page_) return;  // the note comes once per run
      capacity_note_given_ = true;
      notes_ << sweep_note_line(note, printable(names_.wallet)) << '\n';
      return;
    }
    if (merged)
      merged->take(note);
    else
      write_note(note);
  };
  StickSink every_stick;
  if (stick_table_)
    every_stick = [&](const Stick& stick) {
      // The angle as typed, not as it comes back from radians.
      // One row per charge state the ion may carry (its Z when none is
      // given; a neutral ejectile has one row without).
      const double degrees = typed_angles.at(stick.angle_index).degrees;
      if (table_charges_.empty() || swept.reaction.ejectile.z == 0)
        stick_table_->write(stick_row(swept, stick, degrees, std::nullopt));
      else
        for (const int q : table_charges_) stick_table_->write(stick_row(swept, stick, degrees, q));
    };

  const SweepResult result = sweep_reaction(input, every_stick, every_note);
  if (merged) merged->finish();
  swept.masses_known = result.masses_found;
  sticks_.insert(sticks_.end(), result.sticks.begin(), result.sticks.end());
  if (stick_table_) stick_table_->check();
  write_reach_rows(swept, beam_energies);
  if (reach_table_) reach_table_->check();
  if (swept.band == 0) angles_ = typed_angles;
  if (page_)
    page_->reaction(reaction.code, nuclide_name(reaction.ejectile, NameStyle::kParticle), swept.band,
                    beam_energies.at(0), input.angles.at(0));
  check_plot();
  reactions_.push_back(std::move(swept));
}

void Session::finish(bool level_labels) {
  if (!page_) return;
  std::vector<PageStick> sticks;
  sticks.reserve(sticks_.size());
  Spectrograph::Tally tally;
  for (const Stick& s : sticks_) {
    const SweptReaction& r = reactions_.at(static_cast<std::size_t>(s.band));
    PageStick page{s.energy, s.band, s.residual_level, s.ejectile_level, s.rank, {}, r.residual_spin(s.residual_level)};
    if (page_->shows_details()) page.details = stick_details(r, s, rigidity_charge_);
    if (spectrograph_)
      spectrograph_->place(r.optics, s, page, sticks, tally);
    else
      sticks.push_back(std::move(page));
  }
  page_->finish(sticks, level_labels);
  page_->flush();
  check_plot();
  if (spectrograph_) {
    std::vector<std::string> names;
    for (const SweptReaction& r : reactions_) names.push_back(printable(r.optics.name));
    for (const std::string& line : spectrograph_->tally_notes(tally, names)) write_free(notes_, line);
  }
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
