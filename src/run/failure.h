#pragma once
// A failure that ends the run: the end of the terminal input at a read that
// has no recovery, or a data or plot file that cannot be read or written.
// The driver reports it on standard error and exits with a non-zero status;
// whatever the plot file already holds stays in it.
#include <stdexcept>
#include <string>

namespace ferund {

struct run_failure : std::runtime_error {
  explicit run_failure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace ferund
