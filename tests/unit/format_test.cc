// Numbers as text: printf's bytes in the C locale, which stays the reference
// here, and the same bytes under a decimal-comma locale, where printf's own
// change.
#include "base/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.h"

namespace ferund {
namespace {

using Limits = std::numeric_limits<double>;

// Values where rounding, notation or buffer sizes go wrong: signed zeros,
// ties of the decimal digits (0.125 and 2.5 are exact in binary and round
// to even; 1.005 and 0.15 are not ties in binary), the edges of %g's fixed
// range, values of 300 integer digits, denormals, and the non-finite ones.
const std::vector<double> kAwkward = {0.0,
                                      -0.0,
                                      0.125,
                                      0.375,
                                      -0.125,
                                      2.5,
                                      3.5,
                                      -2.5,
                                      0.5,
                                      1.005,
                                      0.15,
                                      9.995,
                                      -0.0049,
                                      99999.95,
                                      0.1,
                                      1.0 / 3,
                                      -2.0 / 3,
                                      123456.789,
                                      1e-4,
                                      9.99995e-5,
                                      1e-5,
                                      1e-7,
                                      -1.5e-7,
                                      1e15,
                                      999999999999999.9,
                                      1e16,
                                      1e21,
                                      -1e21,
                                      1e300,
                                      -1e300,
                                      Limits::max(),
                                      -Limits::max(),
                                      Limits::min(),
                                      2.2250738585072009e-308,  // the largest denormal
                                      Limits::denorm_min(),
                                      -Limits::denorm_min(),
                                      Limits::quiet_NaN(),
                                      std::copysign(Limits::quiet_NaN(), -1.0),
                                      Limits::infinity(),
                                      -Limits::infinity()};

std::string printf_text(const char* format, int precision, double value) {
  const int length = std::snprintf(nullptr, 0, format, precision, value);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, precision, value);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string hex(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", value);
  return buf;
}

class Format : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    ASSERT_STREQ(std::localeconv()->decimal_point, ".");
  }
};

TEST_F(Format, FixedDecimalsIsPrintfF) {
  // Negative counts mean printf's default of six; 330 and 1100 outgrow any
  // small buffer and reach the last digit of a denormal.
  for (const int decimals : {-1, 0, 1, 2, 3, 6, 15, 17, 20, 40, 330, 1100})
    for (const double value : kAwkward)
      EXPECT_EQ(fixed_decimals(value, decimals), printf_text("%.*f", decimals, value))
          << hex(value) << " at " << decimals << " decimals";
}

TEST_F(Format, GeneralDigitsIsPrintfG) {
  for (const int precision : {-1, 0, 1, 2, 6, 15, 16, 17, 25, 400, 800})
    for (const double value : kAwkward)
      EXPECT_EQ(general_digits(value, precision), printf_text("%.*g", precision, value))
          << hex(value) << " at " << precision << " digits";
}

// The same rules written out, so that a mistake shared with the C library
// would still show.
TEST_F(Format, RoundsAndChoosesTheNotationAsWritten) {
  struct Case {
    double value;
    int digits;
    const char* fixed;
    const char* general;
  };
  const Case cases[] = {
      {0.125, 2, "0.12", "0.12"},
      {0.375, 2, "0.38", "0.38"},
      {2.5, 0, "2", "2"},
      {3.5, 0, "4", "4"},
      {-0.0, 1, "-0.0", "-0"},
      {-0.0049, 2, "-0.00", "-0.0049"},
      {1e-7, 3, "0.000", "1e-07"},
      {1e-4, 3, "0.000", "0.0001"},
      {123456.0, 3, "123456.000", "1.23e+05"},
      {1e21, 0, "1000000000000000000000", "1e+21"},
      {1e15, 15, "1000000000000000.000000000000000", "1e+15"},
      {Limits::quiet_NaN(), 2, "nan", "nan"},
      {std::copysign(Limits::quiet_NaN(), -1.0), 2, "-nan", "-nan"},
      {-Limits::infinity(), 2, "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed_decimals(c.value, c.digits), c.fixed) << hex(c.value) << " at " << c.digits;
    EXPECT_EQ(general_digits(c.value, c.digits), c.general) << hex(c.value) << " at " << c.digits;
  }
  EXPECT_EQ(fixed_decimals(1e300, 2).size(), 301u + 3u);
  EXPECT_EQ(fixed_decimals(Limits::max(), 0).size(), 309u);
}

TEST_F(Format, DecimalCommaLocaleKeepsThePoint) {
  if (CommaLocale::get().name().empty()) GTEST_SKIP() << CommaLocale::get().reason();
  InCommaLocale comma(InCommaLocale::kCLibrary);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  ASSERT_EQ(printf_text("%.*f", 1, 0.5), "0,5");  // printf did change
  EXPECT_EQ(fixed_decimals(0.5, 1), "0.5");
  EXPECT_EQ(fixed_decimals(-1234.5678, 3), "-1234.568");
  EXPECT_EQ(general_digits(1234.5, 6), "1234.5");
  EXPECT_EQ(general_digits(1.5e-7, 15), "1.5e-07");
}

}  // namespace
}  // namespace ferund
