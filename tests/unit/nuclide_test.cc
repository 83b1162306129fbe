#include "input/nuclide.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace ferund {
namespace {

TokenField field(std::string_view text) {
  TokenField f;
  f.fill(' ');
  for (std::size_t i = 0; i < text.size() && i < f.size(); ++i) f[i] = text[i];
  return f;
}

constexpr LookupStatus kFound = LookupStatus::kFound;
constexpr LookupStatus kNotFound = LookupStatus::kNotFound;
constexpr LookupStatus kZAboveA = LookupStatus::kZAboveA;

struct LookupCase {
  const char* token;  // its length is the token length
  LookupStatus status;
  int a, z;
};

TEST(LookupNuclide, Table) {
  const LookupCase cases[] = {
      {"28si", kFound, 28, 14},
      {"28SI", kFound, 28, 14},
      {"28Si", kFound, 28, 14},
      {"p", kFound, 1, 1},
      {"P", kFound, 1, 1},
      {"n", kFound, 1, 0},
      {"d", kFound, 2, 1},
      {"t", kFound, 3, 1},
      {"a", kFound, 4, 2},
      {"g", kFound, 0, 0},
      {"e", kFound, -1, -1},
      {"31P", kFound, 31, 15},
      {"4He", kFound, 4, 2},
      {"2H", kFound, 2, 1},
      {"12C", kFound, 12, 6},
      {"12C ", kNotFound, 0, 0},  // a one-letter symbol and a blank is looked up as two letters
      {"28Si ", kFound, 28, 14},
      {"28Six", kFound, 28, 14},  // characters after the two of the symbol are ignored
      {"1234H", kFound, 123, 1},  // at most three digits form A
      {"58Ce", kFound, 58, 58},
      {"72Hf", kFound, 72, 72},
      {"187Re", kFound, 187, 75},
      {"258Lw", kFound, 258, 103},
      {"262Lr", kNotFound, 0, 0},  // element 103 is LW
      {"208Pb", kFound, 208, 82},
      {"3He", kFound, 3, 2},
      {"14N", kFound, 14, 7},
      {"16o", kFound, 16, 8},
      {"1n", kZAboveA, 1, 7},  // nitrogen with A 1: Z above A
      {"28Sx", kNotFound, 0, 0},
      {"Si", kNotFound, 0, 0},
      {"He", kNotFound, 0, 0},
      {"c", kNotFound, 0, 0},
      {"28", kNotFound, 0, 0},
      {"", kNotFound, 0, 0},
      {" 28Si", kNotFound, 0, 0},
      {"x", kNotFound, 0, 0},
      {"p ", kFound, 1, 1},  // the particle entries are a letter and a blank
      {"pb", kNotFound, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string_view token = c.token;
    const NuclideLookup got = lookup_nuclide(field(token), static_cast<int>(token.size()));
    EXPECT_EQ(c.status, got.status) << "'" << c.token << "'";
    if (c.status != kNotFound) {
      EXPECT_EQ(c.a, got.nuclide.a) << c.token;
      EXPECT_EQ(c.z, got.nuclide.z) << c.token;
    }
  }
}

// A name written as a nucleus reads back, through the lookup, as the same
// nuclide, for every element and a spread of mass numbers.
TEST(NuclideName, ANucleusReadsBackAsItself) {
  for (std::int32_t z = 1; z <= 103; ++z)
    for (const std::int32_t a : {z, z + 1, 2 * z + 7, 299})
      for (const NameStyle style : {NameStyle::kNucleus, NameStyle::kParticle}) {
        const std::string name = nuclide_name({a, z}, style);
        if (style == NameStyle::kParticle && name.size() == 1) continue;  // a light particle, below
        const NuclideLookup back = lookup_nuclide(field(name), static_cast<int>(name.size()));
        ASSERT_NE(kNotFound, back.status) << name;
        EXPECT_EQ(a, back.nuclide.a) << name;
        EXPECT_EQ(z, back.nuclide.z) << name;
        // Mixed case: the symbol's first letter upper, a second lower.
        const std::size_t digits = name.find_first_not_of("0123456789");
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[digits]))) << name;
        if (digits + 2 == name.size()) {
          EXPECT_TRUE(std::islower(static_cast<unsigned char>(name.back()))) << name;
        }
      }
}

TEST(NuclideName, LightParticlesAndNeutralOnes) {
  struct Case {
    std::int32_t a, z;
    const char* nucleus;
    const char* particle;
  } cases[] = {
      {1, 1, "1H", "p"},
      {2, 1, "2H", "d"},
      {3, 1, "3H", "t"},
      {4, 2, "4He", "a"},
      {3, 2, "3He", "3He"},
      {1, 0, "n", "n"},
      {0, 0, "g", "g"},
      {-1, -1, "e", "e"},
      {2, 0, "2n", "2n"},
      {26, 14, "26Si", "26Si"},
      {258, 103, "258Lw", "258Lw"},
      {300, 120, "300[Z=120]", "300[Z=120]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.nucleus, nuclide_name({c.a, c.z}, NameStyle::kNucleus));
    EXPECT_EQ(c.particle, nuclide_name({c.a, c.z}, NameStyle::kParticle));
  }
}

TEST(UpperCaseSymbol, OnlyTheFirstNLetters) {
  EXPECT_EQ((std::array<char, 2>{'S', 'I'}), upper_case_symbol({'s', 'i'}, 2));
  EXPECT_EQ((std::array<char, 2>{'S', 'i'}), upper_case_symbol({'s', 'i'}, 1));
  EXPECT_EQ((std::array<char, 2>{'3', ' '}), upper_case_symbol({'3', ' '}, 2));
}

struct MessageCase {
  const char* token;
  std::vector<std::string> message;  // the five-character field, blanks and all
  const char* reason;                // the token as typed
};

TEST(LookupMessage, LinesAndReasonOfAFailedLookup) {
  const MessageCase cases[] = {
      {"28Sx", {"", " Element 28Sx  not found.", ""}, "element 28Sx not found"},
      {"12C ", {"", " Element 12C   not found.", ""}, "element 12C not found"},
      {"1n", {"", " Z =   7 is greater than  A =   1", " in element 1n   ."}, "Z = 7 is greater than A = 1 in 1n"},
      {"9Lw", {"", " Z = 103 is greater than  A =   9", " in element 9Lw  ."}, "Z = 103 is greater than A = 9 in 9Lw"},
  };
  for (const auto& c : cases) {
    const std::string_view token = c.token;
    const int length = static_cast<int>(token.size());
    const NuclideLookup lookup = lookup_nuclide(field(token), length);
    EXPECT_EQ(c.message, lookup_message(lookup, field(token))) << c.token;
    EXPECT_EQ(c.reason, lookup_reason(lookup, field(token), length)) << c.token;
  }
}

TEST(LookupMessage, NoneForAResolvedToken) {
  for (std::string_view token : {"2He", "3h", "208Pb", "g"}) {  // Z equal to A resolves too
    const int length = static_cast<int>(token.size());
    const NuclideLookup lookup = lookup_nuclide(field(token), length);
    ASSERT_EQ(kFound, lookup.status) << token;
    EXPECT_TRUE(lookup_message(lookup, field(token)).empty()) << token;
    EXPECT_EQ("", lookup_reason(lookup, field(token), length)) << token;
  }
}

// The ejectile's name on a page: one name per nuclide however it was
// typed, and a name that looks itself up again as the same nuclide.
TEST(NuclideName, OneNamePerNuclideThatReadsBackAsIt) {
  struct {
    std::string_view token;
    const char* name;
  } cases[] = {
      {"t", "t"},     {"3h", "t"},    {"3H", "t"},      {"P", "p"},         {"1h", "p"},    {"4He", "a"},
      {"a", "a"},     {"n", "n"},     {"g", "g"},       {"e", "e"},         {"2H", "d"},    {"3he", "3He"},
      {"3HE", "3He"}, {"12c", "12C"}, {"28Si", "28Si"}, {"262lw", "262Lw"}, {"6Li", "6Li"}, {"208PB", "208Pb"},
  };
  for (const auto& c : cases) {
    const NuclideLookup typed = lookup_nuclide(field(c.token), static_cast<int>(c.token.size()));
    ASSERT_EQ(kFound, typed.status) << c.token;
    const std::string name = nuclide_name(typed.nuclide, NameStyle::kParticle);
    EXPECT_EQ(c.name, name) << c.token;
    const NuclideLookup again = lookup_nuclide(field(name), static_cast<int>(name.size()));
    EXPECT_EQ(typed.nuclide.a, again.nuclide.a) << name;
    EXPECT_EQ(typed.nuclide.z, again.nuclide.z) << name;
  }
  EXPECT_EQ("300[Z=120]", nuclide_name({300, 120}, NameStyle::kParticle));
}

}  // namespace
}  // namespace ferund
