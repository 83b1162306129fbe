#pragma once
// The dialogue: the questions on `in`/`term`, the files through `disk`.
// Returns the exit status: 0 after "Done", 1 after a failure reported on
// `err`.
#include <functional>
#include <istream>
#include <ostream>

#include "base/failure.h"
#include "run/session.h"

namespace ferund {

// The questions and answers of one run, on a session that is set up.
// `before_done` runs after the plot file is complete, before the run's
// outputs are committed and "Done" is written.
void dialogue(std::istream& in, std::ostream& term, Session& session, const std::function<void()>& before_done = {});

// Reports a failure that ended the run on `err` (a failed read of `in` as
// such, not as the end of the input), and names the outputs that kept
// their earlier content; the outputs not committed are dropped.
void report_failure(std::istream& in, std::ostream& out, std::ostream& err, const RunFailure& failure,
                    Session& session);

// The reason given when memory runs out.
inline constexpr const char* kOutOfMemory = "out of memory; the run cannot go on";

}  // namespace ferund
