#include "input/freeform.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ferund {
namespace {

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
      {",\nnext\n", ItemStatus::kEmpty, "", "next\n"},    // a lone comma: nothing read
      {"  , y\n", ItemStatus::kEmpty, "", ""},
      {"/\n", ItemStatus::kEmpty, "", ""},
      {"y\r\nn\r\n", ItemStatus::kValue, "y", "n\r\n"},    // CR LF line ends
      {"", ItemStatus::kEnd, "", ""},
      {"   \n\n", ItemStatus::kEnd, "", ""},
      {"n", ItemStatus::kValue, "n", ""},                  // no final newline
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    Item item = read_item(in);
    EXPECT_EQ(c.status, item.status) << c.input;
    EXPECT_EQ(c.word, item.word) << c.input;
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(c.rest, rest) << c.input;
  }
}

TEST(ReadItem, RunawayWordIsBoundedAndNoNumber) {
  std::istringstream in(std::string(100000, '7') + "\nnext\n");
  Item item = read_item(in);
  ASSERT_EQ(ItemStatus::kValue, item.status);
  EXPECT_LT(item.word.size(), 5000u);
  EXPECT_FALSE(parse_number(item.word));
  EXPECT_EQ("next", read_item(in).word);
}

TEST(ParseNumber, AcceptsTheWrittenForms) {
  const std::pair<const char*, double> cases[] = {
      {"25", 25.0},      {"-5", -5.0},     {"+3", 3.0},       {"35.", 35.0},     {".5", 0.5},
      {"1.5e1", 15.0},   {"1.5E+1", 15.0}, {"15d0", 15.0},    {"1.5D1", 15.0},   {"150e-1", 15.0},
      {"0", 0.0},        {"-0.25", -0.25}, {"12.55", 12.55},
      {"1e-400", 0.0},   {"-0.001e-330", -0.0},  // too small for a double: zero
  };
  for (const auto& [text, value] : cases) {
    auto got = parse_number(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(value, *got) << text;
  }
}

TEST(ParseNumber, RejectsWhatIsNotANumber) {
  for (const char* text : {"", "abc", "12abc", "+", "-", ".", "-.", "inf", "nan", "infinity", "0x1A", "1e",
                           "1e+", "1.2.3", "e5", "1e400", "--1", "1,5", "1 5", "y"})
    EXPECT_FALSE(parse_number(text)) << text;
}

TEST(CodeLine, FixedWidthOf25) {
  std::istringstream in("28Si(p,t)\n" + std::string(30, 'x') + "\n\n28Si(p,d)\r\nlast");
  EXPECT_EQ("28Si(p,t)" + std::string(16, ' '), read_code_line(in).value());
  EXPECT_EQ(std::string(25, 'x'), read_code_line(in).value());
  EXPECT_EQ(std::string(25, ' '), read_code_line(in).value());  // an empty line is 25 blanks
  EXPECT_EQ("28Si(p,d)" + std::string(16, ' '), read_code_line(in).value());
  EXPECT_EQ("last" + std::string(21, ' '), read_code_line(in).value());
  EXPECT_FALSE(read_code_line(in));
}

}  // namespace
}  // namespace ferund
