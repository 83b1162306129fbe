#include "plotfile/template.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "plotfile/plot_writer.h"

namespace ferund {
namespace {

std::vector<std::string> written_lines() {
  std::ostringstream out;
  PlotWriter(out).write_template();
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

}  // namespace
}  // namespace ferund
