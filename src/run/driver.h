#pragma once
// One run of the program: the dialogue on `in`/`term`, the data files and
// the plot file "ferund.agr" in `dir`. Returns the exit status: 0 after
// "Done", 1 after a failure reported on `err`.
#include <filesystem>
#include <istream>
#include <ostream>

namespace ferund {

int run(std::istream& in, std::ostream& term, std::ostream& err, const std::filesystem::path& dir);

}  // namespace ferund
