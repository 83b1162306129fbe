#pragma once
// The one place where the program touches files. The driver reads the data
// files and writes the plot file through a Disk; the real one works in a
// directory, the one in memory lets the dialogue be tested without files.
#include <unistd.h>

#include <cstddef>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

namespace ferund {

// kMissing: no file of that name (a link to nothing counts as missing);
// kNotRegular: a FIFO, a device or a socket, which is never read (a read
// could block for ever or never end); kFailed: errno says why.
enum class ReadStatus { kOk, kMissing, kNotRegular, kFailed };

struct ReadResult {
  ReadStatus status = ReadStatus::kOk;
  int error = 0;           // errno of a failed read
  bool truncated = false;  // the file holds more than the bytes read
  bool unchanged = false;  // the bytes are the `known` ones; `into` was left alone
};

// The system calls the disk reads through, so that tests can make them
// return short counts or fail with EINTR as a real system may.
struct ReadCalls {
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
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
  // The file, at most its first `limit` bytes, into `into` (whose memory is
  // reused); or, when they equal `known`, only that news.
  virtual ReadResult read(const std::string& name, std::string& into, std::size_t limit,
                          const std::string* known = nullptr) = 0;
  // Creates an empty regular file of that name, never through a link;
  // the reason when that fails, empty when it worked.
  virtual std::string create_empty(const std::string& name) = 0;
  // Starts an output file. Throws RunFailure when it cannot be created.
  virtual std::unique_ptr<OutputFile> create_output(const std::string& name) = 0;
};

// Files in a directory of the file system.
class DirectoryDisk : public Disk {
 public:
  explicit DirectoryDisk(std::string dir, ReadCalls calls = {::read}) : dir_(std::move(dir)), calls_(calls) {}
  ReadResult read(const std::string& name, std::string& into, std::size_t limit,
                  const std::string* known = nullptr) override;
  std::string create_empty(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;

 private:
  std::string path(const std::string& name) const;
  std::string dir_;
  ReadCalls calls_;
};

// Files held in memory, for tests: a file is there when `files` has it; an
// output file's bytes land in `files` when the run commits it.
class MemoryDisk : public Disk {
 public:
  std::map<std::string, std::string> files;
  std::map<std::string, int> read_errors;         // name -> errno a read fails with
  std::map<std::string, std::string> unfinished;  // what an output file held when it was dropped
  bool outputs_creatable = true;

  ReadResult read(const std::string& name, std::string& into, std::size_t limit,
                  const std::string* known = nullptr) override;
  std::string create_empty(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;
};

// Removes the temporary files of unfinished output files; only calls that
// are safe in a signal handler.
void remove_unfinished_outputs();

}  // namespace ferund
