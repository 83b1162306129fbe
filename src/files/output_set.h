#pragma once
// The outputs of one run, committed together. Each is opened when the run
// starts and written while it goes: a temporary file beside its place, or
// a stream written through (standard output for "-"). Only when every one
// is complete are the files put in place, all of them at once, so a run
// that fails or is stopped replaces none.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "files/disk.h"

namespace ferund {

class OutputSet {
 public:
  // "-" names `standard_output`.
  OutputSet(Disk& disk, std::ostream& standard_output);
  // What was not committed is dropped: the temporary files go.
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Names an output of the run before it is opened, so that a run that
  // stops before it gets there still counts it among the outputs it left
  // as they were.
  void expect(const std::string& name);
  // Opens an output (expected or not). Throws FileError when it cannot be
  // created.
  OutputFile& open(const std::string& name);
  // Finishes every output that is open and then puts them all in place.
  // Throws FileError; when a file could not be finished none was replaced.
  void commit();
  // Drops every output not committed.
  void abandon();
  // The outputs whose place still holds what it held before the run, in
  // the order they were named: files not committed, and those never opened
  // (a stream written through is not among them, its bytes are out).
  std::vector<std::string> unchanged() const;

 private:
  struct Output {
    std::string name;
    std::unique_ptr<OutputFile> file;  // null until opened, and once dropped
  };
  Output& named(const std::string& name);

  Disk& disk_;
  std::ostream& standard_output_;
  std::vector<Output> outputs_;
};

// "A was left unchanged", "A and B were left unchanged", "A, B and C were
// left unchanged"; nothing for no name. The names as they are: the caller
// makes them printable.
std::string unchanged_line(const std::vector<std::string>& names);

}  // namespace ferund
