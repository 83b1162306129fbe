#pragma once
// The one place where the program touches files. The driver reads the data
// files and writes the plot file through a Disk; the real one works in a
// directory, the one in memory lets the dialogue be tested without files.
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace ferund {

enum class ReadStatus { kOk, kMissing, kFailed };

struct ReadResult {
  ReadStatus status = ReadStatus::kOk;
  int error = 0;  // errno of a failed read
};

// An output file (the plot file, a stick table) while it is being written.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual std::ostream& stream() = 0;
  // errno of a write that failed, 0 when none did or the reason is unknown.
  virtual int write_error() const { return 0; }
  // Makes the file what the run wrote. Throws RunFailure when that fails.
  virtual void commit() = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;
  // The whole file into `into` (whose memory is reused). kMissing when no
  // file of that name exists, kFailed with errno for any other failure.
  virtual ReadResult read(const std::string& name, std::string& into) = 0;
  // Creates an empty file; 0 or errno.
  virtual int create_empty(const std::string& name) = 0;
  // Starts an output file. Throws RunFailure when it cannot be created.
  virtual std::unique_ptr<OutputFile> create_output(const std::string& name) = 0;
};

// Files in a directory of the file system.
class DirectoryDisk : public Disk {
 public:
  explicit DirectoryDisk(std::string dir) : dir_(std::move(dir)) {}
  ReadResult read(const std::string& name, std::string& into) override;
  int create_empty(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;

 private:
  std::string path(const std::string& name) const;
  std::string dir_;
};

// Files held in memory, for tests: a file is there when `files` has it; an
// output file's bytes land in `files` when the run commits it.
class MemoryDisk : public Disk {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, int> read_errors;  // name -> errno a read fails with
  std::map<std::string, std::string> unfinished;  // what an output file held when it was dropped
  bool outputs_creatable = true;

  ReadResult read(const std::string& name, std::string& into) override;
  int create_empty(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;
};

}  // namespace ferund
