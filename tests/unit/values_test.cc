#include "input/values.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/failure.h"
#include "base/units.h"
#include "flush_recorder.h"

namespace ferund {
namespace {

struct Asked {
  double value;
  std::string term, rest;
};

Asked ask(double (*question)(std::istream&, std::ostream&), const std::string& input) {
  std::istringstream in(input);
  std::ostringstream term;
  const double value = question(in, term);
  return {value, term.str(), std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

// The angle prompt's answer in radians, as the sweep takes it.
double ask_radians(std::istream& in, std::ostream& term) { return ask_typed_angle(in, term).radians; }

std::string repeated(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

TEST(AskBeamEnergy, AsksUntilPositive) {
  const Asked e = ask(ask_beam_energy, "0\n-5\nabc\n12abc\n+\n25\n");
  EXPECT_EQ(25.0, e.value);
  EXPECT_EQ(repeated(" Input beam energy:\n Invalid Energy\n", 5) + " Input beam energy:\n", e.term);
}

struct EnergyCase {
  std::string input;
  double energy;
  int refusals;  // "Invalid Energy" lines before the answer
};

TEST(AskBeamEnergy, EmptyItemKeepsTheEnergyHeld) {
  const EnergyCase cases[] = {
      {",\n", 10.0, 0},  // the start value
      {"/\n", 10.0, 0},
      {"abc\n,\n", 10.0, 1},         // a word that is no number leaves it too
      {"-5\n,\n7\n", 7.0, 2},        // a refused number is held: the comma cannot bring back 10
      {"1e-400\n2.5D1\n", 25.0, 1},  // zero after underflow is not positive
      {"35 15\n", 35.0, 0},          // a second number is not the next value
      {std::string(5000, '0') + "30\n", 30.0, 0},
  };
  for (const auto& c : cases) {
    const Asked e = ask(ask_beam_energy, c.input);
    EXPECT_EQ(c.energy, e.value) << c.input;
    EXPECT_EQ(repeated(" Input beam energy:\n Invalid Energy\n", c.refusals) + " Input beam energy:\n", e.term)
        << c.input;
  }
}

TEST(AskBeamEnergy, ReadsOneLineAndLeavesTheNext) {
  const Asked e = ask(ask_beam_energy, "35 15\n20\n");
  EXPECT_EQ(35.0, e.value);
  EXPECT_EQ("20\n", e.rest);
}

TEST(AskAngle, DegreesToRadiansPiFirst) {
  const std::pair<const char*, double> cases[] = {
      {"180\n", 3.141592653589793},           {"0\n", 0.0},
      {"15\n", 15 * 3.141592653589793 / 180}, {"-30\n", -30 * 3.141592653589793 / 180},
      {"1e1\n", 0.17453292519943295},
  };
  for (const auto& [input, radians] : cases) {
    const Asked a = ask(ask_radians, input);
    EXPECT_EQ(radians, a.value) << input;
    EXPECT_EQ(" Input angle:\n", a.term);
  }
  // Not the rounded start value: pi multiplied first, exactly as typed.
  EXPECT_NE(kStartAngle, degrees_to_radians(10));
  EXPECT_EQ(0.17453292519943295, degrees_to_radians(10));
}

TEST(AskAngle, UnreadableOrEmptyItemAsksAgain) {
  const Asked a = ask(ask_radians, "abc\n,\n/\n90\n");
  EXPECT_EQ(90 * kPi / 180, a.value);
  EXPECT_EQ(repeated(" Input angle:\n", 4), a.term);
}

TEST(AskValues, EndOfInputEndsTheRun) {
  for (const char* input : {"", "0\n", "-1\n,\n"}) EXPECT_THROW(ask(ask_beam_energy, input), RunFailure) << input;
  for (const char* input : {"", "x\n", ",\n"}) EXPECT_THROW(ask(ask_radians, input), RunFailure) << input;
}

TEST(AskValues, FlushTheTerminalBeforeEachRead) {
  FlushRecorder recorder;
  std::ostream term(&recorder);
  std::istringstream in("0\n");
  EXPECT_THROW(ask_beam_energy(in, term), RunFailure);
  EXPECT_EQ(" Input beam energy:\n Invalid Energy\n Input beam energy:\n", recorder.flushed);
  std::istringstream angle_in("x\n");
  EXPECT_THROW(ask_typed_angle(angle_in, term), RunFailure);
  EXPECT_EQ(recorder.str(), recorder.flushed);
}

}  // namespace
}  // namespace ferund
