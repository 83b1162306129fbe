// The fixed-field number rule of "wallet.dat": blanks anywhere are ignored,
// a blank field reads 0, a real has an optional sign, digits with at most one
// point and an optional exponent (E or D and a signed integer, or a bare sign
// and an integer); without a point the last `decimals` digits are the fraction.
#include "nucdata/fixedfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace ferund {
namespace {

struct IntegerCase {
  std::string_view field;
  long value;
};

TEST(FixedInteger, ReadsSignAndDigitsIgnoringBlanks) {
  const IntegerCase cases[] = {
      {"  1", 1},  {" 28", 28}, {"208", 208}, {" -1", -1}, {"-1 ", -1}, {"- 1", -1},  {"+12", 12},
      {"1 2", 12}, {"   ", 0},  {"", 0},      {"007", 7},  {" +0", 0},  {"-12", -12}, {"300", 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("field \"" + std::string(c.field) + "\"");
    const std::optional<long> got = fixed_integer(c.field);
    if (!got.has_value()) {
      ADD_FAILURE() << "not read";
      continue;
    }
    EXPECT_EQ(c.value, *got);
  }
}

TEST(FixedInteger, RejectsWhatIsNotSignAndDigits) {
  // A heading word, a decimal point, a letter after digits, a sign after a
  // digit, two signs, an exponent: none is an integer of this file.
  // A sign alone is no number either.
  const std::string_view bad[] = {"  A", "1.0", "28.", "2a ", "1x",  "1-", "1 +", "--1", "+-1",
                                  "1e2", "#12", "1,2", "  +", " - ", "-",  "+  ", "- -"};
  for (std::string_view field : bad) {
    SCOPED_TRACE("field \"" + std::string(field) + "\"");
    EXPECT_FALSE(fixed_integer(field).has_value());
  }
}

struct RealCase {
  std::string_view field;
  int decimals;
  double value;  // the nearest double to the decimal value
};

// Every field reads, and gives exactly its value.
template <std::size_t N>
void expect_reads(const RealCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE("field \"" + std::string(c.field) + "\" d=" + std::to_string(c.decimals));
    const std::optional<double> got = fixed_real(c.field, c.decimals);
    if (!got.has_value()) {
      ADD_FAILURE() << "not read";
      continue;
    }
    EXPECT_EQ(c.value, *got);
  }
}

TEST(FixedReal, PointPlacesTheFractionAndImpliedDecimalsOnlyWithout) {
  const RealCase cases[] = {
      // A point wins over the implied decimals.
      {"-2.75 ", 3, -2.75},
      {"   1.5 ", 4, 1.5},
      {"-21.49280", 6, -21.49280},
      {"8.0713181", 6, 8.0713181},
      {"5.", 3, 5.0},
      {".5", 2, 0.5},
      {"-.25", 6, -0.25},
      // No point: the last d digits are the fraction, leading blanks take no part.
      {"-123 ", 2, -1.23},
      {"12345", 2, 123.45},
      {"  12345 ", 5, 0.12345},
      {"12345678 ", 6, 12.345678},
      {"-5", 3, -0.005},
      {"7", 0, 7.0},
      // Blanks anywhere are ignored; a blank field is 0.
      {"- 2.75", 3, -2.75},
      {"1 2.5", 1, 12.5},
      {"      ", 3, 0.0},
      {"", 6, 0.0},
      {"+1.5", 4, 1.5},
  };
  expect_reads(cases);
}

TEST(FixedReal, ExponentWithEOrDOrABareSign) {
  const RealCase cases[] = {
      {"1.5E3", 3, 1500.0},
      {"1.5D3", 3, 1500.0},
      {"1.5e3", 3, 1500.0},
      {"1.5d3", 3, 1500.0},
      {"1.5E+03", 4, 1500.0},
      {"1.5E-1", 4, 0.15},
      {"-2.5D-2", 6, -0.025},
      // A bare sign starts the exponent.
      {"1.5+3", 3, 1500.0},
      {"1.5-3", 3, 0.0015},
      {"-1.5-2", 4, -0.015},
      // Without a point the implied decimals apply to the digits before the exponent.
      {"15E2", 2, 15.0},
      {"12D-1", 3, 0.0012},
      {"12-1", 0, 1.2},
      // Blanks inside the exponent are ignored too.
      {"1.5 E 3", 4, 1500.0},
  };
  expect_reads(cases);
}

TEST(FixedReal, LongMantissasAndLargeExponentsAreRoundedOnce) {
  const RealCase cases[] = {
      {"0.1", 0, 0.1},
      {"0.3", 0, 0.3},
      {"123456789012345", 0, 123456789012345.0},
      {"12345678901234567", 8, 123456789.01234567},
      {"9007199254740993", 0, 9007199254740993.0},  // 2^53 + 1: a tie, to even
      {"123456789012345678901234", 0, 123456789012345678901234.0},
      {"0.000000000000000000000000001", 0, 1e-27},
      {"1E-30", 0, 1e-30},
      {"1.5E30", 0, 1.5e30},
      {"4.9406564584124654E-324", 0, 4.9406564584124654e-324},
      {"1.7976931348623157E308", 0, 1.7976931348623157e308},
      {"123", 25, 123e-25},
  };
  expect_reads(cases);
}

TEST(FixedReal, RejectsWhatBreaksTheNumberRule) {
  const std::string_view bad[] = {
      "1.2.3",  // two points
      "1.5E",   // exponent letter without digits
      "1.5E+",  // exponent sign without digits
      "1.5+",   // bare sign without digits
      "1.5EE3", "1.5E3.0", "1.5E3-2", "1.5E3E", "abc",   "-2.7x5", "1.5x", "x1.5",
      "--1.5",  "+-1",     "E3",      "1,5",    "#21.4", "21#4",   "Si",
  };
  for (std::string_view field : bad) {
    SCOPED_TRACE("field \"" + std::string(field) + "\"");
    EXPECT_FALSE(fixed_real(field, 3).has_value());
  }
}

TEST(Columns, CountsFromOneAndAShortLineContinuesWithBlanks) {
  const std::string_view line = " 28   Si     14        -21.49280 -21492.79711 0.00051";
  EXPECT_EQ(" 28", columns(line, 1, 3));
  EXPECT_EQ("Si", columns(line, 7, 2));
  EXPECT_EQ(" 14", columns(line, 13, 3));
  EXPECT_EQ("      ", columns(line, 16, 6));
  EXPECT_EQ("-21.49280 ", columns(line, 24, 10));
  // Past the end of the line the field is shorter or empty, which the number
  // rules read as blanks.
  EXPECT_EQ("0.00051", columns(line, 47, 10));
  EXPECT_EQ("", columns(line, 60, 3));
  EXPECT_EQ("", columns("", 1, 3));
}

}  // namespace
}  // namespace ferund
