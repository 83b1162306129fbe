#pragma once
// The fitted page as a standalone SVG 1.1 document, for a browser or a
// logbook without Grace: the same layout as the fitted Grace page (world,
// ticks, band names, label rows), drawn in SVG user units of one point, the
// page 792 x 612 like Grace's. Every stick is a <line> of its own whose
// <title> the browser shows on hover; text stays text, and no script is
// needed.
#include <string>
#include <string_view>
#include <vector>

#include "plotfile/fit.h"

namespace ferund {

struct SvgStickNote {
  int solution = 1;     // 2: the lower-energy solution of a double-valued level, drawn dashed
  std::string tooltip;  // lines of the stick's <title>, separated by '\n'
};

struct SvgPlot {
  FittedPlot plot;                  // the layout input, as for the fitted Grace page
  std::string title;                // the page's title line
  std::string x_caption;            // the x axis caption, e.g. "Ejectile kinetic energy (MeV)"
  std::vector<SvgStickNote> notes;  // per stick of `plot`, or empty
};

// Text safe inside an XML element or attribute: the five markup characters
// as entities, every byte that is not printable ASCII as '?'.
std::string svg_text(std::string_view text);

// The whole document, ending with a line end.
std::string svg_document(const SvgPlot& svg);

}  // namespace ferund
