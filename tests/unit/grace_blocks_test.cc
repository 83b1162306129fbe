/*
 * Checks the text blocks and data rows written for Grace plots, byte by byte, since column widths,
 * leading blanks and line order are all part of the expected output. Small helpers turn degrees
 * into radians and pick out a block's final line, so most cases compare just the quoted text. The
 * cases cover positions per set, numbers too wide for their field, rounding, and characters that
 * have to be replaced or escaped inside a quoted string.
 */
#include "render/grace_blocks.h"

#include <gtest/gtest.h>

#include <string>

namespace ferund {
namespace {

// The block function takes its angle in radians, so the tests can state degrees and compare them
// with the degrees in the title.
std::string label(std::string_view code, int set, double energy, double degrees) {
  return reaction_label_block(code, set, energy, degrees * 3.141592653589793 / 180);
}

// Drops the final character, taken to be the newline that ends the block, then keeps what follows
// the last newline left. Text without a closing newline would lose a real character.
std::string last_line(const std::string& text) {
  std::string body = text.substr(0, text.size() - 1);
  return body.substr(body.rfind('\n') + 1);
}

// Shared by the label and title blocks, which are placed in view coordinates; level labels use
// world coordinates and spell out their own head.
const char* const kBlockHead =
    " @with string\n"
    " @    string on\n"
    " @    string loctype view\n";

TEST(ReactionLabel, FirstSetWritesLabelThenTitle) {
  const std::string code = "28Si(p,t)" + std::string(16, ' ');
  EXPECT_EQ(std::string(kBlockHead) +
                " @    string 0.014705882353, 0.219362745098\n"
                " @    string color 1\n"
                " @    string rot 0\n"
                " @    string font 0\n"
                " @    string just 0\n"
                " @    string char size 0.730000\n"
                "   @    string def \"28Si(p,t)      \"\n" +
                kBlockHead +
                " @    string 0.234068627451, 0.882352941176\n"
                " @    string color 1\n"
                " @    string rot 0\n"
                " @    string font 0\n"
                " @    string just 0\n"
                " @    string char size 1.000000\n"
                "@    string def \"Energy Distribution at  10.0 Degrees with  10.0  MeV Incident Beam\"\n",
            label(code, 1, 10.0, 10.0));
}

// Ten newlines are three head lines plus seven for position, style and text; a title would add ten
// more.
TEST(ReactionLabel, OtherSetsHaveTheirPositionAndNoTitle) {
  const char* positions[] = {"0.425245098039", "0.594362745098", "0.769607843137"};
  for (int set = 2; set <= 4; ++set) {
    const std::string out = label("a(b,c)", set, 10, 10);
    EXPECT_NE(std::string::npos, out.find(std::string(" @    string 0.014705882353, ") + positions[set - 2] + "\n"));
    EXPECT_EQ(10, std::count(out.begin(), out.end(), '\n'));
  }
  // Set numbers outside 1 to 4 give an empty string, not a block at a default position.
  EXPECT_EQ("", label("a(b,c)", 0, 10, 10));
  EXPECT_EQ("", label("a(b,c)", 5, 10, 10));
}

TEST(ReactionLabel, CodeCutOrPaddedTo15) {
  EXPECT_EQ("   @    string def \"208Pb(3He,d)209\"", last_line(label("208Pb(3He,d)209Bi    xx", 2, 1, 1)));
  EXPECT_EQ("   @    string def \"p(a,b)         \"", last_line(label("p(a,b)" + std::string(19, ' '), 3, 1, 1)));
}

// Single-precision two pi is slightly above the true value, so dividing by it turns 12.55 degrees
// into about 12.5499997, printed as 12.5. Both numbers have five columns: 999.95 rounds to 1000.0,
// which needs six, and becomes asterisks.
TEST(ReactionLabel, TitleDegreesComeBackThroughSinglePrecisionTwoPi) {
  struct {
    double degrees, energy;
    const char* fields;
  } cases[] = {
      {12.55, 35, " 12.5 Degrees with  35.0"},  {20.05, 35, " 20.0 Degrees with  35.0"},
      {15, 999.94, " 15.0 Degrees with 999.9"}, {15, 999.95, " 15.0 Degrees with *****"},  // rounds to 1000.0
      {0.5, 0.25, "  0.5 Degrees with   0.2"},                                             // 0.25 is a tie: to even
      {-30, 5, "-30.0 Degrees with   5.0"},
  };
  for (const auto& c : cases) {
    const std::string line = last_line(label("x", 1, c.energy, c.degrees));
    EXPECT_EQ(std::string("@    string def \"Energy Distribution at ") + c.fields + "  MeV Incident Beam\"", line)
        << c.degrees << " " << c.energy;
  }
}

TEST(LevelLabel, BlockForOnePoint) {
  EXPECT_EQ(
      " @with string\n"
      " @    string on\n"
      " @    string loctype world\n"
      "@    string    12.5000,0\n"
      " @    string color 1\n"
      " @    string rot 90\n"
      " @    string font 0\n"
      " @    string just 0\n"
      " @    string char size 0.600000\n"
      "   @    string def \" 1.78\"\n",
      level_label_block(12.5, 0, 1.7790000438690186));
}

// The x anchor grows past its ten columns, as 123456.0000 does, because Grace has to parse it. The
// energy is only shown, so 100.00 in five columns turns into asterisks.
TEST(LevelLabel, AnchorKeepsWideNumbersParseableTextKeepsAsterisks) {
  struct {
    double x;
    int band;
    double energy;
    const char* anchor;
    const char* text;
  } cases[] = {
      {12.5, 10, 0.0, "@    string    12.5000,10", "   @    string def \" 0.00\""},
      {0.5, 3, 0.125, "@    string     0.5000,3", "   @    string def \" 0.12\""},
      {123456.0, 0, 100.0, "@    string 123456.0000,0", "   @    string def \"*****\""},
      {-1.25, 1, -9.994, "@    string    -1.2500,1", "   @    string def \"-9.99\""},
  };
  for (const auto& c : cases) {
    const std::string out = level_label_block(c.x, c.band, c.energy);
    EXPECT_NE(std::string::npos, out.find(std::string("\n") + c.anchor + "\n")) << out;
    EXPECT_EQ(c.text, last_line(out));
  }
}

// 99999.99996 rounds up to an eleven-character number and widens the row; a tiny negative x keeps
// its sign as -0.0000.
TEST(DataRow, FieldsAndWideNumbers) {
  EXPECT_EQ("   12.5000, 0, 1, 0", data_row(12.5, 0));
  EXPECT_EQ("    0.5000, 3, 1, 0", data_row(0.5, 3));
  EXPECT_EQ("   12.5000, 10, 1, 0", data_row(12.5, 10));
  EXPECT_EQ("100000.0000, 0, 1, 0", data_row(99999.99996, 0));
  EXPECT_EQ("   -0.0000, 0, 1, 0", data_row(-0.00001, 0));
}

TEST(ReactionLabel, BytesGraceCannotHoldShowAsQuestionMarks) {
  struct {
    char in, out;
  } cases[] = {{'\0', '?'}, {'\xff', '?'},    {'\x1b', '?'}, {'\x7f', '?'}, {'\x85', '?'},
               {'"', '\''}, {'\xe9', '\xe9'}, {'\\', '\\'},  {'a', 'a'},    {' ', ' '}};
  for (const auto& c : cases) EXPECT_EQ(c.out, label_character(c.in)) << int(static_cast<unsigned char>(c.in));
  // Appending the bytes one at a time keeps the NUL, which would end a C string literal early.
  std::string code = std::string("28Si(p,t) ") + '\0' + '\xff' + "x";
  code.resize(25, ' ');
  EXPECT_NE(std::string::npos, reaction_label_block(code, 2, 35, 0.26).find("\"28Si(p,t) ??x  \"\n"));
}

// Grace's reader takes a backslash before a double quote for a quote inside
// the string, so a label that ended in a backslash ran on to the next line
// ("Nonterminating string"); every other backslash began a control sequence
// that changed or ate what followed.
TEST(GraceString, BackslashesShowAsThemselvesAndNeverEscapeTheClosingQuote) {
  // Each backslash is doubled, and text ending in one also gets \N, so that no backslash stands
  // right before the closing quote.
  struct {
    std::string in, out;
  } cases[] = {
      {"28Si(p,t)", "28Si(p,t)"}, {"a\\b", "a\\\\b"},
      {"ab\\", "ab\\\\\\N"},      {"\\\\", "\\\\\\\\\\N"},
      {"say \"gs\"", "say 'gs'"}, {std::string("x\0\xff\x01y", 5), "x???y"},
      {"\xe9t\xe9", "\xe9t\xe9"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, grace_string_text(c.in)) << c.in;
}

// The cut to 15 characters counts the raw code, before backslashes are doubled. Here the backslash
// is the fifteenth and last, so \N follows it.
TEST(ReactionLabel, BackslashAsFifteenthCharacterLeavesTheStringClosed) {
  std::string code = "28Si(p,t) note\\";
  code.resize(25, ' ');
  EXPECT_EQ("   @    string def \"28Si(p,t) note\\\\\\N\"", last_line(label(code, 2, 35, 15)));
  // Before the fifteenth, the label keeps its blanks.
  code = "28Si(p,t)\\";
  // Ten raw characters are padded with five blanks; the text then ends in a blank and needs no \N.
  code.resize(25, ' ');
  EXPECT_EQ("   @    string def \"28Si(p,t)\\\\     \"", last_line(label(code, 3, 35, 15)));
}

}  // namespace
}  // namespace ferund
