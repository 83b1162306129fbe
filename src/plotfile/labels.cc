#include "plotfile/labels.h"

#include <array>

#include "plotfile/lines.h"

namespace ferund {
namespace {

// 2 pi rounded to single precision: the title turns radians back into
// degrees with it, so an entered 12.55 degrees prints as 12.5.
constexpr double kTwoPiSingle = 6.2831854820251465;

constexpr std::array<std::string_view, 4> kLabelPosition = {
    "@    string 0.014705882353, 0.219362745098",
    "@    string 0.014705882353, 0.425245098039",
    "@    string 0.014705882353, 0.594362745098",
    "@    string 0.014705882353, 0.769607843137",
};

void string_head(std::ostream& plot, std::string_view loctype) {
  write_free(plot, "@with string");
  write_free(plot, "@    string on");
  write_free(plot, loctype);
}

void string_style(std::ostream& plot, std::string_view rot, std::string_view size) {
  write_free(plot, "@    string color 1");
  write_free(plot, rot);
  write_free(plot, "@    string font 0");
  write_free(plot, "@    string just 0");
  write_free(plot, size);
}

}  // namespace

void lbl(std::string_view code, int set, double beam_energy, double angle, std::ostream& plot) {
  if (set < 1 || set > 4) return;
  string_head(plot, "@    string loctype view");
  write_free(plot, kLabelPosition[static_cast<std::size_t>(set - 1)]);
  string_style(plot, "@    string rot 0", "@    string char size 0.730000");
  // The label is a quoted Grace string: a double quote typed in the code
  // would end it early, so it is shown as a single quote.
  std::string text = text_field(code, 15);
  for (char& c : text)
    if (c == '"') c = '\'';
  plot << text_field("@    string def \"", 20) << text << "\"\n";
  if (set != 1) return;

  string_head(plot, "@    string loctype view");
  write_free(plot, "@    string 0.234068627451, 0.882352941176");
  string_style(plot, "@    string rot 0", "@    string char size 1.000000");
  const double degrees = (angle / kTwoPiSingle) * 360;
  plot << text_field("@    string def \"Energy Distribution at ", 40) << fixed_field(degrees, 5, 1)
       << text_field(" Degrees with ", 14) << fixed_field(beam_energy, 5, 1)
       << text_field(" MeV Incident Beam\"", 20) << '\n';
}

void datalbl(double x, std::int32_t band, double energy, std::ostream& plot) {
  string_head(plot, "@    string loctype world");
  // Grace parses the anchor, so a number too wide is written in full.
  plot << "@    string " << fixed_field_full(x, 10, 4) << ',' << int_field_full(band, 1) << '\n';
  string_style(plot, "@    string rot 90", "@    string char size 0.600000");
  plot << text_field("@    string def \"", 20) << fixed_field(energy, 5, 2) << "\"\n";
}

std::string data_row(double x, std::int32_t band) {
  return fixed_field_full(x, 10, 4) + ", " + int_field_full(band, 1) + ", 1, 0";
}

}  // namespace ferund
