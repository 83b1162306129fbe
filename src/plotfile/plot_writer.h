#pragma once
// The plot file "ferund.agr": the template, the messages as Grace comment
// lines, the reaction labels in the left margin with the title, the upright
// level labels on the sticks, and one "x, band, 1, 0" row per stick of the
// xydydy set. Each block is built by a pure function; the writer puts the
// blocks on the stream in the order the driver asks for them.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace ferund {

// A message line as a Grace comment: "#" and the line, or an empty line for
// an empty message line, so that Grace never takes it for a data line.
std::string comment_line(std::string_view line);

// A character of a reaction code as its label shows it: a double quote as a
// single quote (the label is one Grace string), a byte Grace cannot hold
// in a string (NUL, 0xFF, control characters) as '?'.
char label_character(char c);

// The label block of reaction set 1..4 (band set-1), and for set 1 the
// title after it; any other set number gives nothing.
std::string reaction_label_block(std::string_view code, int set, double beam_energy, double angle);

// The title block: "Energy Distribution at  15.0 Degrees with  35.0  MeV
// Incident Beam" above the graph, for a beam energy in MeV and a laboratory
// angle in radians.
std::string title_block(double beam_energy, double angle);

// The level label of one stick: anchored at (x, band) in world
// coordinates, turned upright, showing the level's excitation energy in MeV.
std::string level_label_block(double x, std::int32_t band, double energy);

// "   12.5000, 0, 1, 0": the stick from y = band to band + 1, without its
// line end.
std::string data_row(double x, std::int32_t band);

class PlotWriter {
 public:
  explicit PlotWriter(std::ostream& out) : out_(out) {}

  void write_template();
  void comment(std::string_view line) { out_ << comment_line(line); }
  void reaction_label(std::string_view code, int set, double beam_energy, double angle) {
    out_ << reaction_label_block(code, set, beam_energy, angle);
  }
  void level_label(double x, std::int32_t band, double energy) { out_ << level_label_block(x, band, energy); }
  void data_row(double x, std::int32_t band);

  // Whether everything so far reached the stream.
  bool good() const { return out_.good(); }
  void flush() { out_.flush(); }

 private:
  std::ostream& out_;
};

}  // namespace ferund
