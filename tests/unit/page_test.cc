#include "render/page.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "render/fit.h"
#include "render/grace_blocks.h"
#include "render/template.h"

namespace ferund {
namespace {

constexpr double kAngle = 15 * 3.141592653589793 / 180;

std::string padded(std::string code) {
  code.resize(25, ' ');
  return code;
}

const std::vector<std::string> kCodes = {padded("28Si(p,t)"), padded("28Si(p,d)"), padded("12C(a,a)"),
                                         padded("16O(p,p)"), padded("1H(12C,12C)")};
const std::vector<std::string> kEjectiles = {"t", "d", "a", "p", "12C"};
const char* const kOutOfRange = " The angle is out of range. The max angle is   4.780";
const std::vector<PageStick> kSticks = {
    {12.8869, 0, 0, 0, 0}, {11.0974, 0, 1.7973, 0, 0}, {9.1, 2, 4.44, 20.21, 0}, {30.25, 4, 0, 0, 1}};

// What a run hands its page: a rejected code's messages before the first
// reaction, five reactions with an out-of-range line after the first, the
// sticks at the end.
void run(PlotPage& page, bool level_labels) {
  page.start();
  page.comment("");
  page.comment(" Element 28Sx  not found.");
  for (std::int32_t band = 0; band < 5; ++band) {
    page.reaction(kCodes[static_cast<std::size_t>(band)], kEjectiles[static_cast<std::size_t>(band)], band, 35, kAngle);
    if (band == 0) page.comment(kOutOfRange);
  }
  page.finish(kSticks, level_labels);
  page.flush();
}

// The fixed page writes as the run goes: the template, the messages as
// comment lines where they came, a label for each of the first four
// reactions (set = band + 1, the title after the first), then the level
// labels if asked for and one row per stick.
TEST(FixedPage, WritesTheRunInItsOrder) {
  for (bool labels : {false, true}) {
    std::ostringstream out;
    const std::unique_ptr<PlotPage> page = make_page(PageKind::kFixed, out);
    run(*page, labels);
    EXPECT_TRUE(page->good());

    std::ostringstream head;
    write_template(head);
    std::string expected = head.str() + "\n# Element 28Sx  not found.\n" +
                           reaction_label_block(kCodes[0], 1, 35, kAngle) + "#" + kOutOfRange + "\n";
    for (int set = 2; set <= 4; ++set)
      expected += reaction_label_block(kCodes[static_cast<std::size_t>(set - 1)], set, 35, kAngle);
    if (labels)
      for (const PageStick& s : kSticks) expected += level_label_block(s.energy, s.band, s.residual_level);
    expected +=
        "   12.8869, 0, 1, 0\n"
        "   11.0974, 0, 1, 0\n"
        "    9.1000, 2, 1, 0\n"
        "   30.2500, 4, 1, 0\n";
    EXPECT_EQ(expected, out.str()) << "labels " << labels;
  }
}

// The fitted page lays out the whole run at once: nothing reaches the
// stream before the end, and then the file is the fitted plot of every
// reaction in band order, the title of the first energy and angle, the
// messages and the sticks.
TEST(FittedPage, WritesTheWholeRunAtTheEnd) {
  for (bool labels : {false, true}) {
    std::ostringstream out;
    const std::unique_ptr<PlotPage> page = make_page(PageKind::kFitted, out);
    page->start();
    page->comment("");
    page->reaction(kCodes[0], kEjectiles[0], 0, 35, kAngle);
    EXPECT_EQ("", out.str());

    std::ostringstream again;
    const std::unique_ptr<PlotPage> whole = make_page(PageKind::kFitted, again);
    run(*whole, labels);
    FittedPlot plot;
    plot.reaction_codes = kCodes;
    plot.ejectiles = kEjectiles;
    plot.beam_energy = 35;
    plot.angle = kAngle;
    plot.level_labels = labels;
    plot.comments = {"", " Element 28Sx  not found.", kOutOfRange};
    plot.sticks = kSticks;
    std::ostringstream expected;
    write_fitted_plot(expected, plot);
    EXPECT_EQ(expected.str(), again.str()) << "labels " << labels;
    // Known parts of it: the fifth reaction has its name, the title is there
    // once, the excited ejectile's stick has its own set.
    const std::string text = again.str();
    EXPECT_NE(std::string::npos, text.find(" @    string def \"1H(12C,12C)\"\n"));
    EXPECT_EQ(text.find("Energy Distribution at  15.0 Degrees with  35.0  MeV Incident Beam"),
              text.rfind("Energy Distribution at"));
    EXPECT_NE(std::string::npos, text.find(" @target G0.S1\n"));
  }
}

// A page of another quantity with a note after its title: the fitted
// Grace page and the SVG page name the quantity in the caption and put the
// note after the title, shrunk to stay inside the page; the fixed page has
// its own axis and puts only the note after its title. A stick with a
// charge state names it on its label.
TEST(PageSetup, QuantityTitleNoteAndChargeStates) {
  PageSetup setup;
  setup.x_words = "orbit radius at 1.5 T";
  setup.x_unit = "cm";
  setup.title_note = "on C:20ug/cm2,Si:100ug/cm2*,C:20ug/cm2";
  const std::string title =
      "Energy Distribution at  15.0 Degrees with  35.0  MeV Incident Beam on C:20ug/cm2,Si:100ug/cm2*,C:20ug/cm2";
  const std::vector<PageStick> sticks = {{45.1, 0, 0, 0, 1, {}, "0+", 1}, {22.6, 0, 0, 0, 1, {}, "0+", 2}};
  for (PageKind kind : {PageKind::kFitted, PageKind::kSvg, PageKind::kFixed}) {
    std::ostringstream out;
    const std::unique_ptr<PlotPage> page = make_page(kind, out, setup);
    page->start();
    page->reaction(kCodes[0], "t", 0, 35, kAngle);
    page->finish(sticks, true);
    const std::string text = out.str();
    EXPECT_NE(std::string::npos, text.find(title)) << static_cast<int>(kind);
    if (kind == PageKind::kFixed) {
      EXPECT_EQ(std::string::npos, text.find("radius")) << text;
      continue;
    }
    EXPECT_NE(std::string::npos, text.find("Triton orbit radius at 1.5 T (cm)")) << static_cast<int>(kind);
    EXPECT_NE(std::string::npos, text.find("0.00 0+ q=1")) << static_cast<int>(kind);
    EXPECT_NE(std::string::npos, text.find("0.00 0+ q=2")) << static_cast<int>(kind);
  }
  // The title's size: whole where the title fits, shrunk so that it fits
  // where it does not.
  EXPECT_EQ(title_size("Energy Distribution at  15.0 Degrees with  35.0  MeV Incident Beam", 1.0), 1.0);
  const double size = title_size(title, 1.0);
  EXPECT_LT(size, 1.0);
  EXPECT_LE(fit_text_length(title) * size, 1.0);
  EXPECT_GT(fit_text_length(title) * (size + 0.01), 1.0);
  const std::string block = title_block(35, kAngle, setup.title_note);
  EXPECT_NE(std::string::npos, block.find("@    string char size 0.")) << block;
  EXPECT_EQ(title_block(35, kAngle), title_block(35, kAngle, ""));
  EXPECT_NE(std::string::npos, title_block(35, kAngle).find("@    string char size 1.000000\n"));
}

}  // namespace
}  // namespace ferund
