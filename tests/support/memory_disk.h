#pragma once
// Files held in memory, for tests: a file is there when `files` has it; an
// output file's bytes land in `files` when the run commits it. A name is
// its own place (no links, no directories). Failures are the FileErrors a
// directory would give.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/disk.h"

namespace ferund {

class MemoryDisk : public Disk {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, int> read_errors;         // name -> errno a read fails with
  std::map<std::string, std::string> unfinished;  // what an output file held when it was dropped
  bool outputs_creatable = true;
  std::map<std::string, int> finish_errors;  // name -> errno finishing that output fails with
  std::vector<std::string> commits;          // the names committed, in order

  void read(const std::string& name, std::size_t limit, FileBytes& bytes) override;
  void create_empty(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;
  FilePlace place(const std::string& name) override;
  FilePlace standard_output_place() override { return {"", "standard output"}; }
};

}  // namespace ferund
