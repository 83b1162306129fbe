#include "input/nuclide.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace ferund {
namespace {

TokenField field(std::string_view text) {
  TokenField f;
  f.fill(' ');
  for (std::size_t i = 0; i < text.size() && i < f.size(); ++i) f[i] = text[i];
  return f;
}

struct LookupCase {
  const char* token;  // its length is the token length
  int ierr;
  int a, z;
};

TEST(LookupNuclide, Table) {
  const LookupCase cases[] = {
      {"28si", 0, 28, 14}, {"28SI", 0, 28, 14}, {"28Si", 0, 28, 14},
      {"p", 0, 1, 1},      {"P", 0, 1, 1},      {"n", 0, 1, 0},       {"d", 0, 2, 1},   {"t", 0, 3, 1},
      {"a", 0, 4, 2},      {"g", 0, 0, 0},      {"e", 0, -1, -1},
      {"31P", 0, 31, 15},  {"4He", 0, 4, 2},    {"2H", 0, 2, 1},      {"12C", 0, 12, 6},
      {"12C ", 1, 0, 0},   // a one-letter symbol and a blank is looked up as two letters
      {"28Si ", 0, 28, 14},
      {"28Six", 0, 28, 14},  // characters after the two of the symbol are ignored
      {"1234H", 0, 123, 1},  // at most three digits form A
      {"58Ce", 0, 58, 58}, {"72Hf", 0, 72, 72},  {"187Re", 0, 187, 75},
      {"258Lw", 0, 258, 103}, {"262Lr", 1, 0, 0},  // element 103 is LW
      {"208Pb", 0, 208, 82}, {"3He", 0, 3, 2},  {"14N", 0, 14, 7},     {"16o", 0, 16, 8},
      {"1n", 2, 1, 7},     // nitrogen with A 1: Z above A
      {"28Sx", 1, 0, 0},   {"Si", 1, 0, 0},     {"He", 1, 0, 0},      {"c", 1, 0, 0},
      {"28", 1, 0, 0},     {"", 1, 0, 0},       {" 28Si", 1, 0, 0},   {"x", 1, 0, 0},
      {"p ", 0, 1, 1},     // the particle entries are a letter and a blank
      {"pb", 1, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string_view token = c.token;
    NuclideId id = lookup_nuclide(field(token), static_cast<int>(token.size()));
    EXPECT_EQ(c.ierr, id.ierr) << "'" << c.token << "'";
    if (c.ierr != 1) {
      EXPECT_EQ(c.a, id.a) << c.token;
      EXPECT_EQ(c.z, id.z) << c.token;
    }
  }
}

TEST(Upper, OnlyTheFirstNLetters) {
  EXPECT_EQ((std::array<char, 2>{'S', 'I'}), upper({'s', 'i'}, 2));
  EXPECT_EQ((std::array<char, 2>{'S', 'i'}), upper({'s', 'i'}, 1));
  EXPECT_EQ((std::array<char, 2>{'3', ' '}), upper({'3', ' '}, 2));
}

TEST(Az, NotFoundMessageOnTerminalThenAsCommentsInPlotFile) {
  std::ostringstream term, plot;
  std::int32_t a = 99, z = 98;
  int ierr = -1;
  az(field("28Sx"), 4, a, z, ierr, term, plot);
  EXPECT_EQ(1, ierr);
  EXPECT_EQ(99, a);  // untouched
  EXPECT_EQ(98, z);
  EXPECT_EQ("\n Element 28Sx  not found.\n\n", term.str());
  EXPECT_EQ("\n# Element 28Sx  not found.\n\n", plot.str());
}

TEST(Az, ZAboveAMessage) {
  std::ostringstream term, plot;
  std::int32_t a = 0, z = 0;
  int ierr = -1;
  az(field("1n"), 2, a, z, ierr, term, plot);
  EXPECT_EQ(2, ierr);
  EXPECT_EQ("\n Z =   7 is greater than  A =   1\n in element 1n   .\n", term.str());
  EXPECT_EQ("\n# Z =   7 is greater than  A =   1\n# in element 1n   .\n", plot.str());
}

TEST(Az, ResolvedTokenWritesNothing) {
  std::ostringstream term, plot;
  std::int32_t a = 0, z = 0;
  int ierr = -1;
  az(field("208Pb"), 5, a, z, ierr, term, plot);
  EXPECT_EQ(0, ierr);
  EXPECT_EQ(208, a);
  EXPECT_EQ(82, z);
  EXPECT_EQ("", term.str());
  EXPECT_EQ("", plot.str());
}

}  // namespace
}  // namespace ferund
