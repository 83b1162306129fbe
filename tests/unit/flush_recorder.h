#pragma once
// A terminal for tests that remembers what it held when it was last
// flushed, to show that a prompt reached the screen before the input was
// read.
#include <sstream>
#include <string>

namespace ferund {

struct FlushRecorder : std::stringbuf {
  std::string flushed;
  int sync() override {
    flushed = str();
    return 0;
  }
};

}  // namespace ferund
