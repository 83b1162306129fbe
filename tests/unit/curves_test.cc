// Kinematic curves: round axes around the points, one set per curve and
// per turning point with every point written as it will read back.
#include "render/curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace ferund {
namespace {

CurvePlot double_valued() {
  CurvePlot plot;
  plot.reaction_names = {"1H(16O,a)", "28Si(p,t)"};
  Curve ground{1, "0.00 0+", {{0, 12.9}, {10, 12.7}, {20, 12.1}}, std::nullopt};
  Curve cone{0, "0.00", {{0, 73.5}, {5, 70.1}, {7.346, 60.0}, {5, 50.2}, {0, 46.6}}, CurvePoint{7.346, 60.0}};
  plot.curves = {ground, cone};
  return plot;
}

TEST(Curves, RoundStepsAndAxesAroundThePoints) {
  EXPECT_DOUBLE_EQ(round_step(180), 50);
  EXPECT_DOUBLE_EQ(round_step(60), 10);
  EXPECT_DOUBLE_EQ(round_step(0.9), 0.2);
  const CurveAxes axes = curve_axes(double_valued());
  EXPECT_DOUBLE_EQ(axes.x_min, 0);
  EXPECT_DOUBLE_EQ(axes.x_max, 20);
  EXPECT_DOUBLE_EQ(axes.x_major, 5);
  CurvePlot half_degrees;
  half_degrees.curves = {Curve{0, "0.00", {{0, 5.0}, {180, 0.01}}, std::nullopt}};
  const CurveAxes full = curve_axes(half_degrees);
  EXPECT_DOUBLE_EQ(full.x_max, 180);
  EXPECT_DOUBLE_EQ(full.x_major, 30);
  EXPECT_DOUBLE_EQ(full.y_min, 0);  // not below zero
  EXPECT_LT(axes.y_min, 12.1);
  EXPECT_GT(axes.y_max, 73.5);
  // The ends are whole steps.
  EXPECT_NEAR(std::remainder(axes.y_min, axes.y_major), 0, 1e-9);
  EXPECT_NEAR(std::remainder(axes.y_max, axes.y_major), 0, 1e-9);
}

TEST(Curves, GraceHasOneSetPerCurveAndTurningPoint) {
  const std::string agr = curves_grace(double_valued());
  // Sets 0 (ground), 1 (cone), 2 (its largest angle).
  std::istringstream in(agr);
  std::string line;
  int sets = 0, rows = 0;
  bool in_set = false;
  while (std::getline(in, line)) {
    if (line.rfind("@target G0.S", 0) == 0) {
      ++sets;
      in_set = true;
    } else if (line == "&") {
      in_set = false;
    } else if (in_set && !line.empty() && line[0] != '@') {
      ++rows;
    }
  }
  EXPECT_EQ(sets, 3);
  EXPECT_EQ(rows, 3 + 5 + 1);
  EXPECT_NE(agr.find("7.346 60\n"), std::string::npos);
  EXPECT_NE(agr.find("legend \"28Si(p,t)\""), std::string::npos);
  EXPECT_NE(agr.find("string def \"0.00 0+\""), std::string::npos);
}

TEST(Curves, SvgHasOnePolylinePerCurveAndMarksTheLargestAngle) {
  CurvePlot plot = double_valued();
  plot.reaction_names[0] = "1H(16O,a)<&>";
  const std::string svg = curves_svg(plot);
  std::size_t polylines = 0;
  for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1)) ++polylines;
  EXPECT_EQ(polylines, 2u);
  EXPECT_NE(svg.find("class=\"largest-angle\""), std::string::npos);
  EXPECT_NE(svg.find("1H(16O,a)&lt;&amp;&gt;"), std::string::npos);
}

}  // namespace
}  // namespace ferund
