#include "base/lines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <sstream>

#include "comma_locale.h"

namespace ferund {
namespace {

struct FixedCase {
  double value;
  int w, d;
  const char* text;
};

TEST(FixedField, RoundsTheExactBinaryValueAndPads) {
  const FixedCase cases[] = {
      {12.5, 10, 4, "   12.5000"},
      {0.5, 10, 4, "    0.5000"},  // zero before the point below 1
      {0.125, 6, 2, "  0.12"},     // exact tie goes to the even digit
      {0.375, 6, 2, "  0.38"},     // exact tie, odd digit rounds up
      {2.5, 3, 0, " 2."},          // ties at no decimals: 2.5 -> 2
      {3.5, 3, 0, " 4."},
      {1.779, 5, 2, " 1.78"},
      {1.005, 5, 2, " 1.00"},  // 1.005 is 1.00499999... in binary
      {-1.5, 6, 1, "  -1.5"},
      {-0.00001, 10, 4, "   -0.0000"},  // a negative that rounds to zero keeps its sign
      {0.0, 5, 2, " 0.00"},
      {9.99999, 5, 1, " 10.0"},
      {999.94, 5, 1, "999.9"},
      {999.95, 5, 1, "*****"},  // rounds to 1000.0: one character too many
      {99999.99994, 10, 4, "99999.9999"},
      {99999.99996, 10, 4, "**********"},
      {-9999.9999, 10, 4, "-9999.9999"},
      {-10000.0, 10, 4, "**********"},
      {45.0, 8, 3, "  45.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, fixed_field(c.value, c.w, c.d)) << c.value;
}

TEST(FixedField, FullFormWritesWhatDoesNotFit) {
  EXPECT_EQ("   12.5000", fixed_field_full(12.5, 10, 4));
  EXPECT_EQ("123456.0000", fixed_field_full(123456.0, 10, 4));
  EXPECT_EQ("-10000.0000", fixed_field_full(-10000.0, 10, 4));
}

TEST(FixedField, NotANumberIsNotAsterisks) {
  EXPECT_EQ("  NaN", fixed_field(std::numeric_limits<double>::quiet_NaN(), 5, 1));
}

TEST(IntField, RightAlignedOrAsterisks) {
  EXPECT_EQ("0", int_field(0, 1));
  EXPECT_EQ("*", int_field(10, 1));
  EXPECT_EQ("  7", int_field(7, 3));
  EXPECT_EQ(" -1", int_field(-1, 3));
  EXPECT_EQ("***", int_field(1000, 3));
  EXPECT_EQ("10", int_field_full(10, 1));
  EXPECT_EQ("9", int_field_full(9, 1));
}

TEST(TextField, CutsOrRightAligns) {
  EXPECT_EQ("   @    string def \"", text_field("@    string def \"", 20));
  EXPECT_EQ("28Si(p,t)      ", text_field("28Si(p,t)                ", 15));
  EXPECT_EQ("abc", text_field("abcdef", 3));
  EXPECT_EQ("abc", text_field("abc", 3));
}

TEST(Lines, FreeFormLineHasOneLeadingBlank) {
  std::ostringstream out;
  write_free(out, "Done");
  write_free(out, "  two leading, trailing  ");
  write_empty(out);
  write_line(out, "   12.5000, 0, 1, 0");
  EXPECT_EQ(" Done\n   two leading, trailing  \n\n   12.5000, 0, 1, 0\n", out.str());
}

TEST(Lines, DecimalCommaLocaleChangesNothing) {
  // A user's locale must not turn the point into a comma.
  if (CommaLocale::get().name().empty()) GTEST_SKIP() << CommaLocale::get().reason();
  InCommaLocale comma(InCommaLocale::kCLibrary);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ("   12.5000", fixed_field(12.5, 10, 4));
}

// The parts between separators, empty ones kept: a list's "1,,2" has an
// empty item that its reader refuses, and "Si=" an empty file name.
TEST(Lines, SplitKeepsEmptyParts) {
  const struct {
    std::string text;
    std::vector<std::string> parts;
  } cases[] = {
      {"", {""}}, {"a", {"a"}}, {"a,b", {"a", "b"}}, {"1,,2", {"1", "", "2"}}, {",", {"", ""}}, {"a,", {"a", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.parts, split(c.text, ',')) << c.text;
}

}  // namespace
}  // namespace ferund
