#pragma once
// One run of the program, whichever way it was asked for: the plot file,
// the data files read again before every use, the reactions swept in turn
// and the sticks they gave. The dialogue and the command line both drive a
// Session, so the same answers give the same files.
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/comments.h"
#include "files/disk.h"
#include "input/reaction.h"
#include "input/values.h"
#include "kinematics/observables.h"
#include "kinematics/sweep.h"
#include "nucdata/levels.h"
#include "nucdata/mass_table.h"
#include "nucdata/wallet.h"
#include "plotfile/page.h"
#include "run/optics.h"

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

// A reaction as the run computed it: what a stick table or a peak
// identification needs beside the sticks.
struct SweptReaction {
  Reaction reaction;
  std::int32_t band = 0;
  FourMasses ground;                        // table masses in MeV, no excitation
  bool masses_known = true;                 // every partner with A >= 1 has a mass
  std::vector<double> residual_levels;      // as loaded, before the sweep struck any
  std::vector<std::string> residual_spins;  // the spin-parity of each, "" where unknown
  std::vector<double> ejectile_levels;      // as loaded
  std::vector<std::string> ejectile_spins;
  // The target and the ion as a spectrograph sees them (without a target:
  // the ion's mass for the rigidity only).
  ReactionOptics optics;

  // The spin-parity of the residual's or the ejectile's level of this
  // energy (the first listed at it), "" where the level file gives none.
  std::string residual_spin(double level) const;
  std::string ejectile_spin(double level) const;
};

class Session {
 public:
  // Notes for the user (out of range, missing masses or levels, capacities)
  // go to `notes`.
  Session(Disk& disk, std::ostream& notes, FileNames names = {});

  // The page the plot file shows (before open_plot; the fixed page unless
  // another is chosen).
  void choose_page(PageKind kind) { page_kind_ = kind; }
  // What the page shows beside the sticks (before open_plot).
  void set_page_setup(PageSetup setup) { page_setup_ = std::move(setup); }
  // A spectrograph (run/spectrograph.h), which must outlive the session:
  // the sweep then takes the beam at the reaction point, and the page draws
  // each stick where the spectrograph sees it. None: the run as always.
  void use_spectrograph(Spectrograph* spectrograph) { spectrograph_ = spectrograph; }
  // The charge state a page's rigidity is shown for (the ejectile's Z when
  // none is given).
  void set_rigidity_charge(std::optional<int> charge) { rigidity_charge_ = charge; }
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

  bool plot_open() const { return page_ != nullptr; }
  // Creates the plot file and starts its page.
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
  // complete and takes its place.
  void finish(bool level_labels);
  // Drops an unfinished plot file (its temporary file goes).
  void abandon_plot();

  const std::vector<Stick>& sticks() const { return sticks_; }
  const std::vector<SweptReaction>& reactions() const { return reactions_; }
  const MassTable& masses() const { return masses_; }
  // The angles of the run (those of its first reaction), as typed.
  const std::vector<TypedAngle>& angles() const { return angles_; }
  Disk& disk() { return disk_; }
  const FileNames& names() const { return names_; }
  // Whether the new plot file took the place of the old one.
  bool plot_replaced() const { return plot_replaced_; }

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

  Disk& disk_;
  std::ostream& notes_;
  FileNames names_;
  MassTable masses_;
  FileBytes wallet_bytes_, level_bytes_;  // the data files as read last
  WalletCache wallet_;
  LevelCache levels_;  // indexes level_bytes_
  std::unique_ptr<OutputFile> plot_file_;
  PageKind page_kind_ = PageKind::kFixed;
  PageSetup page_setup_;
  Spectrograph* spectrograph_ = nullptr;
  std::optional<int> rigidity_charge_;
  bool nuclear_masses_ = false;
  std::unique_ptr<PlotPage> page_;
  std::vector<Stick> sticks_;
  std::vector<SweptReaction> reactions_;
  bool wallet_note_given_ = false;
  bool level_note_given_ = false;
  bool capacity_note_given_ = false;
  bool plot_replaced_ = false;
  bool left_out_notes_ = false;
  std::vector<TypedAngle> angles_;
};

}  // namespace ferund
