#pragma once
// The sweep's notes in words. The dialogue has one line per note (it starts
// with the blank of a free-form line), for the terminal, and for some also
// the plot file as a comment. A scripted run, whose lists may hold
// thousands of energies and angles, merges them: one line per reaction, beam
// energy and kind, naming what it is about.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/values.h"
#include "kinematics/sweep.h"

namespace ferund {

// The line of one note; a missing mass names the mass file `wallet_file`.
std::string sweep_note_line(const SweepNote& note, std::string_view wallet_file);

// The note of a nuclide without levels in the level file `level_file`,
// which then gives no stick: "No levels in level_energy.dat for A = 26, Z = 14".
std::string no_levels_note(std::string_view level_file, int a, int z);

// Whether the line goes to the plot file as well (before the terminal):
// the out-of-range and threshold lines do, the others do not.
bool sweep_note_in_plot(const SweepNote& note);

// A merged line, without the program's name in front:
//   1H(16O,a)13N at 160 MeV: 6 levels beyond their largest angle at 10 deg (largest 7.346 deg)
//   28Si(p,t)26Si at 5 MeV: below the threshold of 22.815 MeV
//   28Si(p,g)29P: no mass in wallet.dat for the residual (A = 29, Z = 15)
struct NoteLine {
  std::string text;
  bool in_plot = false;  // as sweep_note_in_plot says of its kind
};
using NoteLineSink = std::function<void(const NoteLine&)>;

// The notes of one reaction's sweep, taken in the order they arise, merged
// into lines handed to `sink` as each is complete (the lines of a beam
// energy once the sweep has gone on to the next). A level is a combination
// of ejectile and residual level; the angles are named as typed, up to
// three of them, else by their number and span ("at 91 of 181 angles, 90
// to 180 deg"). What it holds does not grow with the number of notes. The
// capacity note is not the reaction's and is not taken.
class MergedNotes {
 public:
  // `reaction` as reaction_name gives it; `angles` as the sweep has them,
  // kept by reference.
  MergedNotes(std::string reaction, std::string_view wallet_file, const std::vector<TypedAngle>& angles,
              NoteLineSink sink);
  void take(const SweepNote& note);
  // The lines still open, at the end of the sweep.
  void finish();

 private:
  void close_beam();
  void close_masses();
  std::string head(double beam_energy) const;

  std::string reaction_;
  std::string wallet_file_;
  const std::vector<TypedAngle>& angles_;
  NoteLineSink sink_;
  std::vector<MissingMass> missing_;
  // The beam energy whose out-of-range notes are being merged.
  std::optional<std::size_t> beam_;
  double beam_energy_ = 0;
  std::size_t levels_ = 0;
  std::size_t last_combination_ = 0;
  double smallest_edge_ = 0, largest_edge_ = 0;  // rad
  std::vector<char> angle_seen_;                 // by angle index
  std::vector<std::size_t> angles_seen_;         // the indices seen, to clear and to word
};

}  // namespace ferund
