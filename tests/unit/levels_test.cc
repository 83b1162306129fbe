// The level energy loader and "level_energy.dat": free-form records A, Z,
// E (keV), the records of one A in one block, energies divided to MeV in
// 32-bit floating point.
#include "nucdata/levels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/capacity.h"
#include "base/failure.h"
#include "failure_message.h"
#include "nucdata/levels_scan.h"

namespace ferund {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// A level of `kev` keV as the loader must give it: the keV value as a 32-bit
// float, divided by 1000 in 32-bit floating point, then widened.
double mev(float kev) { return static_cast<double>(kev / 1000.0f); }

// The levels found for (a, z), the file expected to read.
std::vector<double> levels_of(std::string_view bytes, int a, int z) {
  // A failure is reported against the running test and turned into an empty list, so a table loop
  // goes on to its next case. Since an empty list can also be a correct answer, the reported
  // failure is what tells the two apart.
  try {
    return parse_levels(bytes, a, z);
  } catch (const RunFailure& e) {
    ADD_FAILURE() << "unexpected failure: " << e.what();
    return {};
  }
}

LevelScanSummary summary_of(std::string_view bytes) {
  LevelScanSummary summary;
  parse_levels(bytes, 28, 14, "level_energy.dat", &summary);
  return summary;
}

// Complete records of a block that nothing below asks for. A fixture read
// with these after it must give what it gives at the end of the file: a line
// is read alike whatever follows it.
const std::string kTrailer = "\n299 1 0\n299 1 0\n299 1 0\n299 1 0\n";

// `n` records of 1H, which nothing below asks for.
std::string filler(int n) {
  // Each record is six bytes on a line of its own, so n records also mean n lines; the limit test
  // relies on that when it expects the line number of an error to equal the number of the record.
  std::string s;
  s.reserve(static_cast<std::size_t>(n) * 6);
  for (int i = 0; i < n; ++i) s += "1 1 0\n";
  return s;
}

// Expected values are compared for exact equality, since the result depends on where the rounding
// happens: 1779 divided by 1000 in 32-bit floats and then widened gives 1.7790000438690186, while
// a 64-bit division would give 1.779.
TEST(LevelEnergy, KevDividedInThirtyTwoBits) {
  struct Case {
    std::string_view text;
    double mev;
  };
  // The first rows spell the same 1779 keV in different ways, with a sign, padding, and E or D
  // exponents in upper or lower case, and must reach the same bits. The two long rows carry digits
  // or zeros far beyond what a float can hold, and there the exponent brings the value back to
  // 1779.
  const Case cases[] = {
      {"1779", 1.7790000438690186},  // not 1.779
      {"1779.", 1.7790000438690186},
      {"1779.0", 1.7790000438690186},
      {"+1779", 1.7790000438690186},
      {"001779", 1.7790000438690186},
      {"1.779E3", 1.7790000438690186},
      {"1.779e3", 1.7790000438690186},
      {"1.779E+03", 1.7790000438690186},
      {"1.779D3", 1.7790000438690186},
      {"1779d0", 1.7790000438690186},
      {"17790E-1", 1.7790000438690186},
      {"1797.3", 1.797300100326538},
      {"2787.05", 2.7870500087738037},
      {"3336.35", 3.336350202560425},
      {"1779.03", mev(1779.03f)},
      {"1.7790000000000000000000000000000000000000000000000000000000000000000000000000E3", 1.7790000438690186},
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000001779E76", 1.7790000438690186},
      {"0", 0.0},
      {"0.0", 0.0},
      {"-5", mev(-5.0f)},
      // The keV text is rounded to a 32-bit float once: just above the
      // midpoint between 1 and the next float, it rounds up, although the
      // nearest 64-bit value is the midpoint itself.
      {"1.000000059604644775390625001", mev(std::nextafter(1.0f, 2.0f))},
  };
  for (const auto& c : cases) {
    for (const std::string& after : {std::string(), kTrailer}) {
      SCOPED_TRACE("energy \"" + std::string(c.text) + "\"" + (after.empty() ? "" : " with more records after"));
      const std::vector<double> got = levels_of("28 14 " + std::string(c.text) + "\n" + after, 28, 14);
      EXPECT_EQ(std::vector<double>{c.mev}, got);
    }
  }
}

TEST(LevelRecords, FirstBlockOfTheMassNumberAndItsCharge) {
  const double e1779 = 1.7790000438690186;
  constexpr int kInt32Min = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* what;
    std::string_view bytes;
    int a, z;
    std::vector<double> levels;
    // Set for the cut-short rows, which cannot be repeated with the trailer: after "28 14" the
    // trailer's first 299 would be taken as the missing energy, completing a record that the row
    // expects to be dropped.
    bool about_the_end = false;  // the case is about the last bytes of the file
  };
  // An answer comes from the first run of records with the wanted A, and other Z inside that run
  // are passed over without ending it. So "28 14 0", "27 13 0", "28 14 1779" gives just the ground
  // state for 28, 14: the 27 ends the block, and the later 28 starts one that is not searched.
  // Within a record, line ends count as separators, and after the energy the rest of the line is
  // ignored.
  const Case cases[] = {
      {"no ground state listed", "28 14 1779\n28 14 4617.86\n", 28, 14, {e1779, mev(4617.86f)}},
      {"other Z inside the block passed over",
       "28 13 0\n28 14 0\n28 13 30\n28 14 1779\n28 12 0\n",
       28,
       14,
       {0.0, e1779}},
      {"block starting with another Z", "28 13 0\n28 14 0\n28 13 30\n28 14 1779\n28 12 0\n", 28, 13, {0.0, mev(30.0f)}},
      {"last Z of the block", "28 13 0\n28 14 0\n28 13 30\n28 14 1779\n28 12 0\n", 28, 12, {0.0}},
      {"second block of the same A not found", "28 14 0\n27 13 0\n28 14 1779\n", 28, 14, {0.0}},
      {"second block not found when the first has no such Z", "28 13 0\n27 13 0\n28 14 0\n", 28, 14, {}},
      {"blocks in any order of A", "208 82 0\n28 14 0\n1 0 0\n", 1, 0, {0.0}},
      {"no record with the A", "28 14 0\n", 12, 6, {}},
      {"no record with the Z in the block", "28 14 0\n28 13 0\n", 28, 12, {}},
      {"two equal energies kept, file order", "28 14 1779\n28 14 0\n28 14 1779\n", 28, 14, {e1779, 0.0, e1779}},
      {"record over two lines", "28 14\n1779\n28 14 0\n", 28, 14, {e1779, 0.0}},
      {"record over three lines with a blank one", "28\n\n14\n1779\n", 28, 14, {e1779}},
      {"text after the third value", "28 14 1779 2+ 0.5 ps\n28 14 0 x,,/ 3*\n", 28, 14, {e1779, 0.0}},
      {"numbers after the third value", "28 14 1779 4617.86 12\n28 14 0 1 1 1\n", 28, 14, {e1779, 0.0}},
      {"text after a comma after the third value", "28 14 1779,junk\n28 14 0\n", 28, 14, {e1779, 0.0}},
      {"commas", "28,14,1779\n28 , 14 , 0\n28,14 4617.86\n", 28, 14, {e1779, 0.0, mev(4617.86f)}},
      {"comma ending a line", "28,\n14,\n1779\n", 28, 14, {e1779}},
      {"tabs", "28\t14\t1779\n\t28 \t14\t 0\n", 28, 14, {e1779, 0.0}},
      {"carriage returns", "28 14 1779\r\n28 14 0\r\n", 28, 14, {e1779, 0.0}},
      {"blank lines", "\n\n28 14 1779\n   \n\t\n28 14 0\n\n", 28, 14, {e1779, 0.0}},
      {"signs", "+28 +14 +1779\n", 28, 14, {e1779}},
      {"leading zeros", "028 014 01779\n0028 14 0\n", 28, 14, {e1779, 0.0}},
      {"A and Z that begin like the wanted ones",
       "280 14 0\n2 14 0\n28 140 0\n28 1 0\n28 14 5\n2 1 0\n",
       28,
       14,
       {mev(5.0f)}},
      {"short A and Z", "280 14 0\n2 14 0\n28 140 0\n28 1 0\n28 14 5\n2 1 0\n", 2, 1, {}},
      {"four-digit A", "1000 14 0\n100 14 5\n1000 14 7\n", 1000, 14, {0.0}},
      {"long zero padding", "0000000028 00000000014 1779\n", 28, 14, {e1779}},
      {"largest 32-bit A", "28 14 1779\n2147483647 1 0\n", 28, 14, {e1779}},
      {"largest 32-bit Z", "28 14 1779\n28 2147483647 0", 28, 14, {e1779}},
      {"largest 32-bit A and Z on long lines", "2147483647 14 0\n28 2147483647 0\n28 14 1779\n", 28, 14, {e1779}},
      {"smallest 32-bit integers", "-2147483648 -2147483648 0\n28 14 1779\n", kInt32Min, kInt32Min, {0.0}},
      {"last record without a line end", "28 14 0\n28 14 1779", 28, 14, {0.0, e1779}},
      {"cut-short last record dropped (A, Z)", "28 14 0\n28 14", 28, 14, {0.0}, true},
      {"cut-short last record dropped (A)", "28 14 0\n28\n", 28, 14, {0.0}, true},
      {"cut-short last record dropped before blank lines", "28 14 0\n28 14\n\n  \n", 28, 14, {0.0}, true},
      {"empty file", "", 28, 14, {}},
      {"only blanks and line ends", "\n \n\t\n", 28, 14, {}},
      {"electron", "-1 -1 0\n0 0 0\n1 0 0\n", -1, -1, {0.0}},
      {"gamma", "-1 -1 0\n0 0 0\n1 0 0\n", 0, 0, {0.0}},
      {"neutron", "-1 -1 0\n0 0 0\n1 0 0\n", 1, 0, {0.0}},
      {"proton not listed", "-1 -1 0\n0 0 0\n1 0 0\n", 1, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.levels, levels_of(c.bytes, c.a, c.z));
    if (!c.about_the_end) {
      SCOPED_TRACE("with more records after");
      EXPECT_EQ(c.levels, levels_of(std::string(c.bytes) + kTrailer, c.a, c.z));
    }
  }
}

TEST(LevelRecords, CompleteRecordsAreCounted) {
  EXPECT_EQ(3, summary_of("28 14 0\n28\n14 1779\n1 1 0 extra\n28 14").records);
  EXPECT_EQ(3, summary_of("28 14 0\n28\n14 1779\n1 1 0 extra\n28\n").records);
  EXPECT_EQ(0, summary_of("").records);
  EXPECT_FALSE(summary_of("28 14 0\n").past_limit);
}

TEST(LevelRecords, ThousandLevelsKeptPerNuclide) {
  // The file has one record of A 49, 1005 of 50 20, then one each of 50 21 and 51 20, 1008 in all.
  // The count takes in the five levels that are not kept, because the cap limits what is returned
  // for a nuclide and not what is read.
  std::string file = "49 20 0\n";
  for (int i = 1; i <= 1005; ++i) file += "50 20 " + std::to_string(i) + "\n";
  file += "50 21 7\n51 20 3\n";
  LevelScanSummary summary;
  const std::vector<double> levels = parse_levels(file, 50, 20, "level_energy.dat", &summary);
  EXPECT_EQ(1008, summary.records);
  ASSERT_EQ(static_cast<std::size_t>(kLevelsPerNuclide), levels.size());
  EXPECT_EQ(mev(1.0f), levels.front());
  EXPECT_EQ(mev(1000.0f), levels.back());
  // The records after the dropped ones are still read.
  EXPECT_EQ(std::vector<double>{mev(7.0f)}, levels_of(file, 50, 21));
  EXPECT_EQ(std::vector<double>{mev(3.0f)}, levels_of(file, 51, 20));
}

TEST(LevelLimit, OnlyTheFirst151688RecordsAreRead) {
  struct Case {
    const char* what;
    std::string tail;  // after the filler
    int filler;
    // Zero together with past_limit false marks the row whose file must fail; zero with past_limit
    // true is a file that reads well but holds the nuclide too late.
    std::size_t count;  // levels found for A 2, Z 1
    bool past_limit;
  };
  // With a limit of 151688 and a filler two short of it, the tail 2 1 5, 2 1 6, 2 1 7 gives two
  // levels, and the third record sets past_limit. Text past the limit is not interpreted, so even
  // a malformed value raises no error, but a later line with more than blanks sets the flag. What
  // remains on the line of the last record read belongs to that record and does not.
  const Case cases[] = {
      {"the 151688th record is read", "2 1 5\n", kLevelRecordLimit - 1, 1, false},
      {"the 151689th is not", "2 1 5\n", kLevelRecordLimit, 0, true},
      {"a block across the limit is cut", "2 1 5\n2 1 6\n2 1 7\n", kLevelRecordLimit - 2, 2, true},
      {"nothing past the limit is read, not even bad text", "2 1 5\n3*1,,/ A Z E\n", kLevelRecordLimit - 1, 1, true},
      {"a bad value in the last record read is", "2 1 5x\n", kLevelRecordLimit - 1, 0, false},
      {"a cut-short record past the limit", "2 1 5\n7", kLevelRecordLimit - 1, 1, true},
      {"a comma past the limit", "2 1 5\n,", kLevelRecordLimit - 1, 1, true},
      {"blank lines after the limit say nothing", "2 1 5\n\n \t\n\r\n", kLevelRecordLimit - 1, 1, false},
      {"text on the line of the last record read says nothing", "2 1 5 3+ extra\n", kLevelRecordLimit - 1, 1, false},
      {"text after a comma on that line says nothing", "2 1 5,x\n", kLevelRecordLimit - 1, 1, false},
      {"a last record read over two lines", "2 1\n5 rest\n", kLevelRecordLimit - 1, 1, false},
      {"no line end after the last record", "2 1 5", kLevelRecordLimit - 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = filler(c.filler) + c.tail;
    if (c.count == 0 && !c.past_limit) {
      EXPECT_THAT(failure_of([&] { parse_levels(file, 2, 1); }),
                  HasSubstr("line " + std::to_string(kLevelRecordLimit) + ": energy"));
      continue;
    }
    LevelScanSummary summary;
    std::vector<double> levels;
    EXPECT_NO_THROW(levels = parse_levels(file, 2, 1, "level_energy.dat", &summary));
    EXPECT_EQ(c.count, levels.size());
    EXPECT_EQ(kLevelRecordLimit, summary.records);
    EXPECT_EQ(c.past_limit, summary.past_limit);
  }
}

TEST(LevelErrors, ValueThatCannotBeReadNamesFileAndLine) {
  struct Case {
    const char* what;
    std::string_view bytes;
    int line;
  };
  const Case cases[] = {
      {"letters in E", "28 14 0\n28 14 abc\n", 2},
      {"letters in A after a blank line", "28 14 0\n\nx 14 0\n", 3},
      {"letters in Z", "28 Si 0\n", 1},
      {"heading line", "A Z E(keV)\n28 14 0\n", 1},
      {"repeat count in E", "28 14 3*5\n", 1},
      {"repeat count in A", "1 1 0\n3*28 14 0\n", 2},
      {"repeat count without value", "28 14 0\n3* 28 14 0\n", 2},
      {"comma before the first value of a record", "28 14 0\n,28 14 0\n", 2},
      {"comma before the first value after a record's line", "28 14 0,\n,\n", 2},
      {"empty value between commas", "28 14 0\n28,,14 0\n", 2},
      {"empty value between commas with blanks", "28, ,14 0\n", 1},
      {"empty value between commas across lines", "28,\n,14 0\n", 2},
      {"empty value between Z and E", "28 14,,0\n", 1},
      {"slash for E", "28 14 0\n28 14 /\n", 2},
      {"slash after Z", "28 14/ 0\n", 1},
      {"slash for Z", "28 / 14 0\n", 1},
      {"decimal point in A", "1 1 0\n28.0 14 0\n", 2},
      {"decimal point ending A", "28. 14 0\n", 1},
      {"decimal point in Z", "28 14.0 0\n", 1},
      {"decimal point ending Z", "1 1 0\n28 14. 0\n", 2},
      {"exponent in Z", "28 1e1 0\n", 1},
      {"a sign alone for A", "28 14 0\n+ 14 0\n", 2},
      {"a sign alone for Z", "28 - 0\n", 1},
      {"a sign after the digits of A", "28+ 14 0\n", 1},
      {"two points in E", "28 14 1.5.3\n", 1},
      {"a lone point for E", "28 14 .\n", 1},
      {"a sign alone for E", "28 14 -\n", 1},
      {"a sign and a point for E", "28 14 +.\n", 1},
      {"a point and an exponent for E", "28 14 .E5\n", 1},
      {"a sign after the digits of E", "28 14 17-9\n", 1},
      {"a point in the exponent", "28 14 1.5E3.0\n", 1},
      {"a point for A", "28 14 0\n. 14 0\n", 2},
      {"exponent without digits", "28 14 1779E\n", 1},
      {"exponent sign without digits", "28 14 1779E+\n", 1},
      {"letters on the second line of a record", "28 14\nabc\n", 2},
      {"error after the wanted block", "28 14 0\n29 14 x\n", 2},
      {"error in a record of another A before the block", "27 13 1k\n28 14 0\n", 1},
      {"A too large for a 32-bit integer", "4294967324 14 1779\n", 1},
      {"Z too large for a 32-bit integer", "28 4294967310 1779\n", 1},
      {"A too large for a 32-bit integer on a short line", "28 14 0\n99999999999 1 0\n", 2},
      {"Z too large for a 32-bit integer on a short line", "28 99999999999 0\n", 1},
      {"A just past the 32-bit range", "2147483648 1 0\n", 1},
      {"A just below the 32-bit range", "-2147483649 1 0\n", 1},
      {"energy beyond the 32-bit range", "28 14 0\n28 14 1e39\n", 2},
      {"energy beyond the 32-bit range without an exponent",
       "28 14 0\n28 14 1000000000000000000000000000000000000000\n", 2},
  };
  for (const auto& c : cases) {
    for (const std::string& after : {std::string(), kTrailer}) {
      SCOPED_TRACE(std::string(c.what) + (after.empty() ? "" : ", with more records after"));
      const std::string bytes = std::string(c.bytes) + after;
      const std::string message = failure_of([&] { parse_levels(bytes, 28, 14); });
      if (message.empty()) {
        ADD_FAILURE() << "no failure";
        continue;
      }
      EXPECT_THAT(message, HasSubstr("level_energy.dat"));
      EXPECT_THAT(message, ContainsRegex("line " + std::to_string(c.line) + "([^0-9]|$)"));
    }
  }
}

TEST(LevelErrors, MessageNamesTheValueAndQuotesItsText) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  // Whole messages are compared for equality, so a change of wording shows here. An integer out of
  // range gets the same wording as text that is no number at all.
  const Case cases[] = {
      {"1 1 0\n3 1 0\n26 14 abc\n26 14 0\n", "level_energy.dat line 3: energy is not a number: \"abc\""},
      {"28 Si 0\n", "level_energy.dat line 1: atomic number Z is not a number: \"Si\""},
      {"\n\nx,14 0\n", "level_energy.dat line 3: mass number A is not a number: \"x\""},
      {"28 14 0\n28,\n,14 0\n", "level_energy.dat line 3: an empty value between separators"},
      {"28 14 1.5.3\t7\n", "level_energy.dat line 1: energy is not a number: \"1.5.3\""},
      {"28 14 1779E", "level_energy.dat line 1: energy is not a number: \"1779E\""},
      {"28 +", "level_energy.dat line 1: atomic number Z is not a number: \"+\""},
      {"99999999999x 1 0\n", "level_energy.dat line 1: mass number A is not a number: \"99999999999x\""},
      // A and Z are read before what follows them in the record.
      {"4294967324 x 0\n", "level_energy.dat line 1: mass number A is not a number: \"4294967324\""},
      {"28 4294967310,,0\n", "level_energy.dat line 1: atomic number Z is not a number: \"4294967310\""},
      {"28 4294967310 1e99\n", "level_energy.dat line 1: atomic number Z is not a number: \"4294967310\""},
      {"4294967324 14", "level_energy.dat line 1: mass number A is not a number: \"4294967324\""},
      // The quoted text stops at a separator or after 40 characters.
      {"28 14 0\n28 14 " + std::string(50, 'x') + "\n",
       "level_energy.dat line 2: energy is not a number: \"" + std::string(40, 'x') + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bytes));
    EXPECT_EQ(c.message, failure_of([&] { parse_levels(c.bytes, 28, 14); }));
  }
  EXPECT_EQ("levels.txt line 1: energy is not a number: \"x\"",
            failure_of([&] { parse_levels("28 14 x\n", 28, 14, "levels.txt"); }));
}

TEST(LevelEnergy, TooSmallForThirtyTwoBitsReadsAsZeroWithItsSign) {
  // The energy is -1.779E-47 keV, below the smallest 32-bit float above zero (about 1.4E-45), so
  // it becomes minus zero. Since -0.0 equals 0.0 in a comparison, the check against 0.0 cannot see
  // the sign, and signbit has to.
  const std::vector<double> minus = levels_of("28 14 -1779E-50\n", 28, 14);
  ASSERT_EQ(1u, minus.size());
  EXPECT_EQ(0.0, minus[0]);
  EXPECT_TRUE(std::signbit(minus[0]));
  // Judged by order of magnitude: a long row of zeros after the point is no error.
  const std::vector<double> tiny = levels_of("28 14 0." + std::string(60, '0') + "1\n", 28, 14);
  ASSERT_EQ(1u, tiny.size());
  EXPECT_EQ(0.0, tiny[0]);
  EXPECT_FALSE(std::signbit(tiny[0]));
}

TEST(LevelErrors, WhetherTheFileReadsDoesNotDependOnTheNuclideAsked) {
  // An energy past the 32-bit range on line 2: the file is read to its end
  // for every nuclide, so it either fails for all of them, naming line 2,
  // or for none.
  const std::string_view file = "27 13 0\n28 14 1e39\n29 14 0\n";
  const std::pair<int, int> nuclides[] = {{27, 13}, {28, 14}, {29, 14}, {12, 6}};
  std::vector<std::string> messages;
  for (const auto& nuclide : nuclides)
    messages.push_back(failure_of([&] { parse_levels(file, nuclide.first, nuclide.second); }));
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE("A " + std::to_string(nuclides[i].first) + " Z " + std::to_string(nuclides[i].second));
    // The first message sets the rule for the others: whether it is empty must agree between
    // nuclides, so the test passes if the file is refused or if it is accepted, as long as the
    // four lookups are treated alike.
    EXPECT_EQ(messages[0].empty(), messages[i].empty()) << "\"" << messages[i] << "\"";
    if (!messages[i].empty()) {
      EXPECT_THAT(messages[i], ContainsRegex("line 2([^0-9]|$)"));
    }
  }
}

// The bytes of a run's level file taken by the cache, then looked up.
std::vector<double> take_and_look_up(LevelCache& cache, std::string_view bytes, int a, int z) {
  // A take replaces what the cache held and may throw, in which case no lookup is made. The cache
  // stays with the caller, so later calls of levels answer from the bytes of this take.
  cache.take(bytes);
  return cache.levels(a, z);
}

TEST(LevelCacheTake, LooksUpTheBytesTakenLast) {
  LevelCache cache;
  EXPECT_EQ(std::vector<double>{}, cache.levels(28, 14));  // nothing taken yet
  const std::string file = "3 1 0\n26 14 0\n26 14 1797.3\n26 14 2787.05\n";
  EXPECT_EQ((std::vector<double>{0.0, 1.797300100326538, 2.7870500087738037}), take_and_look_up(cache, file, 26, 14));
  EXPECT_EQ(std::vector<double>{0.0}, cache.levels(3, 1));
  EXPECT_EQ(4, cache.summary().records);
  // The same bytes again, and then other bytes: each lookup sees the bytes
  // of its own reading.
  EXPECT_EQ(std::vector<double>{0.0}, take_and_look_up(cache, file, 3, 1));
  EXPECT_EQ(std::vector<double>{mev(5.0f)}, take_and_look_up(cache, "3 1 5\n", 3, 1));
  // 26 14 was in the earlier bytes and is missing from the new ones; finding nothing shows that
  // the old contents do not survive a take.
  EXPECT_EQ(std::vector<double>{}, cache.levels(26, 14));
  EXPECT_EQ(1, cache.summary().records);
  EXPECT_EQ(std::vector<double>{}, take_and_look_up(cache, "", 3, 1));
  EXPECT_EQ(0, cache.summary().records);
}

TEST(LevelCacheTake, BadValueEndsTheRunEveryTimeItIsTaken) {
  LevelCache cache;
  take_and_look_up(cache, "28 14 0\n", 28, 14);
  const std::string bad = "28 14 0\n28 14 1779\n\n28,,14 2\n";
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ("level_energy.dat line 4: an empty value between separators", failure_of([&] { cache.take(bad); }));
    EXPECT_EQ(std::vector<double>{}, cache.levels(28, 14));  // nothing is held after a failed take
  }
  EXPECT_THAT(failure_of([&] { cache.take(bad, "other.dat"); }), HasSubstr("other.dat line 4"));
  // Good bytes again are taken as usual.
  EXPECT_EQ((std::vector<double>{0.0, 1.7790000438690186}), take_and_look_up(cache, "28 14 0\n28 14 1779\n", 28, 14));
}

TEST(LevelCacheTake, SummarySaysWhenRecordsGoPastTheLimit) {
  LevelCache cache;
  // The records up to the limit are all 1 1 0, and the 2 1 5 behind them is the first one past it.
  // So 2 1 finds nothing, while 1 1 matches 151688 records, of which the cap per nuclide lets 1000
  // through.
  const std::string file = filler(kLevelRecordLimit) + "2 1 5\n";
  EXPECT_EQ(std::vector<double>{}, take_and_look_up(cache, file, 2, 1));
  EXPECT_TRUE(cache.summary().past_limit);
  EXPECT_EQ(static_cast<std::size_t>(kLevelsPerNuclide), take_and_look_up(cache, file, 1, 1).size());
  EXPECT_TRUE(cache.summary().past_limit);
  // A file that ends at the limit says nothing.
  take_and_look_up(cache, filler(kLevelRecordLimit) + "\n\n", 2, 1);
  EXPECT_FALSE(cache.summary().past_limit);
  EXPECT_EQ(kLevelRecordLimit, cache.summary().records);
}

// Binary mode keeps carriage returns as they are in the file. A file that cannot be opened gives
// an empty string without an error, so callers depend on the fixture's check that the files exist.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The RIPL-4 level lists: the one that fits under the read limit, and the
// full one, which goes past it inside 187W.
class RiplLevels : public ::testing::Test {
 protected:
  // The fixture asks for both files even for a test that reads one. A skip in SetUp keeps the test
  // body from running, so missing data is not reported as a failure.
  void SetUp() override {
    if (!fs::exists(data_ / "level_energy.dat") || !fs::exists(data_ / "level_energy_full.dat"))
      GTEST_SKIP() << "no level files in " << data_;
  }
  const fs::path data_ = FERUND_SHARED_DATA;
};

TEST_F(RiplLevels, LevelEnergyDatHoldsEveryNuclide) {
  LevelCache cache;
  const std::string bytes = file_bytes(data_ / "level_energy.dat");
  cache.take(bytes);
  EXPECT_FALSE(cache.summary().past_limit);

  std::vector<double> levels = cache.levels(208, 82);
  ASSERT_EQ(150u, levels.size());
  EXPECT_EQ(0.0, levels[0]);
  EXPECT_EQ(mev(2614.522f), levels[1]);
  EXPECT_EQ(mev(3197.711f), levels[2]);

  levels = cache.levels(26, 14);
  ASSERT_EQ(71u, levels.size());
  EXPECT_EQ(0.0, levels[0]);
  EXPECT_EQ(1.797300100326538, levels[1]);
  EXPECT_EQ(2.7870500087738037, levels[2]);
  EXPECT_EQ(3.336350202560425, levels[3]);

  levels = cache.levels(28, 14);
  ASSERT_EQ(150u, levels.size());
  EXPECT_EQ(mev(1779.03f), levels[1]);

  EXPECT_EQ(1u, cache.levels(-1, -1).size());  // the electron line at the top
  EXPECT_EQ(1u, cache.levels(0, 0).size());    // the gamma
}

TEST_F(RiplLevels, FullListGoesPastTheLimitInside187W) {
  const std::string bytes = file_bytes(data_ / "level_energy_full.dat");
  LevelScanSummary summary;
  const std::vector<double> levels = parse_levels(bytes, 187, 74, "level_energy.dat", &summary);
  EXPECT_EQ(kLevelRecordLimit, summary.records);
  EXPECT_TRUE(summary.past_limit);
  // 53 of the 310 levels of 187W stand in the first 151688 records, the last
  // of them at 1018.51 keV.
  ASSERT_EQ(53u, levels.size());
  EXPECT_EQ(0.0, levels[0]);
  EXPECT_EQ(mev(1018.51f), levels[52]);
  // 28Si lies before the limit, so the cut inside 187W does not touch it: 300 levels here against
  // 150 in the shorter file.
  EXPECT_EQ(300u, parse_levels(bytes, 28, 14).size());

  // Through the cache: 208Pb and 238U lie past the limit.
  LevelCache cache;
  EXPECT_EQ(std::vector<double>{}, take_and_look_up(cache, bytes, 208, 82));
  EXPECT_TRUE(cache.summary().past_limit);
  EXPECT_EQ(std::vector<double>{}, take_and_look_up(cache, bytes, 238, 92));
  EXPECT_EQ(53u, cache.levels(187, 74).size());
}

// The quick path of the loader against its full rule: on every shape of
// record, placed at every offset against the quick path's 64-byte windows,
// both give the same index, levels and error.
struct PathReading {
  std::string error;
  LevelIndexDump index;
  // One list per nuclide in read_on's asked, in that order; left empty when the index itself could
  // not be made.
  std::vector<std::vector<double>> levels;
};

PathReading read_on(LevelPath path, std::string_view bytes) {
  const std::pair<int, int> asked[] = {{28, 14}, {29, 14}, {2, 1}, {1, 1}};
  PathReading r;
  try {
    // The index comes first, so if it throws, nothing has been stored yet. For such input the
    // comparison rests on the error text, with the index and the level lists at their defaults on
    // both sides.
    r.index = index_level_bytes(bytes, path);
    for (auto [a, z] : asked) r.levels.push_back(parse_levels_on(path, bytes, a, z));
  } catch (const RunFailure& e) {
    r.error = e.what();
  }
  return r;
}

std::string describe(const PathReading& r) {
  if (!r.error.empty()) return "error \"" + r.error + "\"";
  std::ostringstream out;
  out << r.index.summary.records << " records" << (r.index.summary.past_limit ? ", past the limit" : "") << "; blocks";
  // The text has the form "3 records; blocks 28@0/2 29@16/1; levels 2 1 0 0": each block as A,
  // offset and record count, then the number of levels for each nuclide asked. Energies are not
  // printed, so readings that differ in energies alone look the same in the message.
  for (const LevelBlockEntry& b : r.index.blocks) out << ' ' << b.a << '@' << b.offset << '/' << b.records;
  out << "; levels";
  for (const auto& l : r.levels) out << ' ' << l.size();
  return out.str();
}

// Every quick path reads `bytes` as the full rule does; the full rule's
// reading is returned.
PathReading expect_paths_agree(std::string_view bytes) {
  const PathReading full = read_on(LevelPath::kFull, bytes);
  for (LevelPath path : {LevelPath::kQuickScalar, LevelPath::kQuickSimd, LevelPath::kBest}) {
    const PathReading quick = read_on(path, bytes);
    // The levels are compared as exact doubles and the blocks entry by entry, so a path that finds
    // the right energies but divides the file into blocks differently fails too.
    const bool same = quick.error == full.error && quick.index.summary.records == full.index.summary.records &&
                      quick.index.summary.past_limit == full.index.summary.past_limit &&
                      quick.index.blocks == full.index.blocks && quick.levels == full.levels;
    EXPECT_TRUE(same) << "path " << static_cast<int>(path) << "\n  full:  " << describe(full)
                      << "\n  quick: " << describe(quick);
  }
  return full;
}

TEST(LevelQuickPath, ReadsEveryShapeAsTheFullRuleAtEveryOffset) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Many rows stand at a length where a fixed-width read could go wrong: integers of eight, nine
  // and ten digits, energies of 16, 17 and 38 characters, lines about as long as a window. A row
  // may be valid or not; the table holds no expected result, and the test asks that the paths
  // agree, down to the text of an error.
  const Case cases[] = {
      {"the common shape", "28 14 0\n28 14 1779.03\n28 14 4617.86\n29 14 0\n29 14 1273.37\n"},
      {"carriage returns", "28 14 0\r\n28 14 1779\r\n29 14 0\r\n"},
      {"tabs and runs of blanks", "28\t14\t1779\n\t28  \t14\t 0   \n  29 14 5\t\n"},
      {"commas", "28,14,1779\n28 , 14 , 0\n28,14 4617.86\n28 14 0,\n"},
      {"signs", "+28 14 5\n28 +14 5\n28 14 +5\n28 14 -5\n-1 -1 0\n"},
      {"exponents", "28 14 1.779E3\n28 14 1779d0\n28 14 17790E-1\n28 14 1e39\n"},
      {"leading zeros: the same A in other text", "28 14 0\n028 14 1\n0028 14 2\n28  14 3\n 28 14 4\n28\t14 5\n"},
      {"A that begins like the one before", "28 14 0\n280 14 0\n2 14 0\n28 14 5\n"},
      {"a record over two lines", "28 14\n1779\n28\n14 0\n28 14 5\n"},
      {"a record over three lines with a blank one", "28\n\n14\n1779\n"},
      {"blank lines", "\n\n28 14 1779\n   \n\t\n\r\n28 14 0\n\n"},
      {"text after the third value", "28 14 1779 2+ 0.5 ps\n28 14 0 1 1 1\n28 14 5,junk\n"},
      {"points", "28 14 .5\n28 14 5.\n28 14 0.0\n28 14 1779.03\n"},
      {"two points", "28 14 0\n28 14 1.5.3\n"},
      {"two points in a row", "28 14 0\n28 14 1..3\n"},
      {"a point at the end and one more", "28 14 0\n28 14 1.2.\n"},
      {"a lone point", "28 14 0\n28 14 .\n"},
      {"a point in A", "28 14 0\n28.0 14 0\n"},
      {"a point in Z", "28 14 0\n28 14. 0\n"},
      {"eight- and nine-digit A and Z",
       "12345678 1 0\n123456789 1 0\n1 12345678 0\n1 123456789 0\n000000028 14 5\n28 000000014 6\n"},
      {"A and Z of ten digits and more", "2147483647 1 0\n1 2147483647 0\n0000000028 00000000014 1779\n"},
      {"A beyond 32 bits", "28 14 0\n4294967324 14 1779\n"},
      {"Z beyond 32 bits", "28 14 0\n28 99999999999 0\n"},
      {"energies of 16, 17 and 38 characters",
       "28 14 1234567890.12345\n28 14 1234567890.123456\n28 14 " + std::string(37, '1') + ".\n"},
      {"an energy beyond 32 bits without exponent", "28 14 0\n28 14 " + std::string(40, '1') + "\n"},
      {"letters", "28 14 0\n28 Si 0\n"},
      {"a byte above 127", "28 14 0\n28 14 5\xb5\n"},
      {"a heading", "A Z E(keV)\n28 14 0\n"},
      {"an empty value between commas", "28 14 0\n28,,14 0\n"},
      {"a line of 63 characters", "28 14 " + std::string(56, '1') + "\n28 14 5\n"},
      {"a line of 64 characters and more",
       "28 14 5" + std::string(57, ' ') + "\n28 14 " + std::string(80, ' ') + "6\n"},
      {"a long blank line", std::string(100, ' ') + "\n28 14 5\n"},
      {"short records", "1 1 0\n2 1 0\n2 1 1\n3 2 0\n1 1 5\n"},
  };
  // Each text at the end of the file and with more records after it, behind
  // a line of each length from 6 to 70 bytes: its records start at every
  // offset within a window, and some cross from one window into the next.
  const std::string after = "\n2 1 0\n2 1 1\n30 15 0\n30 15 1.5\n";
  for (const Case& c : cases) {
    for (int lead = 0; lead <= 64; ++lead) {
      for (const std::string& rest : {std::string(), after}) {
        SCOPED_TRACE(std::string(c.what) + ", behind a line of " + std::to_string(lead + 6) + " bytes" +
                     (rest.empty() ? "" : ", with more records after"));
        // With lead 0 the first line is "1 1 0" and a line end, six bytes; lead 64 makes it
        // seventy. The added zeros change the length and not the energy, which stays 0. The text
        // stands twice, so its second copy can start at another offset and also follows on from
        // the blocks of the first.
        const std::string file =
            "1 1 " + std::string(static_cast<std::size_t>(lead + 1), '0') + "\n" + c.text + c.text + rest;
        expect_paths_agree(file);
        // The same text cut at every byte of its last record.
        if (lead % 16 == 0 && rest.empty()) {
          // The cuts run through the whole second copy of the text, from none of it to all but its
          // last byte, so the file can end within a number, after a separator or between a
          // carriage return and its line feed. Doing this for five of the 65 leads bounds the work
          // while still moving the end across a window.
          for (std::size_t cut = file.size() - c.text.size(); cut < file.size(); ++cut) {
            SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
            expect_paths_agree(std::string_view(file).substr(0, cut));
          }
        }
      }
    }
  }
}

TEST(LevelQuickPath, ReadsAnyByteInAnyPlaceOfARecordAsTheFullRule) {
  // The quick path classifies bytes by range and by mask: a byte next to a
  // class it takes ('/' and ':' around the digits, '-' and '/' around the
  // point, the control bytes around tab, line end and carriage return, '!'
  // after the blank, bytes above 127) must not be taken for one. Every byte
  // value stands in for each byte of a common record in turn, the record
  // once inside the first 64-byte window and once running past its end.
  const std::string record = "28 14 1779.03\n";
  std::string after;
  for (int i = 0; i < 12; ++i) after += "29 14 " + std::to_string(i) + "\n";
  for (int lead : {0, 44}) {
    const std::string before = "1 1 " + std::string(static_cast<std::size_t>(lead + 1), '0') + "\n28 14 0\n";
    for (std::size_t at = 0; at < record.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string changed = record;
        changed[at] = static_cast<char>(byte);
        SCOPED_TRACE("byte " + std::to_string(byte) + " at " + std::to_string(at) + " of \"28 14 1779.03\", behind " +
                     std::to_string(lead + 6) + " bytes");
        expect_paths_agree(before + changed + after);
      }
    }
  }
}

TEST(LevelQuickPath, ReadsTheLimitAsTheFullRule) {
  const char* const tails[] = {"2 1 5\n",  "2 1 5\n2 1 6\n2 1 7\n", "2 1 5\n3*1,,/ A Z E\n", "2 1 5x\n",
                               "2 1 5\n7", "2 1 5\n\n \t\n\r\n",    "2 1 5 3+ extra\n",      "2 1\n5 rest\n"};
  for (const char* tail : tails) {
    // Seventy short, the file ends below the limit; three short and one short, the limit falls in
    // or near the tail; at the limit none of the tail is read. So "2 1 5x" is an error for the
    // first three counts and is passed by for the fourth.
    for (int before : {kLevelRecordLimit - 70, kLevelRecordLimit - 3, kLevelRecordLimit - 1, kLevelRecordLimit}) {
      SCOPED_TRACE(std::string("\"") + tail + "\" after " + std::to_string(before) + " records");
      // Records of two lengths, so that the limit falls at many offsets.
      std::string file;
      // Three records take 7 + 6 + 6 = 19 bytes, an odd number, so the record starts drift through
      // the positions of a 64-byte window instead of repeating a few.
      for (int i = 0; i < before; ++i) file += i % 3 == 0 ? "1 1 10\n" : "1 1 0\n";
      file += tail;
      // The hundred line ends put more than a whole window of blank lines before the next record.
      // After the tail that ends in a lone 7 they act as separators, so where the limit still has
      // room, the record read there is 7, 9, 4, with the final 0 as trailing text.
      file += std::string(100, '\n') + "9 4 0\n";
      expect_paths_agree(file);
    }
  }
}

TEST_F(RiplLevels, QuickPathReadsThePublicFilesAsTheFullRule) {
  for (const char* name : {"level_energy.dat", "level_energy_full.dat"}) {
    SCOPED_TRACE(name);
    const std::string bytes = file_bytes(data_ / name);
    const PathReading full = expect_paths_agree(bytes);
    // Paths that fail alike also agree, so agreement alone proves little. The empty error and the
    // number of blocks show that the full rule really read the file to a useful index.
    EXPECT_EQ("", full.error);
    EXPECT_LT(150u, full.index.blocks.size());  // every A up to 187 or more
  }
}

}  // namespace
}  // namespace ferund

namespace ferund {
namespace {

// The word after a level's energy is its spin and parity as the level
// library writes it; anything that cannot be one is none.
TEST(SpinParity, TheFirstWordAfterTheEnergy) {
  // The text in rest begins right after the energy's last character. The token is the first word
  // on the same line, after blanks, a tab or a comma; the search must not pass a line end, or the
  // 26 of the next record would be taken for a spin. A word that is too long gives an empty token,
  // not its first characters.
  const struct {
    const char* rest;
    const char* token;
  } cases[] = {
      {" 2+\n", "2+"},
      {"\t(3+)  comment\n", "(3+)"},
      {", 1/2-\r\n", "1/2-"},
      {"\n26 14 1797.3 2+\n", ""},          // the next record, not this level's
      {"", ""},                             // the end of the file
      {" (3/2,5/2,7/2)+\n", ""},            // 14 characters: more than a token holds
      {" 123456789012\n", "123456789012"},  // 12 characters
      {" (2+,1-,0+)\n", "(2+,1-,0+)"},      // candidates, commas kept
      {" 2\x01+\n", ""},                    // a control byte
      {" \xc3\xa9\n", ""},                  // not ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(spin_parity_token(c.rest), c.token) << '"' << c.rest << '"';
}

TEST(SpinParity, TheCacheGivesOneTokenPerLevelInOrder) {
  const std::string bytes =
      "26 14 0 0+\n"
      "26 14 1797.3 2+\n"
      "26 12 1808.7 2+\n"     // another Z in the block
      "26 14\n3757.6 (3+)\n"  // a record over two lines: the word after its energy
      "26 14 4138\n";
  LevelCache cache;
  cache.take(bytes);
  EXPECT_EQ(cache.levels(26, 14).size(), 4u);
  // The list runs parallel to levels(26, 14): four levels, four tokens. The Z 12 record in between
  // takes no place in it, and a level with no word after its energy keeps its position with an
  // empty string; leaving such entries out would pair later tokens with the wrong levels.
  EXPECT_EQ(cache.spin_parities(26, 14), (std::vector<std::string>{"0+", "2+", "(3+)", ""}));
  EXPECT_EQ(cache.spin_parities(26, 12), (std::vector<std::string>{"2+"}));
  EXPECT_TRUE(cache.spin_parities(27, 13).empty());
}

}  // namespace
}  // namespace ferund
