#include "input/reaction.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run/failure.h"

namespace ferund {
namespace {

std::string padded(std::string s) {
  s.resize(kCodeWidth, ' ');
  return s;
}

std::string token(const Tokens& t, int k) {
  return std::string(t.field[static_cast<std::size_t>(k)].data(), static_cast<std::size_t>(t.length[static_cast<std::size_t>(k)]));
}

struct TokenCase {
  const char* code;
  bool accepted;
  const char* target;
  const char* projectile;
  const char* ejectile;
  const char* residual;
};

TEST(Tokenize, Table) {
  const TokenCase cases[] = {
      {"28Si(p,t)", true, "28Si", "p", "t", ""},
      {"28Si(p,t)26Si", true, "28Si", "p", "t", "26Si"},
      {"28Si(p,t) 26Si", true, "28Si", "p", "t", ""},   // the blank ends the scan
      {"28Si (p,t)", true, "28Si ", "p", "t", ""},
      {" 28Si(p,t)", true, " 28Si", "p", "t", ""},
      {"208Pb(3He,d)", true, "208Pb", "3He", "d", ""},
      {"(p,t)", true, "", "p", "t", ""},
      {"2080Pb(p,t)", false, "", "", "", ""},      // six characters in the target
      {"", false, "", "", "", ""},                 // 25 blanks overflow the target
      {"28Si(p,t", false, "", "", "", ""},         // no ")": the ejectile grows past five
      {"28Si(p,t)26Si27Si", false, "", "", "", ""},
      {"28Si(proton,t)", false, "", "", "", ""},
  };
  for (const auto& c : cases) {
    Tokens t;
    const bool ok = tokenize(padded(c.code), t);
    EXPECT_EQ(c.accepted, ok) << c.code;
    if (!ok) continue;
    EXPECT_EQ(c.target, token(t, 0)) << c.code;
    EXPECT_EQ(c.projectile, token(t, 1)) << c.code;
    EXPECT_EQ(c.ejectile, token(t, 2)) << c.code;
    EXPECT_EQ(c.residual, token(t, 3)) << c.code;
  }
}

TEST(Tokenize, OtherDelimitersBelongToTheToken) {
  Tokens t;
  ASSERT_TRUE(tokenize(padded("12C(p(,t,)a"), t));
  EXPECT_EQ("12C", token(t, 0));
  EXPECT_EQ("p(", token(t, 1));
  EXPECT_EQ("t,", token(t, 2));
  EXPECT_EQ("a", token(t, 3));
}

TEST(Tokenize, FieldsAreBlankedBeforeEachScan) {
  Tokens t;
  ASSERT_TRUE(tokenize(padded("208Pb(3He,d)"), t));
  ASSERT_TRUE(tokenize(padded("12C(p,t)"), t));
  EXPECT_EQ("12C  ", std::string(t.field[0].data(), 5));
  EXPECT_EQ("p    ", std::string(t.field[1].data(), 5));
}

struct Parsed {
  CodeTable a{}, z{};
  std::string code;
  std::string term, plot;
};

Parsed parse(const std::string& input) {
  Parsed p;
  std::istringstream in(input);
  std::ostringstream term, plot;
  decifr(p.a, p.z, 0, p.code, in, term, plot);
  p.term = term.str();
  p.plot = plot.str();
  return p;
}

TEST(Decifr, ResidualByConservation) {
  Parsed p = parse("28Si(p,t)\n");
  EXPECT_EQ((std::array<std::int32_t, 4>{1, 28, 3, 26}), p.a[0]);
  EXPECT_EQ((std::array<std::int32_t, 4>{1, 14, 1, 14}), p.z[0]);
  EXPECT_EQ(padded("28Si(p,t)"), p.code);
  EXPECT_EQ(" Input reaction in the form - 28Si(p,t):\n", p.term);
  EXPECT_EQ("", p.plot);
}

TEST(Decifr, TypedResidualIsTakenWithoutConservationTest) {
  Parsed p = parse("28Si(p,t)27Si\n");
  EXPECT_EQ(27, p.a[0][kColResidual]);
  EXPECT_EQ(14, p.z[0][kColResidual]);
}

TEST(Decifr, RetypeAfterATokenizerRejection) {
  Parsed p = parse("2080Pb(p,t)\n28si(P,T)\n");
  EXPECT_EQ(" Input reaction in the form - 28Si(p,t):\n ERROR--Retype reaction code: ", p.term);
  EXPECT_EQ("# ERROR--Retype reaction code: \n", p.plot);
  EXPECT_EQ(padded("28si(P,T)"), p.code);  // the case is kept for the label
  EXPECT_EQ(26, p.a[0][kColResidual]);
}

TEST(Decifr, RetypeAfterALookupRejectionStopsAtTheFirstBadToken) {
  Parsed p = parse("28Sx(q,t)\n28Si(p,d)\n");
  EXPECT_EQ(
      " Input reaction in the form - 28Si(p,t):\n"
      "\n Element 28Sx  not found.\n\n"
      " ERROR--Retype reaction code: ",
      p.term);
  EXPECT_EQ("\n# Element 28Sx  not found.\n\n# ERROR--Retype reaction code: \n", p.plot);
  EXPECT_EQ(27, p.a[0][kColResidual]);
}

TEST(Decifr, EndOfInputEndsTheRun) {
  EXPECT_THROW(parse(""), run_failure);
  EXPECT_THROW(parse("bad\n"), run_failure);
}

}  // namespace
}  // namespace ferund
