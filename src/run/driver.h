#pragma once
// The dialogue: the questions on `in`/`term`, the files through `disk`.
// Returns the exit status: 0 after "Done", 1 after a failure reported on
// `err`.
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "files/disk.h"
#include "run/session.h"

namespace ferund {

// The questions and answers of one run, on a session that is set up.
// `before_done` runs after the plot file is complete, before "Done".
void dialogue(std::istream& in, std::ostream& term, Session& session, const std::function<void()>& before_done = {});

// Reports a failure that ended the run on `err` (a failed read of `in` as
// such, not as the end of the input), and whether the plot file kept its
// earlier content; the unfinished plot file is dropped.
void report_failure(std::istream& in, std::ostream& out, std::ostream& err, const RunFailure& failure,
                    Session& session);

// Text from files and input as a message can show it: bytes that are not
// printable ASCII as \xNN.
std::string printable(std::string_view text);

int run_dialogue(std::istream& in, std::ostream& term, std::ostream& err, Disk& disk, const FileNames& names = {});

}  // namespace ferund
