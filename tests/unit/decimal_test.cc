#include "base/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace ferund {
namespace {

TEST(DecimalToDouble, AcceptsTheGrammar) {
  const std::pair<const char*, double> cases[] = {
      {"25", 25.0},
      {"-5", -5.0},
      {"+5", 5.0},
      {"5.", 5.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"+.5", 0.5},
      {"0", 0.0},
      {"007", 7.0},
      {"12.55", 12.55},
      {"1.5e1", 15.0},
      {"1.5E+1", 15.0},
      {"150e-1", 15.0},
      {"15d0", 15.0},
      {"1.5D1", 15.0},
      {"2.5d-1", 0.25},
      {"1.e5", 1e5},
      {"1e0005", 1e5},
      {"0.1", 0.1},
      {"0e99999", 0.0},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},  // smallest denormal
      {"1e-400", 0.0},                                                         // too small: zero
      {"1e-99999999999999999999", 0.0},
  };
  for (const auto& [text, value] : cases) {
    const auto got = decimal_to_double(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(value, *got) << text;
  }
}

TEST(DecimalToDouble, UnderflowKeepsTheSign) {
  for (const char* text : {"-1e-400", "-0.001e-330", "-2e-324", "-0"}) {
    const auto got = decimal_to_double(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(0.0, *got) << text;
    EXPECT_TRUE(std::signbit(*got)) << text;
  }
  EXPECT_FALSE(std::signbit(decimal_to_double("1e-400").value()));
}

TEST(DecimalToDouble, RefusesWhatIsNotExactlyOneNumber) {
  for (const char* text : {"",        "abc",
                           "12abc",   "+",
                           "-",       ".",
                           "-.",      "+.",
                           ".e5",     "e5",
                           "inf",     "-inf",
                           "nan",     "infinity",
                           "0x10",    "0x1A",
                           "1e",      "1e+",
                           "1e-",     "1E",
                           "1d",      "1.2.3",
                           "--1",     "+-1",
                           "1,5",     "1 5",
                           " 1",      "1 ",
                           "1e5.0",   "1e5e5",
                           "1f",      "1e400",
                           "1.8e308", "1.7976931348623159e308",
                           "-1e309",  "1e99999999999999999999",
                           "y"})
    EXPECT_FALSE(decimal_to_double(text)) << "'" << text << "'";
}

TEST(DecimalToDouble, LongDigitStringsRoundOnce) {
  // Exactly half-way between 0.1 and the next double: a tie, to the even
  // 0.1. A one far behind it decides for the upper neighbour.
  const std::string tie = "0.100000000000000012490009027033011079765856266021728515625";
  EXPECT_EQ(0.1, decimal_to_double(tie).value());
  EXPECT_EQ(std::nextafter(0.1, 1.0), decimal_to_double(tie + std::string(300, '0') + "1").value());
  const std::string many = std::string(400, '1') + "e-399";  // 1.11... in 400 digits
  EXPECT_EQ(decimal_to_double("1.1111111111111111111").value(), decimal_to_double(many).value());
  EXPECT_EQ(0.1, decimal_to_double("0." + std::string(400, '0') + "1e400").value());
}

TEST(DecimalToFloat, SinglePrecisionRange) {
  EXPECT_EQ(0.1f, decimal_to_float("0.1").value());
  EXPECT_EQ(0.25f, decimal_to_float("2.5D-1").value());
  EXPECT_EQ(std::numeric_limits<float>::max(), decimal_to_float("3.4028234e38").value());
  EXPECT_FALSE(decimal_to_float("1e39"));  // fine for a double, too large for a float
  const auto tiny = decimal_to_float("-1e-50");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(0.0f, *tiny);
  EXPECT_TRUE(std::signbit(*tiny));
  EXPECT_FALSE(decimal_to_float("nan"));
}

TEST(ScanDecimal, LengthOfTheLeadingNumber) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"12abc", 2}, {"1.5e3 x", 5}, {"-.5,", 3}, {"7.", 2}, {"1.2.3", 3}, {"1e5e5", 3}, {"3D+2)", 4},
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(length, scan_decimal(text).value()) << text;
  for (const char* text : {"", "x1", ".", "+", "1e", "1e+x", "2Dx"}) EXPECT_FALSE(scan_decimal(text)) << text;
}

}  // namespace
}  // namespace ferund
