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
#include "files/output_set.h"
#include "input/reaction.h"
#include "input/values.h"
#include "kinematics/observables.h"
#include "kinematics/sweep.h"
#include "nucdata/levels.h"
#include "nucdata/mass_table.h"
#include "nucdata/wallet.h"
#include "plotfile/page.h"

namespace ferund {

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
  FourMasses ground;                    // table masses in MeV, no excitation
  bool masses_known = true;             // every partner with A >= 1 has a mass
  std::vector<double> residual_levels;  // as loaded, before the sweep struck any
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
  // The charge state a page's rigidity is shown for (the ejectile's Z when
  // none is given).
  void set_rigidity_charge(std::optional<int> charge) { rigidity_charge_ = charge; }
  ~Session();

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
  std::vector<double> levels_of(const Nuclide& nuclide);
  void plot_comment(std::string_view line);
  void check_plot();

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
  std::optional<int> rigidity_charge_;
  std::unique_ptr<PlotPage> page_;
  std::vector<Stick> sticks_;
  std::vector<SweptReaction> reactions_;
  bool wallet_note_given_ = false;
  bool level_note_given_ = false;
  bool capacity_note_given_ = false;
  std::vector<TypedAngle> angles_;
};

}  // namespace ferund
