#include "render/template.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ferund {
namespace {

std::vector<std::string> written_lines() {
  std::ostringstream out;
  write_template(out);
  const std::string text = out.str();
  EXPECT_EQ('\n', text.back());
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Template, Has356LinesEachStartingWithSevenBlanks) {
  const auto lines = written_lines();
  ASSERT_EQ(356u, lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ("       ", lines[i].substr(0, 7)) << "line " << i + 1;
    EXPECT_NE(' ', lines[i][7]) << "line " << i + 1;
  }
}

TEST(Template, KnownLinesKeepTheirTrailingBlanks) {
  const auto lines = written_lines();
  EXPECT_EQ("       # Grace project file    ", lines[0]);
  EXPECT_EQ("       #     ", lines[1]);
  EXPECT_EQ("       @version 50122    ", lines[2]);
  EXPECT_EQ("       @map font 8 to \"Courier\", \"Courier\" ", lines[7]);
  EXPECT_EQ("       @map font 18 to \"Helvetica-Narrow-Oblique\",     \"Helvetica-Narrow-Oblique\"  ", lines[17]);
  EXPECT_EQ("       @timestamp def \"Thu Jul 15 14:16:34 2010\" ", lines[69]);
  EXPECT_EQ("       @    world 4, 0, 20, 4  ", lines[116]);
  EXPECT_EQ("       @    view 0.150000, 0.150000, 1.150000,         0.850000", lines[119]);
  EXPECT_EQ("       @    yaxis  tick major 0.2    ", lines[198]);
  EXPECT_EQ("       @    s0 comment \"tosmer.log\"  ", lines[306]);
  EXPECT_EQ("       @target G0.S0     ", lines[308]);
  EXPECT_EQ("       @type xydydy      ", lines[309]);
  EXPECT_EQ("       @    line 1.14950980392, 0.5,                   0.149509803922, 0.5     ", lines[325]);
  EXPECT_EQ("       @    string def                                 \"Energy of Scattered Particle (MeV)\"",
            lines[355]);
}

TEST(Template, LongestLinesAre17And356) {
  const auto lines = written_lines();
  std::size_t longest = 0;
  for (const auto& l : lines) longest = std::max(longest, l.size());
  EXPECT_EQ(91u, longest);
  EXPECT_EQ(91u, lines[16].size());
  EXPECT_EQ(91u, lines[355].size());
}

TEST(Template, RegionBlocksRepeatWithTheirNumber) {
  const auto lines = written_lines();
  for (int k = 1; k <= 4; ++k)
    for (int i = 0; i < 7; ++i) {
      std::string expected = lines[static_cast<std::size_t>(70 + i)];
      expected.replace(expected.find("r0"), 2, "r" + std::to_string(k));
      EXPECT_EQ(expected, lines[static_cast<std::size_t>(70 + 7 * k + i)]);
    }
}

// A page puts its own lines in place of these by name: a template whose lines
// moved would have it overwrite the wrong ones.
TEST(Template, NamedLinesHoldWhatTheirNamesSay) {
  struct {
    int number;
    std::string_view text;
  } cases[] = {
      {kWorldLine, "@    world 4, 0, 20, 4"},
      {kViewLine, "@    view 0.150000, 0.150000, 1.150000,         0.850000"},
      {kXTickMajorLine, "@    xaxis  tick major 1"},
      {kXTickMinorTicksLine, "@    xaxis  tick minor ticks 1"},
      {kXTickInOutLine, "@    xaxis  tick in"},
      {kXTickMajorSizeLine, "@    xaxis  tick major size 1.000000"},
      {kXTickMinorSizeLine, "@    xaxis  tick minor size 0.000000"},
      {kXTickLabelSizeLine, "@    xaxis  ticklabel char size 1.000000"},
      {kXTickPlaceLine, "@    xaxis  tick place both"},
      {kYTickMajorLine, "@    yaxis  tick major 0.2"},
      {kS0FirstLine, "@    s0 hidden false"},
      {kS0ErrorbarSizeLine, "@    s0 errorbar size 10.000000"},
      {kS0LastLine, "@    s0 legend  \"\""},
      {kS0LastLine + 1, "@target G0.S0"},
      {kBandLinesFirstLine, "@with line"},
      {kBandLinesLastLine, "@line def"},
      {kBandLinesLastLine + 1, "@with string"},
      {kColourMapLastLine, "@map color 15 to (0, 139, 0), \"green4\""},
      {kColourMapLastLine + 1, "@reference date 0"},
      {kXCaptionAnchorLine, "@    string 0.446078431373, 0.080882352941"},
      {kXCaptionTextLine, "@    string def                                 \"Energy of Scattered Particle (MeV)\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, template_entry(c.number).text) << "line " << c.number;
  // Set s0's definition and nothing else: every line between names s0.
  for (int n = kS0FirstLine; n <= kS0LastLine; ++n)
    EXPECT_EQ("@    s0 ", template_entry(n).text.substr(0, 8)) << "line " << n;
  // Three line blocks between the four bands.
  int blocks = 0;
  for (int n = kBandLinesFirstLine; n <= kBandLinesLastLine; ++n) blocks += template_entry(n).text == "@with line";
  EXPECT_EQ(3, blocks);
}

}  // namespace
}  // namespace ferund
