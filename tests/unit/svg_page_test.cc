// The SVG page: one element per stick on the page, each with its title;
// text that cannot break the markup whatever bytes a reaction code holds.
#include "render/svg_page.h"

#include <gtest/gtest.h>

#include <string>

namespace ferund {
namespace {

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after the start of each match, so overlapping matches count
  // too: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

SvgPlot two_reactions() {
  SvgPlot svg;
  // The codes are padded with blanks; the label expected further down ends right after
  // "28Si(p,d)", so the padding must not reach the page.
  svg.plot.reaction_codes = {"28Si(p,t)                ", "28Si(p,d)                "};
  svg.plot.level_labels = true;
  svg.plot.comments = {" The angle is out of range -- twice", ""};
  svg.plot.ejectiles = {"t", "d"};
  svg.plot.sticks = {{12.887, 0, 0, 0}, {11.097, 0, 1.7973, 0}, {19.94, 1, 0, 0}, {15.2, 1, 0, 4.44}};
  svg.title = "Energy Distribution at  15.0 Degrees with  35.0 MeV Incident Beam";
  // Each text starts with "T_lab ", which lets the test count titles by that prefix.
  for (PageStick& s : svg.plot.sticks)
    s.details = "T_lab " + std::to_string(s.energy) + " MeV\nresidual_Ex_MeV " + std::to_string(s.residual_level);
  // Rank 2 marks the second solution of the 1.7973 level: its stick alone is dashed, and its label
  // 1.80 gains a "b".
  svg.plot.sticks[1].rank = 2;
  return svg;
}

TEST(SvgPage, EveryStickIsOneElementWithItsTitle) {
  const std::string doc = svg_document(two_reactions());
  EXPECT_EQ(count(doc, "class=\"stick\""), 4u);
  EXPECT_EQ(count(doc, "<title>T_lab "), 4u);
  EXPECT_EQ(count(doc, "stroke-dasharray"), 1u);  // the second solution
  EXPECT_NE(doc.find(">1.80b</text>"), std::string::npos);
  // The last stick has residual level 0 and ejectile level 4.44; the label joins the two with a
  // plus.
  EXPECT_NE(doc.find(">0.00+4.44</text>"), std::string::npos);
  EXPECT_NE(doc.find(">28Si(p,d)</text>"), std::string::npos);
  EXPECT_NE(doc.find("Ejectile kinetic energy (MeV)"), std::string::npos);
  // The closing tag and its newline are 7 characters, so nothing may follow them.
  EXPECT_EQ(doc.rfind("</svg>\n"), doc.size() - 7);
}

TEST(SvgPage, SticksOffTheWorldAndInNoBandAreLeftOut) {
  SvgPlot svg = two_reactions();
  svg.plot.sticks.push_back({12.0, 7, 0, 0});  // no such band
  svg.plot.sticks.push_back({std::numeric_limits<double>::infinity(), 0, 0, 0});
  EXPECT_EQ(count(svg_document(svg), "class=\"stick\""), 4u);
}

TEST(SvgPage, TextCannotBreakTheMarkup) {
  EXPECT_EQ(svg_text("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
  EXPECT_EQ(svg_text(std::string("x\x01\xff\x7f"
                                 "y",
                                 5)),
            "x???y");
  SvgPlot svg = two_reactions();
  // The length 16 counts ten characters up to the blank, two raw bytes, the quote and "<x>".
  svg.plot.reaction_codes[0] = std::string("28Si(p,t) \x01\xff\"<x>", 16);
  svg.plot.comments = {"a--b-"};
  const std::string doc = svg_document(svg);
  // Inside the document the double quote of a code comes out as an apostrophe, whereas svg_text
  // alone gives &quot;.
  EXPECT_NE(doc.find("28Si(p,t) ??&apos;&lt;x&gt;"), std::string::npos);
  // XML forbids "--" inside a comment and a hyphen just before its end, so the second hyphen
  // becomes a blank and another blank precedes the terminator.
  EXPECT_NE(doc.find("<!--a- b- -->"), std::string::npos);
  EXPECT_EQ(doc.find("\x01"), std::string::npos);
}

}  // namespace
}  // namespace ferund
