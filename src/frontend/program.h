#pragma once
// The whole program: the command line decides between the dialogue and a
// scripted run. Returns the exit status: 0 done, 1 a run failure, 2 a
// usage error (which writes and replaces no file).
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "files/disk.h"

namespace ferund {

// `arguments` without the program name.
int run_program(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err,
                Disk& disk);

}  // namespace ferund
