#pragma once
// The bytes of a stopping-table file for the tests, read whole and bounded;
// the program reads its tables through the disk instead.
#include <string>

namespace ferund {

// At most kStoppingFileLimit bytes. Throws RunFailure naming the path when
// the file cannot be read or is longer.
std::string read_stopping_file(const std::string& path);

}  // namespace ferund
