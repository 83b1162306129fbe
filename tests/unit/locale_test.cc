// The plot files under a host's decimal-comma locale: every page, curve file
// and note line the same bytes as in the C locale, whether the host set the
// C library's locale (a Python session) or the C++ global one as well.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "render/curves.h"
#include "render/notes.h"
#include "render/page.h"

namespace ferund {
namespace {

constexpr double kDegree = 3.141592653589793 / 180;

struct Rendering {
  std::string fixed, fitted, svg, curves_grace, curves_svg, notes;
};

// A page of two reactions with a title note (the title shrinks, its size
// written with decimals), fractional sticks, level labels, a second
// solution and an excited ejectile.
std::string page(PageKind kind) {
  std::ostringstream out;
  const std::unique_ptr<PlotPage> p = make_page(kind, out, {"kinetic energy", "MeV", "on C:20ug/cm2* and a long note"});
  p->start();
  p->comment(" The angle is out of range. The max angle is   4.780");
  p->reaction("28Si(p,t)                ", "t", 0, 35.25, 15.5 * kDegree);
  p->reaction("12C(a,a)                 ", "a", 1, 35.25, 15.5 * kDegree);
  std::vector<PageStick> sticks = {{12.8869, 0, 0, 0, 1, "T_lab 12.8869 MeV", "0+", 0},
                                   {11.0974, 0, 1.7973, 0, 2, "T_lab 11.0974 MeV", "2+", 0},
                                   {9.1, 1, 4.44, 0.5, 1, "", "", 2},
                                   {13.375, 1, 0, 0, 1, "", "", 0}};
  p->finish(sticks, true);
  p->flush();
  return out.str();
}

// Enough double-valued curves that the set numbers pass 1000 (where a
// grouping locale would write "1.000"), on a y axis of hundredths.
CurvePlot many_curves() {
  CurvePlot plot;
  plot.reaction_names = {"1H(16O,a)", "28Si(p,t)"};
  plot.title = "Ejectile energy against angle at 35.25 MeV";
  plot.comments = {" 0.5 MeV steps"};
  for (int i = 0; i < 520; ++i) {
    const double v = 0.0125 * i;
    plot.curves.push_back({i % 2,
                           "1.80 2+",
                           {{0, 0.125 + v}, {2.5, 0.1 + v}, {7.346, 0.0625 + v}, {2.5, 0.03 + v}},
                           CurvePoint{7.346, 0.0625 + v}});
  }
  return plot;
}

std::string notes() {
  const std::vector<TypedAngle> angles = {{10.5, 10.5 * kDegree}, {12.25, 12.25 * kDegree}};
  std::string lines;
  MergedNotes merged("28Si(p,t)26Si", "wallet.dat", angles, [&](const NoteLine& l) { lines += l.text + "\n"; });
  BeyondLargestAngle beyond;
  beyond.beam_energy = 0.30000000000000004;  // too long for the shortest form: six digits
  beyond.largest_angle = 7.346 * kDegree;
  merged.take(beyond);
  beyond.angle_index = 1;
  merged.take(beyond);
  BelowThreshold below;
  below.beam_energy = 5.5;
  below.threshold = 22.8154;
  below.beam_index = 1;
  merged.take(below);
  merged.finish();
  return lines;
}

Rendering render() {
  Rendering r;
  r.fixed = page(PageKind::kFixed);
  r.fitted = page(PageKind::kFitted);
  r.svg = page(PageKind::kSvg);
  const CurvePlot plot = many_curves();
  r.curves_grace = curves_grace(plot);
  r.curves_svg = curves_svg(plot);
  r.notes = notes();
  return r;
}

// "" for the same bytes, else the first line that differs: a page is too
// long to show whole.
std::string first_difference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  std::istringstream g(got), e(expected);
  std::string gl, el;
  for (int line = 1;; ++line) {
    const bool more_g = static_cast<bool>(std::getline(g, gl)), more_e = static_cast<bool>(std::getline(e, el));
    if (!more_g && !more_e) return "the same lines, different line ends";
    if (gl != el || more_g != more_e)
      return "line " + std::to_string(line) + ": \"" + (more_g ? gl : "(end)") + "\" where the C locale has \"" +
             (more_e ? el : "(end)") + "\"";
  }
}

void expect_same(const Rendering& got, const Rendering& c_locale) {
  EXPECT_EQ(first_difference(got.fixed, c_locale.fixed), "") << "the fixed page";
  EXPECT_EQ(first_difference(got.fitted, c_locale.fitted), "") << "the fitted page";
  EXPECT_EQ(first_difference(got.svg, c_locale.svg), "") << "the SVG page";
  EXPECT_EQ(first_difference(got.curves_grace, c_locale.curves_grace), "") << "the Grace curves";
  EXPECT_EQ(first_difference(got.curves_svg, c_locale.curves_svg), "") << "the SVG curves";
  EXPECT_EQ(first_difference(got.notes, c_locale.notes), "") << "the note lines";
}

class CommaLocaleRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CommaLocale::get().name().empty()) GTEST_SKIP() << CommaLocale::get().reason();
    ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    c_locale_ = render();
    // The C-locale rendering holds the numbers the comma locale would
    // change: decimals in every file, set numbers past 999 in the curves.
    const std::regex decimal("[0-9]\\.[0-9]");
    for (const std::string* text : {&c_locale_.fixed, &c_locale_.fitted, &c_locale_.svg, &c_locale_.curves_grace,
                                    &c_locale_.curves_svg, &c_locale_.notes})
      ASSERT_TRUE(std::regex_search(*text, decimal));
    ASSERT_NE(c_locale_.curves_grace.find("@    s1039 hidden false\n"), std::string::npos);
    ASSERT_NE(c_locale_.fitted.find("@    string char size 0."), std::string::npos);
    ASSERT_NE(c_locale_.notes.find(" at 0.3 MeV: "), std::string::npos);
  }
  Rendering c_locale_;
};

TEST_F(CommaLocaleRendering, CLibraryLocaleChangesNoByte) {
  InCommaLocale comma(InCommaLocale::kCLibrary);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2f", 0.5);
  ASSERT_STREQ(buf, "0,50");  // what the files would have held
  expect_same(render(), c_locale_);
}

TEST_F(CommaLocaleRendering, GlobalLocaleChangesNoByte) {
  InCommaLocale comma(InCommaLocale::kGlobal);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  std::ostringstream stream;
  stream << 0.5;
  ASSERT_EQ(stream.str(), "0,5");  // a new stream takes the global locale
  expect_same(render(), c_locale_);
}

}  // namespace
}  // namespace ferund
