#pragma once
// The one failure of the files layer: what happened to which file, with
// errno, worded for the user. It is a RunFailure, so a file that cannot be
// read or written ends the run unless the caller words it otherwise.
#include <string>

#include "base/failure.h"

namespace ferund {

// kMissing: no file of that name (a link to nothing counts as missing);
// kNotRegular: a FIFO, a device or a socket, which is never read (a read
// could block for ever or never end) and never replaced; kDanglingLink: a
// symbolic link to nothing stands where a new file was to be created;
// kNoReader: a FIFO to be written that nobody reads (opening it would wait
// for a reader for ever); kFailed: errno says why.
enum class FileFault { kMissing, kNotRegular, kDanglingLink, kNoReader, kFailed };

class FileError : public RunFailure {
 public:
  // `action` is what could not be done ("open", "read", "create", "write",
  // "replace"); the message is "cannot <action> <file>: <reason>", or
  // "<file>: not a regular file".
  FileError(FileFault fault, std::string action, std::string file, int error);

  FileFault fault() const { return fault_; }
  const std::string& action() const { return action_; }
  const std::string& file() const { return file_; }
  // errno, 0 when the reason is unknown.
  int error() const { return error_; }

 private:
  FileFault fault_;
  std::string action_, file_;
  int error_;
};

}  // namespace ferund
