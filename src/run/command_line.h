#pragma once
// The command line: options in GNU style, then reaction codes. Without
// reactions the dialogue runs; with them the run is scripted.
#include <optional>
#include <string>
#include <vector>

#include "input/values.h"
#include "run/session.h"

namespace ferund {

struct Options {
  bool help = false;
  bool version = false;
  std::vector<double> beam_energies;  // MeV; empty: not given
  std::vector<TypedAngle> angles;     // as typed and in rad; empty: not given
  bool level_labels = false;
  bool fit = false;  // a page that fits the sticks
  FileNames files;
  std::optional<std::string> table;  // "-" is standard output
  std::optional<int> charge;
  std::vector<double> identify;  // measured ejectile energies, MeV
  std::vector<std::string> reactions;
};

// Parsed options, or the reason they are unusable (exit status 2).
struct ParsedCommandLine {
  std::optional<Options> options;
  std::string error;
};

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);

// A LIST: one value, a comma list "30,35,40" or a range "START:STOP:STEP"
// with both ends included when the step meets them. At most
// kListCapacity values. Nothing, with the reason, for anything else.
struct ValueList {
  std::vector<double> values;
  std::string error;
};
ValueList parse_value_list(const std::string& text);

std::string usage_text();

}  // namespace ferund
