#include "input/freeform.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/decimal.h"

namespace ferund {
namespace {

std::string rest_of(std::istream& in) {
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ItemCase {
  const char* input;
  ItemStatus status;
  const char* word;
  const char* rest;  // what the next read sees
};

TEST(ReadItem, OneItemPerReadAndTheRestOfTheLineDropped) {
  const ItemCase cases[] = {
      {"y\nn\n", ItemStatus::kValue, "y", "n\n"},
      {"yes\n", ItemStatus::kValue, "yes", ""},
      {"  y\n", ItemStatus::kValue, "y", ""},
      {"\t y\n", ItemStatus::kValue, "y", ""},
      {"y,\nx\n", ItemStatus::kValue, "y", "x\n"},
      {"\n\n  \ny\nz\n", ItemStatus::kValue, "y", "z\n"},  // empty lines are skipped
      {"35 15\n12\n", ItemStatus::kValue, "35", "12\n"},   // a second number is not the next value
      {"12/5\n", ItemStatus::kValue, "12", ""},
      {",\nnext\n", ItemStatus::kEmpty, "", "next\n"},  // a lone comma: nothing read
      {"  , y\n", ItemStatus::kEmpty, "", ""},
      {"/\n", ItemStatus::kEmpty, "", ""},
      {"y\r\nn\r\n", ItemStatus::kValue, "y", "n\r\n"},  // CR LF line ends
      {"", ItemStatus::kEnd, "", ""},
      {"   \n\n", ItemStatus::kEnd, "", ""},
      {"n", ItemStatus::kValue, "n", ""},  // no final newline
      // Leading zeros are kept as one; other zeros stay.
      {"0007\n", ItemStatus::kValue, "07", ""},
      {"-000.5\n", ItemStatus::kValue, "-0.5", ""},
      {"+00\n", ItemStatus::kValue, "+0", ""},
      {"100\n", ItemStatus::kValue, "100", ""},
      {"0.007\n", ItemStatus::kValue, "0.007", ""},
      {"00y\n", ItemStatus::kValue, "0y", ""},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    Item item = read_item(in);
    EXPECT_EQ(c.status, item.status) << c.input;
    EXPECT_EQ(c.word, item.word) << c.input;
    EXPECT_EQ(c.rest, rest_of(in)) << c.input;
  }
}

TEST(ReadItem, LongWordsAreReadInFull) {
  const std::pair<std::string, double> cases[] = {
      {std::string(5000, '0') + "30", 30.0},
      {"-" + std::string(5000, '0') + "30", -30.0},
      {std::string(10'000'000, '0') + "5", 5.0},  // far beyond the cap, and yet kept small
      {std::string(6000, '1') + "e-5999", 1.1111111111111111111111},
      {"2." + std::string(6000, '0') + "1", 2.0},
  };
  for (const auto& [word, value] : cases) {
    std::istringstream in(word + " 99\nnext\n");
    const Item item = read_item(in);
    ASSERT_EQ(ItemStatus::kValue, item.status);
    EXPECT_LE(item.word.size(), word.size());
    EXPECT_EQ(value, decimal_to_double(item.word).value()) << word.substr(0, 20);
    EXPECT_EQ("next\n", rest_of(in));
  }
}

TEST(ReadItem, WordBeyondTheCapIsCutAndNoNumber) {
  {
    std::istringstream in(std::string(kMaxWord, '7') + "\nnext\n");  // just fits
    EXPECT_EQ(std::string(kMaxWord, '7'), read_item(in).word);
  }
  // "1." and zeros past the cap, then a digit the cut would lose: read as
  // 1 it would be a wrong value, so it must be no number at all.
  std::istringstream in("1." + std::string(kMaxWord + 100, '0') + "1\nnext\n");
  const Item item = read_item(in);
  ASSERT_EQ(ItemStatus::kValue, item.status);
  ASSERT_EQ(kMaxWord + 1, item.word.size());
  EXPECT_EQ(kCutMarker, item.word.back());
  EXPECT_EQ('1', item.word[0]);
  EXPECT_FALSE(decimal_to_double(item.word));
  EXPECT_EQ("next", read_item(in).word);
}

TEST(CodeLine, FixedWidthOf25) {
  std::istringstream in("28Si(p,t)\n" + std::string(30, 'x') + "\n\n28Si(p,d)\r\n" + std::string(25, 'y') + "\r\nlast");
  EXPECT_EQ("28Si(p,t)" + std::string(16, ' '), read_code_line(in).value());
  EXPECT_EQ(std::string(25, 'x'), read_code_line(in).value());
  EXPECT_EQ(std::string(25, ' '), read_code_line(in).value());  // an empty line is 25 blanks
  EXPECT_EQ("28Si(p,d)" + std::string(16, ' '), read_code_line(in).value());
  EXPECT_EQ(std::string(25, 'y'), read_code_line(in).value());  // the CR beyond column 25 is cut anyway
  EXPECT_EQ("last" + std::string(21, ' '), read_code_line(in).value());
  EXPECT_FALSE(read_code_line(in));
}

}  // namespace
}  // namespace ferund
