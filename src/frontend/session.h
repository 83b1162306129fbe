#pragma once
// One run of the program, whichever way it was asked for: the plot file,
// the data files read again before every use, the reactions swept in turn
// and the sticks they gave. The dialogue and the command line both drive a
// Session, so the same answers give the same files.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/comments.h"
#include "files/disk.h"
#include "files/output_set.h"
#include "input/reaction.h"
#include "input/values.h"
#include "kinematics/observables.h"
#include "kinematics/sweep.h"
#include "nucdata/levels.h"
#include "nucdata/mass_table.h"
#include "nucdata/wallet.h"
#include "render/page.h"
#include "core/optics.h"
#include "core/reaction.h"
#include "render/tables.h"

namespace ferund {

class Spectrograph;

// The electron's mass in u (CODATA 2018), where the table has no line for it.
inline constexpr double kElectronMassU = 0.000548579909065;

inline constexpr const char* kWalletFile = "wallet.dat";
inline constexpr const char* kLevelFile = "level_energy.dat";
inline constexpr const char* kPlotFile = "ferund.agr";

struct FileNames {
  std::string wallet = kWalletFile;
  std::string levels = kLevelFile;
  std::string plot = kPlotFile;
};

class Session {
 public:
  // The data files are read through `disk`, the plot file is one of
  // `outputs`; notes for the user (out of range, missing masses or levels,
  // capacities) go to `notes`.
  Session(Disk& disk, OutputSet& outputs, std::ostream& notes, FileNames names = {});

  // The page the plot file shows (before open_plot; the fixed page unless
  // another is chosen).
  void choose_page(PageKind kind) { page_kind_ = kind; }
  // What the page shows beside the sticks (before open_plot).
  void set_page_setup(PageSetup setup) { page_setup_ = std::move(setup); }
  // A spectrograph (run/spectrograph.h), which must outlive the session:
  // the sweep then takes the beam at the reaction point, and the page draws
  // each stick where the spectrograph sees it. None: the run as always.
  void use_spectrograph(Spectrograph* spectrograph) { spectrograph_ = spectrograph; }
  // The charge state a page's rigidity and the stick table are shown for
  // (the ejectile's Z when none is given).
  void set_rigidity_charge(std::optional<int> charge) { rigidity_charge_ = charge; }
  // The charge states the stick table has a row for, each stick once per
  // state (none given: the ejectile's Z, fully stripped).
  void set_table_charges(std::vector<int> charges) { table_charges_ = std::move(charges); }
  // The kinematics with nuclear masses: each partner's atomic mass less Z
  // electron masses (the binding of the electrons neglected), as a bare ion
  // beam has them. The table's atomic masses otherwise, as the dialogue.
  void use_nuclear_masses(bool nuclear) { nuclear_masses_ = nuclear; }
  bool nuclear_masses() const { return nuclear_masses_; }
  // Whether finish writes to the notes a line for each reaction whose level
  // labels did not all find room on the page (a scripted run; the
  // dialogue's terminal shows only what it always has).
  void note_left_out_labels(bool on) { left_out_notes_ = on; }
  ~Session();

  // The tables written while the run sweeps, each from its header on: the
  // stick table gets every stick, those beyond the plot's capacity
  // included; the reach table every reaction, beam energy, ejectile level
  // and residual level. `check` throws when a write to the stream failed
  // (it is called now and then, so that a failed write ends a long scan).
  void write_stick_table(std::ostream& out, std::function<void()> check);
  void write_reach_table(std::ostream& out, std::function<void()> check);
  // The sweep's notes merged, one line per reaction, beam energy and kind,
  // "ferund: " in front on the terminal and as comments in the plot file (a
  // scripted run); otherwise one line per note, as the dialogue has them.
  void merge_notes(bool merged) { merge_notes_ = merged; }
  // The sticks the stick table holds beyond those of the plot.
  std::uint64_t table_sticks_beyond_plot() const;

  bool plot_open() const { return page_ != nullptr; }
  // Opens the plot file among the outputs and starts its page. A run that
  // never opens it writes no plot file, and its page sees nothing.
  void open_plot();
  // Reads the mass table again (every reaction does).
  void load_masses();
  // Where the messages of a rejected reaction code go in the plot file.
  CommentSink plot_comments();
  // Loads the levels of the residual and the ejectile, sweeps the reaction
  // over the energies and angles, writes its notes and hands the reaction
  // to the page (with the first energy and angle, which the title shows).
  void add_reaction(const Reaction& reaction, const std::vector<double>& beam_energies,
                    const std::vector<TypedAngle>& angles);
  // The page's sticks and level labels (when wanted); the plot file is then
  // complete, and takes its place when the outputs are committed.
  void finish(bool level_labels);

  const std::vector<Stick>& sticks() const { return sticks_; }
  const std::vector<SweptReaction>& reactions() const { return reactions_; }
  const MassTable& masses() const { return masses_; }
  // The angles of the run (those of its first reaction), as typed.
  const std::vector<TypedAngle>& angles() const { return angles_; }
  Disk& disk() { return disk_; }
  OutputSet& outputs() { return outputs_; }
  const FileNames& names() const { return names_; }

 private:
  // Reads the level file again (once for each reaction).
  void load_levels();
  // The levels of a nuclide in the level file as read last; a nuclide
  // without levels gets a note.
  double partner_mass_u(const Nuclide& nuclide) const;
  // The electron's mass in u: the table's line A -1, Z -1, or CODATA's.
  double electron_mass_u() const;
  std::vector<double> levels_of(const Nuclide& nuclide);
  void plot_comment(std::string_view line);
  void check_plot();
  // The dialogue's line of one note: first to the plot file as a comment
  // where it goes there, then to the terminal.
  void write_note(const SweepNote& note);
  void write_reach_rows(const SweptReaction& swept, const std::vector<double>& beam_energies);

  // A table being written: its rows, and the check of its stream.
  template <class Row>
  struct TableOutput;

  Disk& disk_;
  OutputSet& outputs_;
  std::ostream& notes_;
  FileNames names_;
  MassTable masses_;
  FileBytes wallet_bytes_, level_bytes_;  // the data files as read last
  WalletCache wallet_;
  LevelCache levels_;  // indexes level_bytes_
  OutputFile* plot_file_ = nullptr;
  PageKind page_kind_ = PageKind::kFixed;
  PageSetup page_setup_;
  Spectrograph* spectrograph_ = nullptr;
  std::optional<int> rigidity_charge_;
  std::vector<int> table_charges_;
  bool nuclear_masses_ = false;
  std::unique_ptr<PlotPage> page_;
  std::vector<Stick> sticks_;
  std::vector<SweptReaction> reactions_;
  bool wallet_note_given_ = false;
  bool level_note_given_ = false;
  bool capacity_note_given_ = false;
  bool left_out_notes_ = false;
  bool merge_notes_ = false;
  std::vector<TypedAngle> angles_;
  std::unique_ptr<TableOutput<StickRow>> stick_table_;
  std::unique_ptr<TableOutput<ReachRow>> reach_table_;
};

}  // namespace ferund
