// failure_of(f): the message of the RunFailure that f throws, for tests that
// check what a loader reports about a bad file.
#pragma once

#include <string>

#include "base/failure.h"

namespace ferund {

// The message of the RunFailure thrown by f, or "" when none is thrown.
template <typename F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const RunFailure& e) {
    return e.what();
  }
  return "";
}

}  // namespace ferund
