#include "render/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "render/template.h"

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
      EXPECT_GE(bl.stick_height, c.bands > 20 ? kFitLeastStickHeight - 1e-4 : kFitMinStickHeight);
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

TEST(FitLabels, TextNamesBothLevelsOfAnExcitedEjectileAndTheSecondSolution) {
  EXPECT_EQ(fit_label_text(4.4389, 20.21), "4.44+20.21");
  EXPECT_EQ(fit_label_text(0, 0), "0.00");
  EXPECT_EQ(fit_label_text(-0.0, 0), "0.00");
  EXPECT_EQ(fit_label_text(12.5, 0), "12.50");
  EXPECT_EQ(fit_label_text(1.7973, 0, 2), "1.80b");
  EXPECT_EQ(fit_label_text(0, 4.44, 2), "0.00+4.44b");
  EXPECT_EQ(fit_label_text(0, 0, 1), "0.00");
  // A stick drawn once per charge state names its charge after the spin.
  EXPECT_EQ(fit_label_text(1.7973, 0, 1, "2+", 1), "1.80 2+ q=1");
  EXPECT_EQ(fit_label_text(1.7973, 0, 2, {}, 3), "1.80b q=3");
}

// A page with one band of dense levels and one with a lone stick: before,
// the lone stick's label stood half again as large as its neighbours.
TEST(FitLabels, EveryBandOfAPageHasOneLabelSize) {
  const FitPage page = fit_page(fit_world({0.0, 20.0}, 3), {"a", "b", "c"});
  const std::vector<LabelRequest> lone = {{9.0, "0.00"}};
  const std::vector<LabelRequest> sparse = ladder(18.0, 2.0, 6);
  const std::vector<LabelRequest> dense = ladder(19.0, 0.05, 60);
  const std::vector<BandLabels> mixed = place_labels(page, {lone, dense, sparse});
  ASSERT_EQ(mixed.size(), 3u);
  for (const BandLabels& b : mixed) EXPECT_DOUBLE_EQ(b.char_size, kFitLabelSizes[std::size(kFitLabelSizes) - 1]);
  EXPECT_GE(mixed[1].rows, 2);
  EXPECT_EQ(mixed[0].rows, 1);
  // Without the dense band every label fits one row at the largest size.
  const std::vector<BandLabels> easy = place_labels(page, {lone, {}, sparse});
  for (const BandLabels& b : easy) EXPECT_DOUBLE_EQ(b.char_size, kFitLabelSizes[0]);
  EXPECT_EQ(easy[1].rows, 0);
  EXPECT_DOUBLE_EQ(easy[1].stick_height, 1);
}

// Twenty reactions: a band a fortieth of the page high has no room for a
// row above sticks of 0.3, so it shortens its sticks and keeps one row; the
// ground state and the lowest levels keep their labels in every band.
TEST(FitLabels, LowBandsShortenTheirSticksToKeepARow) {
  for (int bands : {20, 21}) {
    SCOPED_TRACE(bands);
    std::vector<std::string> names(static_cast<std::size_t>(bands), "28Si(p,t)");
    const FitPage page = fit_page(fit_world({0.0, 36.0}, bands), names);
    std::vector<std::vector<LabelRequest>> requests;
    for (int b = 0; b < bands; ++b) requests.push_back(ladder(35.0 - b, 0.05 + 0.01 * b, 150));
    const std::vector<BandLabels> placed = place_labels(page, requests);
    for (int b = 0; b < bands; ++b) {
      SCOPED_TRACE(b);
      const BandLabels& bl = placed[static_cast<std::size_t>(b)];
      ASSERT_FALSE(bl.labels.empty());
      EXPECT_EQ(bl.labels.front().request, 0u);  // the ground state
      EXPECT_EQ(bl.rows, 1);
      EXPECT_LT(bl.stick_height, kFitMinStickHeight);
      EXPECT_GE(bl.stick_height, kFitLeastStickHeight - 1e-4);
      const ViewBox band_box{page.frame.x0, page.band_foot(b), page.frame.x1, page.band_foot(b + 1)};
      for (std::size_t i = 0; i < bl.labels.size(); ++i) {
        EXPECT_TRUE(box_inside(bl.labels[i].box, band_box));
        EXPECT_GT(bl.labels[i].box.y0, page.band_foot(b) + bl.stick_height * page.band_height());
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(boxes_overlap(bl.labels[i].box, bl.labels[j].box));
      }
    }
  }
}

// Labels that compete for room go to the lowest excitation, wherever its
// stick stands: a stick of an excited ejectile level lies far below the
// residual's ground state in energy, yet its excitation may be the lower.
TEST(FitLabels, TheLowestExcitationIsServedFirstNotTheHighestEnergy) {
  std::vector<std::string> names(20, "a");
  const FitPage page = fit_page(fit_world({0.0, 20.0}, 20), names);
  const double per_mev = (page.frame.x1 - page.frame.x0) / (page.world.x_max - page.world.x_min);
  const double apart = kFitDigitHeight * 0.2 / per_mev;  // closer than a label is wide
  struct {
    const char* name;
    std::vector<LabelRequest> requests;
    std::size_t served;
  } cases[] = {
      {"lower excitation at lower energy", {{10.0, "5.00", 5.0}, {10.0 - apart, "0.50", 0.5}}, 1},
      {"lower excitation at higher energy", {{10.0, "0.50", 0.5}, {10.0 - apart, "5.00", 5.0}}, 0},
      {"the first solution before the second", {{10.0, "1.00b", 1.0, 2}, {10.0 - apart, "1.00", 1.0, 1}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BandLabels bl = place_band_labels(page, 4, c.requests);
    ASSERT_EQ(bl.labels.size(), 1u);
    EXPECT_EQ(bl.labels[0].request, c.served);
    EXPECT_EQ(bl.left_out, 1u);
  }
}

// A label in an upper row, or pushed sideways to stay inside the frame,
// stands off its stick: a leader runs from the stick's top to the middle of
// the label's foot. A label right over its stick needs none.
TEST(FitLabels, LabelsOffTheirSticksHaveALeaderToThem) {
  const FitPage page = fit_page(fit_world({0.0, 20.0}, 2), {"a", "b"});
  const double per_mev = (page.frame.x1 - page.frame.x0) / (page.world.x_max - page.world.x_min);
  const double apart = kFitDigitHeight * 0.2 / per_mev;
  std::vector<LabelRequest> r = {
      {10.0, "0.00"}, {10.0 - apart, "1.00", 1.0}, {4.0, "2.00", 2.0}, {page.world.x_max, "3.00", 3.0}};
  const BandLabels bl = place_band_labels(page, 1, r);
  ASSERT_EQ(bl.labels.size(), 4u);
  ASSERT_EQ(bl.rows, 2);
  for (const PlacedLabel& p : bl.labels) {
    SCOPED_TRACE(r[p.request].text);
    const bool off = p.request == 1 || p.request == 3;
    EXPECT_EQ(p.row, p.request == 1 ? 1 : 0);
    ASSERT_EQ(p.leader.has_value(), off);
    if (!off) continue;
    EXPECT_NEAR(p.leader->x0, r[p.request].energy, 1e-4);
    EXPECT_NEAR(p.leader->y0, 1 + bl.stick_height, 1e-4);
    EXPECT_NEAR(page.to_view_x(p.leader->x1), (p.box.x0 + p.box.x1) / 2, 1e-4);
    EXPECT_DOUBLE_EQ(p.leader->y1, p.anchor_y);
    EXPECT_GT(p.leader->y1, p.leader->y0);
  }
  // The stick at the page's right end: its label is moved left into the frame.
  const PlacedLabel& edge =
      *std::find_if(bl.labels.begin(), bl.labels.end(), [](const PlacedLabel& p) { return p.request == 3; });
  EXPECT_LT(edge.box.x1, page.to_view_x(page.world.x_max));
}

TEST(FitCaption, NamesTheEjectileEveryReactionShares) {
  const FitQuantity rigidity{"magnetic rigidity", "T m"};
  struct {
    std::vector<std::string> ejectiles;
    FitQuantity quantity;
    const char* caption;
  } cases[] = {
      {{"t", "t"}, kFitKineticEnergy, "Triton kinetic energy (MeV)"},
      {{"p"}, kFitKineticEnergy, "Proton kinetic energy (MeV)"},
      {{"a", "a", "a"}, kFitKineticEnergy, "Alpha kinetic energy (MeV)"},
      {{"3He", "3He"}, kFitKineticEnergy, "3He kinetic energy (MeV)"},
      {{"g"}, kFitKineticEnergy, "Gamma-ray energy (MeV)"},
      {{"t", "d"}, kFitKineticEnergy, "Ejectile kinetic energy (MeV)"},
      {{}, kFitKineticEnergy, "Ejectile kinetic energy (MeV)"},
      {{"", ""}, kFitKineticEnergy, "Ejectile kinetic energy (MeV)"},
      {{"a"}, rigidity, "Alpha magnetic rigidity (T m)"},
      {{"p", "a"}, rigidity, "Ejectile magnetic rigidity (T m)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.caption, fit_x_caption(c.quantity, c.ejectiles));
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
  // Every s0 definition of the template is kept; the caption names the
  // quantity.
  EXPECT_NE(std::find(kept.begin(), kept.end(), "@    string def \"Ejectile kinetic energy (MeV)\""), kept.end());
  EXPECT_EQ(std::find(kept.begin(), kept.end(), trimmed(std::string(template_entry(kXCaptionTextLine).text))),
            kept.end());
  for (int n : {106, 116, 261, 296, 309, 310}) {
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

// The sets of the file, set by set: the rows under each "@target G0.Sn".
std::vector<std::vector<std::string>> rows_by_set(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> sets(4);
  int set = -1;
  for (const std::string& l : lines) {
    const std::string t = trimmed(l);
    if (t.rfind("@target G0.S", 0) == 0) {
      set = std::stoi(t.substr(12));
    } else if (t.empty() || t[0] == '@' || t[0] == '#' || t == "&") {
      if (t == "&") set = -1;
    } else if (set >= 0 && set < 4) {
      sets[static_cast<std::size_t>(set)].push_back(t);
    }
  }
  return sets;
}

TEST(FittedFile, SecondSolutionsAreDashedAndTheirLabelsEndInB) {
  FittedPlot plot = alpha_plot();
  plot.sticks.push_back({0.8, 0, 1.5, 0, 2});
  plot.sticks.push_back({0.5, 0, 2.5, 20.21, 2});
  std::ostringstream out;
  write_fitted_plot(out, plot);
  const std::vector<std::string> lines = lines_of(out.str());
  std::vector<std::string> kept;
  for (const std::string& l : lines) kept.push_back(trimmed(l));
  const auto has = [&](const std::string& t) { return std::find(kept.begin(), kept.end(), t) != kept.end(); };
  const std::vector<std::vector<std::string>> sets = rows_by_set(lines);
  ASSERT_EQ(sets[0].size(), 3u);
  ASSERT_EQ(sets[1].size(), 2u);
  ASSERT_EQ(sets[2].size(), 1u);
  ASSERT_EQ(sets[3].size(), 1u);
  EXPECT_EQ(sets[2][0].substr(0, 11), "0.8000, 0, ");
  EXPECT_EQ(sets[3][0].substr(0, 11), "0.5000, 0, ");
  // s2 black and dashed, s3 red and dashed, s1 red and solid.
  EXPECT_TRUE(has("@    s2 errorbar riser linestyle 3"));
  EXPECT_TRUE(has("@    s3 errorbar riser linestyle 3"));
  EXPECT_TRUE(has("@    s3 errorbar color 2"));
  EXPECT_TRUE(has("@    s2 errorbar color 1"));
  EXPECT_TRUE(has("@    s1 errorbar riser linestyle 1"));
  EXPECT_TRUE(has("@    string def \"1.50b\""));
  EXPECT_TRUE(has(std::string("@    string def \"") + kFitExcitedNote + "; " + kFitSecondNote + "\""));
  // Without an excited ejectile or a second solution, no set but s0.
  plot.sticks = {{34.2, 0, 0, 0}, {12.9, 1, 0, 0}};
  std::ostringstream plain;
  write_fitted_plot(plain, plot);
  EXPECT_EQ(plain.str().find("@    s1 "), std::string::npos);
  EXPECT_EQ(plain.str().find("@target G0.S1"), std::string::npos);
  EXPECT_EQ(plain.str().find(kFitExcitedNote), std::string::npos);
}

TEST(FittedFile, LeadersAreGreyWorldLinesFromStickToLabel) {
  FittedPlot plot = alpha_plot();
  // Two close levels: the second label goes up a row.
  plot.sticks = {{20.0, 0, 0, 0}, {19.99, 0, 0.01, 0}, {12.9, 1, 0, 0}};
  std::ostringstream out;
  write_fitted_plot(out, plot);
  const std::vector<std::string> lines = lines_of(out.str());
  std::vector<std::string> kept;
  for (const std::string& l : lines) kept.push_back(trimmed(l));
  const FittedLayout layout = fit_layout(plot);
  std::vector<Leader> leaders;
  for (const BandLabels& b : layout.bands)
    for (const PlacedLabel& p : b.labels)
      if (p.leader) leaders.push_back(*p.leader);
  ASSERT_EQ(leaders.size(), 1u);
  const auto world_line = std::find(kept.begin(), kept.end(), "@    line loctype world");
  ASSERT_NE(world_line, kept.end());
  EXPECT_EQ(*(world_line - 2), "@with line");
  EXPECT_EQ(*(world_line + 1), "@    line g0");
  char expected[128];
  std::snprintf(expected, sizeof expected, "@    line %.4f, %.4f, %.4f, %.4f", leaders[0].x0, leaders[0].y0,
                leaders[0].x1, leaders[0].y1);
  EXPECT_EQ(*(world_line + 2), expected);
  EXPECT_EQ(*(world_line + 5), "@    line color 16");
  EXPECT_NE(std::find(kept.begin(), kept.end(), "@map color 16 to (128, 128, 128), \"grey50\""), kept.end());
  EXPECT_EQ(std::count(kept.begin(), kept.end(), "@    line loctype world"), 1);
}

TEST(FittedFile, NamesAndLabelsAreGraceStringsWhateverTheCodeHolds) {
  FittedPlot plot = alpha_plot();
  plot.reaction_codes[0] = std::string("12C(a,a) \0\xff\x1b\"x\\", 15);
  plot.reaction_codes[1] = "28Si(p,t) a\\b";
  std::ostringstream out;
  write_fitted_plot(out, plot);
  const std::string text = out.str();
  EXPECT_NE(text.find("@    string def \"12C(a,a) ???\'x\\\\\\N\"\n"), std::string::npos);
  EXPECT_NE(text.find("@    string def \"28Si(p,t) a\\\\b\"\n"), std::string::npos);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(text.find('\xff'), std::string::npos);
}

TEST(FittedFile, CountsTheLabelsLeftOutInAComment) {
  FittedPlot plot = alpha_plot();
  plot.sticks.clear();
  for (int i = 0; i < 400; ++i) plot.sticks.push_back({20.0 - 0.001 * i, 1, 0.001 * i, 0});
  const FittedLayout layout = fit_layout(plot);
  ASSERT_GT(layout.bands[1].left_out, 0u);
  std::ostringstream out;
  write_fitted_plot(out, plot, layout);
  EXPECT_NE(out.str().find("\n# " + fit_left_out_note("28Si(p,t)", layout.bands[1].left_out, 400) + "\n"),
            std::string::npos);
  EXPECT_EQ(fit_left_out_note("28Si(p,t)", 24, 126), "28Si(p,t): 24 of 126 level labels left out for want of room");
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
