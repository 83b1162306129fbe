#include "run/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/failure.h"

namespace ferund {
namespace {

std::string reason(int error) { return std::strerror(error); }

// Reads the whole of an open file into `into`, growing it as needed.
bool read_all(int fd, std::string& into) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // Room for the whole file as it stands now, plus one byte to see the end.
  std::size_t want = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
  if (into.capacity() < want) into.reserve(want);
  into.resize(into.capacity());
  std::size_t have = 0;
  for (;;) {
    if (have == into.size()) into.resize(into.size() * 2);
    const ssize_t got = ::read(fd, into.data() + have, into.size() - have);
    if (got < 0) {
      if (errno == EINTR) continue;
      into.resize(have);
      return false;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  into.resize(have);
  return true;
}

class DiskOutput : public OutputFile {
 public:
  DiskOutput(const std::string& path, const std::string& name) : name_(name) {
    out_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_.is_open()) throw RunFailure("cannot create " + name + ": " + reason(errno));
  }
  ~DiskOutput() override {
    if (out_.is_open()) out_.flush();  // what was written so far stays in the file
  }
  std::ostream& stream() override { return out_; }
  void commit() override {
    out_.flush();
    if (!out_.good()) throw RunFailure("cannot write " + name_);
  }

 private:
  std::ofstream out_;
  std::string name_;
};

class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(MemoryDisk& disk, std::string name) : disk_(disk), name_(std::move(name)) {}
  ~MemoryOutput() override { disk_.unfinished[name_] = out_.str(); }
  std::ostream& stream() override { return out_; }
  void commit() override { disk_.files[name_] = out_.str(); }

 private:
  MemoryDisk& disk_;
  std::string name_;
  std::ostringstream out_;
};

}  // namespace

ReadResult DirectoryDisk::read(const std::string& name, std::string& into) {
  const std::string p = path(name);
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    std::error_code ec;
    if (!std::filesystem::exists(p, ec) && !ec) return {ReadStatus::kMissing, error};
    return {ReadStatus::kFailed, error};
  }
  const bool ok = read_all(fd, into);
  const int error = errno;
  ::close(fd);
  if (!ok) return {ReadStatus::kFailed, error};
  return {};
}

int DirectoryDisk::create_empty(const std::string& name) {
  std::ofstream create(path(name));
  return create ? 0 : errno;
}

std::unique_ptr<OutputFile> DirectoryDisk::create_output(const std::string& name) {
  return std::make_unique<DiskOutput>(path(name), name);
}

std::string DirectoryDisk::path(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return dir_ + "/" + name;
}

ReadResult MemoryDisk::read(const std::string& name, std::string& into) {
  if (auto e = read_errors.find(name); e != read_errors.end()) return {ReadStatus::kFailed, e->second};
  auto f = files.find(name);
  if (f == files.end()) return {ReadStatus::kMissing, ENOENT};
  into = f->second;
  return {};
}

int MemoryDisk::create_empty(const std::string& name) {
  files[name].clear();
  return 0;
}

std::unique_ptr<OutputFile> MemoryDisk::create_output(const std::string& name) {
  if (!outputs_creatable) throw RunFailure("cannot create " + name + ": " + reason(EACCES));
  return std::make_unique<MemoryOutput>(*this, name);
}

}  // namespace ferund
