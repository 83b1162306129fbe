// fit_driver TABLE.csv OUT.agr [-l] [CODE...]
//
// Writes a fitted plot file from the stick table of a run (the CSV that
// `ferund --table` writes: one row per stick with its band, reaction, beam
// energy, angle, ejectile and residual excitation and laboratory energy), so
// that the fitted writer can be loaded into Grace on real runs. -l asks for
// level labels. The CODEs name the bands in order; without them each band is
// named by the reaction of its rows.
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plotfile/fit.h"

namespace {

std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fit_driver TABLE.csv OUT.agr [-l] [CODE...]\n";
    return 2;
  }
  std::ifstream table(argv[1]);
  if (!table) {
    std::cerr << "fit_driver: cannot read " << argv[1] << "\n";
    return 2;
  }
  ferund::FittedPlot plot;
  std::vector<std::string> codes;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-l")
      plot.level_labels = true;
    else
      codes.push_back(a);
  }

  std::string line;
  std::getline(table, line);
  const std::vector<std::string> header = csv_fields(line);
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
  for (const char* name : {"band", "reaction", "beam_MeV", "angle_deg", "ejectile_Ex_MeV", "residual_Ex_MeV",
                           "T_lab_MeV"}) {
    if (!column.count(name)) {
      std::cerr << "fit_driver: no column " << name << " in " << argv[1] << "\n";
      return 2;
    }
  }
  std::map<int, std::string> band_names;
  int bands = 0;
  while (std::getline(table, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> f = csv_fields(line);
    if (f.size() != header.size()) {
      std::cerr << "fit_driver: bad row: " << line << "\n";
      return 2;
    }
    ferund::FittedStick s;
    s.band = std::stoi(f[column["band"]]);
    s.energy = std::stod(f[column["T_lab_MeV"]]);
    s.residual_level = std::stod(f[column["residual_Ex_MeV"]]);
    s.ejectile_level = std::stod(f[column["ejectile_Ex_MeV"]]);
    plot.beam_energy = std::stod(f[column["beam_MeV"]]);
    plot.angle = std::stod(f[column["angle_deg"]]) * 3.14159265358979323846 / 180;
    band_names[s.band] = f[column["reaction"]];
    bands = std::max(bands, s.band + 1);
    plot.sticks.push_back(s);
  }
  if (codes.empty())
    for (int b = 0; b < bands; ++b) codes.push_back(band_names.count(b) ? band_names[b] : "?");
  for (std::string& code : codes) code.resize(std::max<std::size_t>(code.size(), 25), ' ');
  plot.reaction_codes = codes;

  std::ofstream out(argv[2]);
  ferund::write_fitted_plot(out, plot);
  out.close();
  if (!out) {
    std::cerr << "fit_driver: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
