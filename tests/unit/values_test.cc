#include "input/values.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "run/failure.h"

namespace ferund {
namespace {

struct Entry {
  std::unique_ptr<blkst> b = std::make_unique<blkst>();
  points p;
  std::string term;
  Entry() { startup(*b, p); }
};

Entry energy(const std::string& input) {
  Entry e;
  std::istringstream in(input);
  std::ostringstream term;
  ebeam(e.b->nebm, e.b->ebm, in, term);
  e.term = term.str();
  return e;
}

TEST(Ebeam, AsksUntilPositive) {
  Entry e = energy("0\n-5\nabc\n12abc\n+\n25\n");
  EXPECT_EQ(25.0, e.b->ebm[0]);
  EXPECT_EQ(1, e.b->nebm);
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += " Input beam energy:\n Invalid Energy\n";
  expected += " Input beam energy:\n";
  EXPECT_EQ(expected, e.term);
}

TEST(Ebeam, EmptyItemKeepsTheStartUpTenMeV) {
  Entry e = energy(",\n");
  EXPECT_EQ(10.0, e.b->ebm[0]);
  EXPECT_EQ(" Input beam energy:\n", e.term);
}

TEST(Ebeam, SecondNumberOnTheLineIsDropped) {
  Entry e;
  std::istringstream in("35 15\n\n20\n");
  std::ostringstream term;
  ebeam(e.b->nebm, e.b->ebm, in, term);
  theta(e.b->nang, e.b->ang, in, term);
  EXPECT_EQ(35.0, e.b->ebm[0]);
  EXPECT_EQ(20.0 * kPi / 180, e.b->ang[0]);
}

TEST(Ebeam, EndOfInput) { EXPECT_THROW(energy("0\n"), run_failure); }

TEST(Theta, DegreesToRadiansPiFirst) {
  const std::pair<const char*, double> cases[] = {
      {"180\n", 3.141592653589793}, {"0\n", 0.0}, {"15\n", 15 * 3.141592653589793 / 180},
      {"-30\n", -30 * 3.141592653589793 / 180}, {"1e1\n", 0.17453292519943295},
  };
  for (const auto& [input, radians] : cases) {
    Entry e;
    std::istringstream in(input);
    std::ostringstream term;
    theta(e.b->nang, e.b->ang, in, term);
    EXPECT_EQ(radians, e.b->ang[0]) << input;
    EXPECT_EQ(1, e.b->nang);
    EXPECT_EQ(" Input angle:\n", term.str());
  }
}

TEST(Theta, UnreadableOrEmptyItemAsksAgain) {
  Entry e;
  std::istringstream in("abc\n,\n/\n90\n");
  std::ostringstream term;
  theta(e.b->nang, e.b->ang, in, term);
  EXPECT_EQ(90 * kPi / 180, e.b->ang[0]);
  EXPECT_EQ(" Input angle:\n Input angle:\n Input angle:\n Input angle:\n", term.str());
}

TEST(Theta, EndOfInput) {
  Entry e;
  std::istringstream in("x\n");
  std::ostringstream term;
  EXPECT_THROW(theta(e.b->nang, e.b->ang, in, term), run_failure);
}

}  // namespace
}  // namespace ferund
