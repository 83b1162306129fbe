#pragma once
// The one place where the program touches files. The Session reads the data
// files and writes the plot file through a Disk; the real one works in a
// directory, and a test may keep its files in memory. Every failure is a
// FileError.
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include "files/file_bytes.h"
#include "files/file_error.h"

namespace ferund {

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
  // Throws FileError ("cannot write NAME: reason") when a write has failed.
  virtual void check() = 0;
  // Makes the file what the run wrote. Throws FileError when that fails.
  virtual void commit() = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;
  // Reads the file, at most its first `limit` bytes, into `bytes`, which
  // keep their memory and tell whether they changed. Throws FileError: the
  // fault kMissing when there is no such file, kNotRegular for one that is
  // not a regular file.
  virtual void read(const std::string& name, std::size_t limit, FileBytes& bytes) = 0;
  // Creates an empty regular file of that name, never through a link.
  // Throws FileError (kDanglingLink when a link to nothing has the name).
  virtual void create_empty(const std::string& name) = 0;
  // Starts an output file. Throws FileError when it cannot be created.
  virtual std::unique_ptr<OutputFile> create_output(const std::string& name) = 0;
};

// Files in a directory of the file system.
class DirectoryDisk : public Disk {
 public:
  explicit DirectoryDisk(std::string dir, ReadCalls calls = {::read}) : dir_(std::move(dir)), calls_(calls) {}
  void read(const std::string& name, std::size_t limit, FileBytes& bytes) override;
  void create_empty(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;

 private:
  std::string path(const std::string& name) const;
  std::string dir_;
  ReadCalls calls_;
};

// Removes the temporary files of unfinished output files; only calls that
// are safe in a signal handler.
void remove_unfinished_outputs();

}  // namespace ferund
