#pragma once
// The fitted page as a standalone SVG 1.1 document, for a browser or a
// logbook without Grace: the same layout as the fitted Grace page (world,
// ticks, band names, label rows), drawn in SVG user units of one point, the
// page 792 x 612 like Grace's. Every stick is a <line> of its own whose
// <title> the browser shows on hover; text stays text, and no script is
// needed.
#include <string>
#include <string_view>

#include "render/fit.h"

namespace ferund {

// The layout input is the fitted Grace page's; each stick's `details` (lines
// separated by '\n') are its hover title, and the second solution of a
// level (rank 2) is drawn dashed.
struct SvgPlot {
  FittedPlot plot;
  std::string title;  // the page's title line
};

// Text safe inside an XML element or attribute: the five markup characters
// as entities, every byte that is not printable ASCII as '?'.
std::string svg_text(std::string_view text);

// The head of a standalone SVG 1.1 page of 792 x 612 points (Grace's
// page), up to and with its <title>.
std::string svg_head(std::string_view title);
// A message line of the run as an XML comment ("--" may not stand in one).
std::string svg_comment(std::string_view line);

// The whole document, ending with a line end, for the layout of svg.plot.
std::string svg_document(const SvgPlot& svg, const FittedLayout& layout);
std::string svg_document(const SvgPlot& svg);

}  // namespace ferund
