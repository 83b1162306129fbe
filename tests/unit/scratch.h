#pragma once
// Helpers shared by the loader tests: a scratch working directory and the
// message of a failure that ends the run.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "run/failure.h"

namespace ferund {

// A temporary working directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ferund-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << bytes;
  }

 private:
  std::filesystem::path path_;
};

// The message of the run_failure thrown by f, or "" when none is thrown.
template <typename F>
std::string failure_of(F&& f) {
  try {
    f();
  } catch (const run_failure& e) {
    return e.what();
  }
  return "";
}

}  // namespace ferund
