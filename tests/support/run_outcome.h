#pragma once
// What the run tests share: a file's bytes, a run of the dialogue or of the
// command line on an in-memory disk with what it wrote and its status, and
// the disk of the end-to-end cases' basic fixture.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/dialogue.h"
#include "frontend/program.h"
#include "run/session.h"
#include "support/memory_disk.h"

namespace ferund::testing_support {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Outcome {
  int status;
  std::string out, err;  // standard output (the terminal of a dialogue) and error
};

inline Outcome run_dialogue_with(MemoryDisk& disk, const std::string& answers) {
  std::istringstream in(answers);
  std::ostringstream out, err;
  const int status = run_program({}, in, out, err, disk);
  return {status, out.str(), err.str()};
}

inline Outcome run_with(MemoryDisk& disk, const std::vector<std::string>& args, const std::string& answers = "") {
  std::istringstream in(answers);
  std::ostringstream out, err;
  const int status = run_program(args, in, out, err, disk);
  return {status, out.str(), err.str()};
}

// The data files of the end-to-end fixture "basic" under `e2e_dir`.
inline MemoryDisk basic_disk(const std::filesystem::path& e2e_dir) {
  MemoryDisk disk;
  const std::filesystem::path data = e2e_dir / "data" / "basic";
  disk.files[kWalletFile] = slurp(data / kWalletFile);
  disk.files[kLevelFile] = slurp(data / kLevelFile);
  return disk;
}

}  // namespace ferund::testing_support
