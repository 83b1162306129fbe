/*
 * Exercises the handling of reaction codes such as 28Si(p,t) at three levels. tokenize cuts the
 * text into four tokens, check_code turns these into nuclides or a refusal, and read_reaction
 * prompts for a code and asks again after a rejection. Tables drive the first two levels, while
 * the dialogue tests feed a string as input and compare the whole terminal and plot text. Expected
 * residuals follow from conservation: A and Z of target plus projectile minus ejectile.
 */
#include "input/reaction.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "base/failure.h"
#include "flush_recorder.h"

namespace ferund {
namespace {

// resize also cuts a string longer than kCodeWidth, so the result has exactly that width either
// way.
std::string padded(std::string s) {
  s.resize(kCodeWidth, ' ');
  return s;
}

// Takes the characters by their stored length, since the field is blank-filled and the blanks
// after a token are not part of it. The index k runs from 0 to 3: target, projectile, ejectile,
// residual.
std::string token(const Tokens& t, int k) {
  return std::string(t.field[static_cast<std::size_t>(k)].data(),
                     static_cast<std::size_t>(t.length[static_cast<std::size_t>(k)]));
}

// For a refused code the four strings are placeholders; the loop skips them.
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
      {"28Si(p,t) 26Si", true, "28Si", "p", "t", ""},  // the blank ends the scan
      {"28Si (p,t)", true, "28Si ", "p", "t", ""},
      {" 28Si(p,t)", true, " 28Si", "p", "t", ""},
      {"208Pb(3He,d)", true, "208Pb", "3He", "d", ""},
      {"(p,t)", true, "", "p", "t", ""},
      {"12C(p(,t,)a", true, "12C", "p(", "t,", "a"},  // other delimiters belong to the token
      {"2080Pb(p,t)", false, "", "", "", ""},         // six characters in the target
      {"", false, "", "", "", ""},                    // 25 blanks overflow the target
      {"28Si(p,t", false, "", "", "", ""},            // no ")": the ejectile grows past five
      {"28Si(p,t)26Si27Si", false, "", "", "", ""},
      {"28Si(proton,t)", false, "", "", "", ""},
  };
  for (const auto& c : cases) {
    // The code as the 25-column read gives it, and as typed: the same cut.
    for (const std::string& code : {padded(c.code), std::string(c.code)}) {
      const std::optional<Tokens> t = tokenize(code);
      // ASSERT rather than EXPECT, because a code wrongly refused or accepted makes the token
      // comparisons below meaningless.
      ASSERT_EQ(c.accepted, t.has_value()) << "'" << code << "'";
      if (!t) continue;
      EXPECT_EQ(c.target, token(*t, 0)) << c.code;
      EXPECT_EQ(c.projectile, token(*t, 1)) << c.code;
      EXPECT_EQ(c.ejectile, token(*t, 2)) << c.code;
      EXPECT_EQ(c.residual, token(*t, 3)) << c.code;
      // What follows a token must be blank up to five characters: for "p" the next four are
      // compared, for the full "28Si " none. The subtraction is unsigned, so it relies on no token
      // being longer than five.
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(
            std::string(5 - token(*t, k).size(), ' '),
            std::string(t->field[static_cast<std::size_t>(k)].data() + token(*t, k).size(), 5 - token(*t, k).size()))
            << c.code << " token " << k << " not blank-filled";
    }
  }
}

TEST(Tokenize, LooksAtTheFirst25CharactersOnly) {
  // The residual's blank stands in column 26: beyond the code.
  EXPECT_FALSE(tokenize("2Si(p,t)" + std::string(12, 'x') + "12345 "));
  // Nine characters and sixteen blanks fill columns 1 to 25, so the junk starts in column 26.
  EXPECT_TRUE(tokenize("28Si(p,t)" + std::string(16, ' ') + "overlong junk"));
}

// Both arrays use the order of the nuclides in the code. For 12C(g,e) the photon counts as A = 0,
// Z = 0 and the electron as A = -1, Z = -1, so the residual has A = 12 + 0 + 1 = 13 and Z = 6 + 0
// + 1 = 7.
struct CheckCase {
  const char* code;
  int a[4], z[4];  // target, projectile, ejectile, residual
};

TEST(CheckCode, AcceptedCodes) {
  const CheckCase cases[] = {
      {"28Si(p,t)", {28, 1, 3, 26}, {14, 1, 1, 14}},  // the residual by conservation
      {"28si(P,T)", {28, 1, 3, 26}, {14, 1, 1, 14}},
      {"28Si(p,t)26Si", {28, 1, 3, 26}, {14, 1, 1, 14}},  // typed and conserving
      {"28Si(p,t)26si", {28, 1, 3, 26}, {14, 1, 1, 14}},
      {"3He(d,p)4He", {3, 2, 1, 4}, {2, 1, 1, 2}},
      {"208Pb(3He,d)209Bi", {208, 3, 2, 209}, {82, 2, 1, 83}},
      {"12C(g,e)", {12, 0, -1, 13}, {6, 0, -1, 7}},
      {"28Si(p,t) 99Zz", {28, 1, 3, 26}, {14, 1, 1, 14}},  // after the blank: not looked at
  };
  for (const auto& c : cases) {
    const CodeCheck check = check_code(c.code);
    // Stops the test here on a refusal, since the reaction is dereferenced below.
    ASSERT_TRUE(check.reaction) << c.code << ": " << check.reason;
    EXPECT_TRUE(check.message.empty()) << c.code;
    const Reaction& r = *check.reaction;
    EXPECT_EQ(padded(c.code), r.code);  // the case is kept for the label
    // Pointers in the same order as the columns of a and z, so one index serves both.
    const Nuclide* got[4] = {&r.target, &r.projectile, &r.ejectile, &r.residual};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(c.a[k], got[k]->a) << c.code << " nuclide " << k;
      EXPECT_EQ(c.z[k], got[k]->z) << c.code << " nuclide " << k;
    }
  }
}

// message holds the exact lines for the dialogue, with an empty string for a blank line. reason
// need only match the start of the reported text.
struct RefusalCase {
  const char* code;
  std::vector<std::string> message;
  const char* reason;
};

// The name of a reaction whatever its case and whether the residual was
// typed: nuclei outside the parentheses, particles inside.
TEST(ReactionName, AsACodeWritesIt) {
  // Each pair is the typed code and the expected name. For 1h(16o,a) the residual has A = 1 + 16 -
  // 4 = 13 and Z = 1 + 8 - 2 = 7, hence 13N.
  const std::pair<const char*, const char*> cases[] = {
      {"28si(p,t)", "28Si(p,t)26Si"},     {"28Si(p,t)26si", "28Si(p,t)26Si"},
      {"1h(16o,a)", "1H(16O,a)13N"},      {"4He(p,a)", "4He(p,a)1H"},
      {"2H(d,n)", "2H(d,n)3He"},          {"12C(g,n)", "12C(g,n)11C"},
      {"12C(p,g)", "12C(p,g)13N"},        {"1H(12C,p)", "1H(12C,p)12C"},
      {"26Mg(3He,t)", "26Mg(3He,t)26Al"}, {"208Pb(16O,15N)", "208Pb(16O,15N)209Bi"},
  };
  for (const auto& [code, name] : cases) {
    const CodeCheck check = check_code(code);
    ASSERT_TRUE(check.reaction) << code;
    EXPECT_EQ(name, reaction_name(*check.reaction)) << code;
  }
}

TEST(CheckCode, RefusedCodes) {
  // With a mass number in front, letters are read as an element whatever their case: 1n is
  // nitrogen with A = 1, so Z = 7 exceeds A. A bare n is the neutron, which is why 1H(e,p)n gets
  // as far as the conservation check, where A = 1 - 1 - 1 = -1 is expected. A malformed code
  // brings no message lines.
  const RefusalCase cases[] = {
      {"2080Pb(p,t)", {}, "malformed reaction code"},
      // The first token that does not resolve is the one reported.
      {"28Sx(q,t)", {"", " Element 28Sx  not found.", ""}, "element 28Sx not found"},
      {"28Si(q,t)", {"", " Element q     not found.", ""}, "element q not found"},
      {"28Si(p,1n)",
       {"", " Z =   7 is greater than  A =   1", " in element 1n   ."},
       "Z = 7 is greater than A = 1 in 1n"},
      {"28Si(p,t)1n",
       {"", " Z =   7 is greater than  A =   1", " in element 1n   ."},
       "Z = 7 is greater than A = 1 in 1n"},
      {"(p,t)", {"", " Element       not found.", ""}, "element missing"},
      // A typed residual must be the one conservation gives.
      {"28si(p,t)26al",
       {"", " Residual 26al  does not conserve A and Z; expected A = 26, Z = 14.", ""},
       "residual 26al does not conserve A and Z (expected A = 26, Z = 14)"},
      {"28Si(p,t)27Si",
       {"", " Residual 27Si  does not conserve A and Z; expected A = 26, Z = 14.", ""},
       "residual 27Si does not conserve A and Z (expected A = 26, Z = 14)"},
      {"208Pb(3He,d)209Pb",
       {"", " Residual 209Pb does not conserve A and Z; expected A = 209, Z = 83.", ""},
       "residual 209Pb does not conserve A and Z (expected A = 209, Z = 83)"},
      {"1H(e,p)n",
       {"", " Residual n     does not conserve A and Z; expected A = -1, Z = -1.", ""},
       "residual n does not conserve A and Z (expected A = -1, Z = -1)"},
  };
  for (const auto& c : cases) {
    const CodeCheck check = check_code(c.code);
    EXPECT_FALSE(check.reaction) << c.code;
    EXPECT_EQ(c.message, check.message) << c.code;
    // find gives 0 just when the reported reason begins with the expected text; anything may
    // follow.
    EXPECT_EQ(0u, check.reason.find(c.reason)) << c.code << ": " << check.reason;
  }
}

// The plot file's comment writer as the Session hands it over.
struct Dialogue {
  std::string term, plot;
  Reaction reaction;
};

// Runs one whole dialogue on the given input. An exception from read_reaction passes through to
// the caller, which the end-of-input test needs.
Dialogue dialogue(const std::string& input) {
  Dialogue d;
  std::istringstream in(input);
  std::ostringstream term;
  // An empty line becomes a bare newline without "#"; any other line gets "#" in front and a
  // newline after it.
  const CommentSink sink = [&d](std::string_view line) {
    d.plot += line.empty() ? std::string("\n") : "#" + std::string(line) + "\n";
  };
  d.reaction = read_reaction(in, term, sink);
  d.term = term.str();
  return d;
}

constexpr const char* kPrompt = " Input reaction in the form - 28Si(p,t):\n";

TEST(ReadReaction, AcceptedAtOnceWritesOnlyThePrompt) {
  const Dialogue d = dialogue("28Si(p,t)\nnot read\n");
  EXPECT_EQ(kPrompt, d.term);
  // The first prompt goes to the terminal alone, not to the sink.
  EXPECT_EQ("", d.plot);
  EXPECT_EQ(padded("28Si(p,t)"), d.reaction.code);
  EXPECT_EQ(26, d.reaction.residual.a);
}

TEST(ReadReaction, RetypeAfterATokenizerRejection) {
  const Dialogue d = dialogue("2080Pb(p,t)\n28si(P,T)\n");
  // The retype prompt leaves the terminal cursor on its line, so there is no newline here; in the
  // plot text the sink adds one.
  EXPECT_EQ(std::string(kPrompt) + " ERROR--Retype reaction code: ", d.term);
  EXPECT_EQ("# ERROR--Retype reaction code: \n", d.plot);
  EXPECT_EQ(padded("28si(P,T)"), d.reaction.code);
}

TEST(ReadReaction, MessageLinesGoToTheTerminalFirstThenToThePlotFile) {
  // Three attempts: a token that does not resolve, a residual that breaks conservation, then an
  // accepted code.
  const Dialogue d = dialogue("28Si(p,1n)\n28si(p,t)26al\n28Si(p,d)\n");
  EXPECT_EQ(std::string(kPrompt) +
                "\n Z =   7 is greater than  A =   1\n in element 1n   .\n"
                " ERROR--Retype reaction code: "
                "\n Residual 26al  does not conserve A and Z; expected A = 26, Z = 14.\n\n"
                " ERROR--Retype reaction code: ",
            d.term);
  EXPECT_EQ(
      "\n# Z =   7 is greater than  A =   1\n# in element 1n   .\n"
      "# ERROR--Retype reaction code: \n"
      "\n# Residual 26al  does not conserve A and Z; expected A = 26, Z = 14.\n\n"
      "# ERROR--Retype reaction code: \n",
      d.plot);
  // From the third code: 28 + 1 - 2 = 27.
  EXPECT_EQ(27, d.reaction.residual.a);
}

// Without a flush a user could be left waiting at a prompt still sitting in the buffer. The input
// runs out at the second read, so by then both prompts must have been flushed.
TEST(ReadReaction, FlushesTheTerminalBeforeEachRead) {
  FlushRecorder recorder;
  std::ostream term(&recorder);
  std::istringstream in("bad\n");
  EXPECT_THROW(read_reaction(in, term, [](std::string_view) {}), RunFailure);
  EXPECT_EQ(std::string(kPrompt) + " ERROR--Retype reaction code: ", recorder.flushed);
}

// Input can run out at the first read or after a rejection; both must throw instead of prompting
// forever.
TEST(ReadReaction, EndOfInputEndsTheRun) {
  EXPECT_THROW(dialogue(""), RunFailure);
  EXPECT_THROW(dialogue("bad\n"), RunFailure);
}

}  // namespace
}  // namespace ferund
