#pragma once
// A failure that ends the run: the end of the terminal input at a read that
// has no recovery, or a data or plot file that cannot be read or written
// (a FileError, one kind of it). Only the code that runs a Session catches
// it (run_program): the reason goes to standard error, the
// unfinished plot file is dropped, and the exit status is 1. Everything
// else a routine has to say is a returned value.
#include <stdexcept>
#include <string>

namespace ferund {

struct RunFailure : std::runtime_error {
  explicit RunFailure(const std::string& why) : std::runtime_error(why), reason(why) {}
  // The whole reason, NUL bytes of quoted input included (what() would stop
  // at the first).
  std::string reason;
};

}  // namespace ferund
