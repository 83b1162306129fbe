#include "plotfile/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "plotfile/template.h"

namespace ferund {
namespace {

// ---- World and ticks ------------------------------------------------------

bool is_125(double step) {
  const double e = std::floor(std::log10(step) + 1e-9);
  const double m = step / std::pow(10.0, e);
  return std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9;
}

bool multiple_of(double value, double step) {
  const double k = value / step;
  return std::fabs(k - std::round(k)) < 1e-6;
}

struct WorldCase {
  const char* name;
  std::vector<double> energies;
};

TEST(FitWorld, EveryStickStandsInsideARoundAxis) {
  const std::vector<WorldCase> cases = {
      {"one stick", {12.3}},
      {"all equal", {7.5, 7.5, 7.5}},
      {"spread over decades", {0.013, 0.4, 3.2, 45.0, 180.0}},
      {"near zero", {0.0002, 0.0049, 2.5}},
      {"negative", {-3.2, -0.5, 1.0}},
      {"elastic peak included", {8.1, 12.6, 29.87}},
      {"twelve reactions", {0.000193, 9.34, 40.99}},
      {"sub-keV spread", {10.0001, 10.0002}},
  };
  for (const WorldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FitWorld w = fit_world(c.energies, 3);
    const double lo = *std::min_element(c.energies.begin(), c.energies.end());
    const double hi = *std::max_element(c.energies.begin(), c.energies.end());
    EXPECT_LT(w.x_min, lo);
    EXPECT_GT(w.x_max, hi);
    // Clear of the frame: a twentieth of the spread on either side, but
    // positive energies never bring more than one minor step of negative
    // axis.
    if (lo >= 0 && lo - (hi - lo) / 20 < -w.minor()) {
      EXPECT_NEAR(w.x_min, -w.minor(), 1e-12);
    } else {
      EXPECT_LE(w.x_min, lo - (hi - lo) / 20 + 1e-12);
    }
    EXPECT_GE(w.x_max, hi + (hi - lo) / 20 - 1e-12);
    EXPECT_TRUE(is_125(w.major)) << w.major;
    const double majors = (w.x_max - w.x_min) / w.major;
    EXPECT_GE(majors, 4);
    EXPECT_LE(majors, 11);
    EXPECT_TRUE(multiple_of(w.x_min, w.minor()));
    EXPECT_TRUE(multiple_of(w.x_max, w.minor()));
    EXPECT_TRUE(multiple_of(w.major, w.minor()));
    EXPECT_GE(w.minor_ticks, 1);
    EXPECT_EQ(w.bands, 3);
  }
}

TEST(FitWorld, ElasticPeakAndPositiveSticksGiveTheExpectedAxis) {
  const FitWorld w = fit_world({8.1, 12.6, 29.87}, 1);
  EXPECT_DOUBLE_EQ(w.major, 5);
  EXPECT_EQ(w.minor_ticks, 4);
  EXPECT_DOUBLE_EQ(w.x_min, 7);
  EXPECT_DOUBLE_EQ(w.x_max, 31);
}

TEST(FitWorld, NoFiniteStickKeepsTheTemplatePageAndBandsAreAtLeastOne) {
  const FitWorld w = fit_world({NAN, INFINITY}, 0);
  EXPECT_EQ(w.x_min, 4);
  EXPECT_EQ(w.x_max, 20);
  EXPECT_EQ(w.bands, 1);
}

// ---- Label placement ------------------------------------------------------

// The box of an upright label from first principles: one digit height wide
// left of the anchor, the text's advance tall above it.
ViewBox expected_box(const FitPage& page, int band, const PlacedLabel& p, const std::string& text, double size) {
  const double vx = page.frame.x0 + (p.anchor_x - page.world.x_min) / (page.world.x_max - page.world.x_min) *
                                        (page.frame.x1 - page.frame.x0);
  const double vy = page.frame.y0 + p.anchor_y * (page.frame.y1 - page.frame.y0) / page.world.bands;
  (void)band;
  return {vx - kFitDigitHeight * size, vy, vx, vy + fit_text_length(text) * size};
}

struct LabelCase {
  const char* name;
  int bands;
  std::vector<LabelRequest> requests;
  bool every_label;  // all must be placed
  bool some_label;   // at least one must be placed
};

std::vector<LabelRequest> ladder(double top, double step, int count, bool excited = false) {
  std::vector<LabelRequest> r;
  for (int i = 0; i < count; ++i) {
    const double level = i * step;
    r.push_back({top - level, fit_label_text(level, excited ? 20.21 : 0)});
  }
  return r;
}

std::vector<LabelCase> label_cases() {
  std::vector<LabelCase> cases;
  cases.push_back({"sparse, four bands", 4, ladder(15.0, 1.5, 7), true, true});
  cases.push_back({"sparse, twelve bands", 12, ladder(30.0, 2.5, 10), true, true});
  cases.push_back({"dense: 200 levels 10 keV apart, four bands", 4, ladder(20.0, 0.01, 200), false, true});
  cases.push_back({"dense: 200 levels 10 keV apart, twelve bands", 12, ladder(20.0, 0.01, 200), false, true});
  cases.push_back({"close pair 4.80 / 4.81", 4, {{10.0, "4.80"}, {9.99, "4.81"}, {5.0, "0.00"}}, false, true});
  cases.push_back({"excited ejectile, four bands", 4, ladder(12.0, 0.7, 12, true), false, true});
  // "4.44+20.21" stands taller than a twelfth of the frame even at the
  // floor size: such labels are left out, nothing overprints.
  cases.push_back({"excited ejectile, twelve bands", 12, ladder(12.0, 0.7, 12, true), false, false});
  cases.push_back({"one lone stick", 12, {{9.34, "0.00"}}, true, true});
  return cases;
}

TEST(FitLabels, NoTwoLabelsOverlapAndEveryLabelStaysInItsBandAndFrame) {
  for (const LabelCase& c : label_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<double> energies;
    for (const LabelRequest& r : c.requests) energies.push_back(r.energy);
    energies.push_back(2.0);  // another band's stick widens the page
    const FitPage page = fit_page(fit_world(energies, c.bands), {"28Si(p,t)", "12C(a,a)"});
    for (int band : {0, c.bands - 1}) {
      SCOPED_TRACE(band);
      const BandLabels bl = place_band_labels(page, band, c.requests);
      if (c.every_label) {
        EXPECT_EQ(bl.labels.size(), c.requests.size());
        EXPECT_EQ(bl.left_out, 0u);
      }
      EXPECT_EQ(bl.labels.size() + bl.left_out, c.requests.size());
      if (c.some_label) {
        EXPECT_FALSE(bl.labels.empty());
      }
      EXPECT_GE(bl.char_size, kFitLabelSizes[std::size(kFitLabelSizes) - 1]);
      EXPECT_LE(bl.char_size, kFitLabelSizes[0]);
      EXPECT_GE(bl.stick_height, kFitMinStickHeight);
      const ViewBox band_box{page.frame.x0, page.band_foot(band), page.frame.x1, page.band_foot(band + 1)};
      const double stick_top = page.band_foot(band) + bl.stick_height * page.band_height();
      for (std::size_t i = 0; i < bl.labels.size(); ++i) {
        const PlacedLabel& p = bl.labels[i];
        const std::string& text = c.requests[p.request].text;
        const ViewBox box = expected_box(page, band, p, text, bl.char_size);
        EXPECT_NEAR(box.x0, p.box.x0, 1e-9);
        EXPECT_NEAR(box.y1, p.box.y1, 1e-9);
        EXPECT_TRUE(box_inside(box, band_box)) << text;
        EXPECT_TRUE(box_inside(box, page.frame)) << text;
        // Above the sticks, so no stick runs through it.
        EXPECT_GT(box.y0, stick_top) << text;
        // Over its own stick: the stick's x lies inside the label's width.
        const double stick_x = page.to_view_x(c.requests[p.request].energy);
        EXPECT_GE(stick_x, box.x0 - 1e-6) << text;
        EXPECT_LE(stick_x, box.x1 + 1e-6) << text;
        for (std::size_t j = 0; j < i; ++j) {
          const PlacedLabel& q = bl.labels[j];
          const ViewBox other = expected_box(page, band, q, c.requests[q.request].text, bl.char_size);
          EXPECT_FALSE(boxes_overlap(box, other)) << text << " and " << c.requests[q.request].text;
        }
        for (int b = 0; b < c.bands && b < 2; ++b) {
          EXPECT_FALSE(boxes_overlap(box, place_name(page, b, b == 0 ? "28Si(p,t)" : "12C(a,a)").box));
        }
        // The title's baseline is above the frame.
        EXPECT_LT(box.y1, kFitTitleBaseline);
      }
    }
  }
}

TEST(FitLabels, SizeShrinksBeforeRowsAreAdded) {
  const FitPage page = fit_page(fit_world({0.0, 20.0}, 4), {"a"});
  const double per_mev = (page.frame.x1 - page.frame.x0) / (page.world.x_max - page.world.x_min);
  // Sticks spaced to hold one row at the floor size but not at the largest.
  const double floor_width = kFitDigitHeight * kFitLabelSizes[std::size(kFitLabelSizes) - 1] + kFitLabelGap;
  const double spacing = (floor_width + 0.0005) / per_mev;
  const BandLabels shrunk = place_band_labels(page, 1, ladder(18.0, spacing, 8));
  EXPECT_EQ(shrunk.rows, 1);
  EXPECT_LT(shrunk.char_size, kFitLabelSizes[0]);
  EXPECT_EQ(shrunk.left_out, 0u);
  // Closer still: the floor size in staggered rows, every label kept.
  const BandLabels stacked = place_band_labels(page, 1, ladder(18.0, spacing / 2, 8));
  EXPECT_DOUBLE_EQ(stacked.char_size, kFitLabelSizes[std::size(kFitLabelSizes) - 1]);
  EXPECT_GE(stacked.rows, 2);
  EXPECT_EQ(stacked.left_out, 0u);
  // Far apart: the largest size in one row.
  const BandLabels sparse = place_band_labels(page, 1, ladder(18.0, 2.0, 8));
  EXPECT_DOUBLE_EQ(sparse.char_size, kFitLabelSizes[0]);
  EXPECT_EQ(sparse.rows, 1);
}

TEST(FitLabels, DenseBandsServeTheLowestExcitationFirst) {
  const FitPage page = fit_page(fit_world({0.0, 20.0}, 12), {"a"});
  const std::vector<LabelRequest> r = ladder(19.0, 0.01, 200);
  const BandLabels bl = place_band_labels(page, 3, r);
  ASSERT_FALSE(bl.labels.empty());
  EXPECT_GT(bl.left_out, 0u);
  EXPECT_EQ(bl.labels.front().request, 0u);  // the ground state
}

TEST(FitLabels, SticksOffThePageGetNoLabel) {
  const FitPage page = fit_page(fit_world({5.0, 10.0}, 2), {"a", "b"});
  const BandLabels bl =
      place_band_labels(page, 0, {{7.0, "1.00"}, {page.world.x_max + 5, "2.00"}, {NAN, "3.00"}, {-100, "4.00"}});
  ASSERT_EQ(bl.labels.size(), 1u);
  EXPECT_EQ(bl.labels[0].request, 0u);
  EXPECT_EQ(bl.left_out, 3u);
}

TEST(FitLabels, TextNamesBothLevelsOfAnExcitedEjectile) {
  EXPECT_EQ(fit_label_text(4.4389, 20.21), "4.44+20.21");
  EXPECT_EQ(fit_label_text(0, 0), "0.00");
  EXPECT_EQ(fit_label_text(-0.0, 0), "0.00");
  EXPECT_EQ(fit_label_text(12.5, 0), "12.50");
}

TEST(FitNames, EveryReactionIsNamedInTheMarginWithoutOverlap) {
  for (int n : {1, 4, 12, 40}) {
    SCOPED_TRACE(n);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(i % 3 == 0 ? "208Pb(3He,alpha) note" : "12C(p,p)");
    const FitPage page = fit_page(fit_world({1.0, 9.0}, n), names);
    std::vector<ViewBox> boxes;
    for (int b = 0; b < n; ++b) {
      const ViewBox box = place_name(page, b, names[static_cast<std::size_t>(b)]).box;
      EXPECT_LE(box.x1, page.frame.x0);
      EXPECT_GE(box.x0, 0);
      EXPECT_GE(box.y0, page.band_foot(b));
      EXPECT_LE(box.y1, page.band_foot(b + 1));
      for (const ViewBox& other : boxes) EXPECT_FALSE(boxes_overlap(box, other));
      boxes.push_back(box);
    }
  }
}

// ---- The file -------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

FittedPlot alpha_plot() {
  FittedPlot plot;
  plot.reaction_codes = {"12C(a,a)                 ", "28Si(p,t)                "};
  plot.beam_energy = 35;
  plot.angle = 15 * 3.141592653589793 / 180;
  plot.level_labels = true;
  plot.comments = {" The angle is out of range. The max angle is  12.685"};
  plot.sticks = {{34.2, 0, 0, 0}, {29.9, 0, 4.44, 0}, {9.1, 0, 0, 20.21}, {5.0, 0, 4.44, 20.21}, {12.9, 1, 0, 0}};
  return plot;
}

TEST(FittedFile, ExcitedEjectileSticksGoToTheSecondSet) {
  const std::vector<std::string> lines = lines_of([] {
    std::ostringstream out;
    write_fitted_plot(out, alpha_plot());
    return out.str();
  }());
  const auto at = [&](const std::string& text) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return trimmed(l) == text; });
  };
  const auto target0 = at("@target G0.S0");
  const auto target1 = at("@target G0.S1");
  ASSERT_NE(target0, lines.end());
  ASSERT_NE(target1, lines.end());
  ASSERT_GT(target1 - lines.begin(), 2);
  EXPECT_EQ(trimmed(*(target1 - 1)), "&");
  EXPECT_EQ(trimmed(*(target1 + 1)), "@type xydydy");
  // s1 is defined, in the second colour.
  EXPECT_NE(at("@    s1 type xydydy"), lines.end());
  EXPECT_NE(at("@    s1 errorbar color 2"), lines.end());

  std::vector<std::string> s0_rows, s1_rows;
  bool in_s1 = false;
  for (auto it = target1 - 1; it != lines.begin(); --it) {
    if (trimmed(*it).empty() || trimmed(*it)[0] == '@' || trimmed(*it)[0] == '#') break;
    if (trimmed(*it) != "&") s0_rows.insert(s0_rows.begin(), trimmed(*it));
  }
  for (auto it = target1 + 2; it != lines.end(); ++it) {
    in_s1 = true;
    s1_rows.push_back(trimmed(*it));
  }
  EXPECT_TRUE(in_s1);
  ASSERT_EQ(s0_rows.size(), 3u);
  ASSERT_EQ(s1_rows.size(), 2u);
  EXPECT_EQ(s0_rows[0].substr(0, 9), "34.2000, ");
  EXPECT_EQ(s0_rows[2].substr(0, 12), "12.9000, 1, ");
  EXPECT_EQ(s1_rows[0].substr(0, 11), "9.1000, 0, ");
  EXPECT_EQ(s1_rows[1].substr(0, 11), "5.0000, 0, ");

  // Both levels in the label of an excited-ejectile stick; the comment, the
  // names and the title are there.
  EXPECT_NE(at("@    string def \"4.44+20.21\""), lines.end());
  EXPECT_NE(at("#" + alpha_plot().comments[0]), lines.end());
  EXPECT_NE(at("@    string def \"12C(a,a)\""), lines.end());
  EXPECT_NE(at("@    string def \"28Si(p,t)\""), lines.end());
  EXPECT_NE(at("@    string def \"Energy Distribution at  15.0 Degrees with  35.0  MeV Incident Beam\""), lines.end());
}

TEST(FittedFile, KeepsTheTemplateAndReplacesOnlyThePageLines) {
  std::ostringstream out;
  FittedPlot plot = alpha_plot();
  plot.reaction_codes.push_back("12C(p,d)");
  plot.reaction_codes.push_back("1H(12C,p)");
  plot.reaction_codes.push_back("28Si(d,d)");
  write_fitted_plot(out, plot);
  const std::vector<std::string> lines = lines_of(out.str());
  const FitWorld w = fit_world({34.2, 29.9, 9.1, 5.0, 12.9}, 5);
  std::vector<std::string> kept;
  for (const std::string& l : lines) kept.push_back(trimmed(l));
  // Every s0 definition and the caption of the template are kept.
  for (int n : {106, 116, 261, 296, 309, 310, 356}) {
    const std::string t = trimmed(std::string(kTemplate[static_cast<std::size_t>(n - 1)].text));
    EXPECT_NE(std::find(kept.begin(), kept.end(), t), kept.end()) << t;
  }
  EXPECT_EQ(std::find(kept.begin(), kept.end(), "@    world 4, 0, 20, 4"), kept.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(),
                      "@    world " + std::to_string(static_cast<int>(w.x_min)) + ", 0, " +
                          std::to_string(static_cast<int>(w.x_max)) + ", 5"),
            kept.end());
  // Four lines between five bands.
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "@with line"), 4);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "@target G0.S0"), 1);
}

TEST(FittedFile, WithoutLabelsTheSticksFillTheirBands) {
  FittedPlot plot = alpha_plot();
  plot.level_labels = false;
  std::ostringstream out;
  write_fitted_plot(out, plot);
  const std::string text = out.str();
  EXPECT_EQ(text.find("loctype world"), std::string::npos);
  EXPECT_NE(text.find("   34.2000, 0, 1, 0\n"), std::string::npos);
}

}  // namespace
}  // namespace ferund
