#include "run/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <streambuf>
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

// A stream buffer over a file descriptor that remembers why a write
// failed, so the report can name the reason (a full disk, a lost pipe).
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      p += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

// An output file written under a temporary name beside its place and
// renamed over it only when complete: a run that stops leaves the file as it
// was, a link in its place is replaced rather than written through, and of
// two runs at once the last to finish wins whole.
class DiskOutput : public OutputFile {
 public:
  DiskOutput(const std::string& path, const std::string& name) : path_(path), name_(name) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) fail_create(EISDIR);
      if (S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0) fail_create(errno);
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    temp_ = dir + "." + base + ".XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) fail_create(errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    buffer_ = std::make_unique<DescriptorBuffer>(fd_);
    out_ = std::make_unique<std::ostream>(buffer_.get());
  }
  ~DiskOutput() override {
    if (committed_) return;
    if (fd_ >= 0) ::close(fd_);
    ::unlink(temp_.c_str());
  }
  std::ostream& stream() override { return *out_; }
  int write_error() const override { return buffer_->error(); }
  void commit() override {
    out_->flush();
    if (!out_->good()) fail_write(buffer_->error());
    if (::fsync(fd_) != 0 && errno != EINVAL) fail_write(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail_write(errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
      throw RunFailure("cannot replace " + name_ + ": " + reason(errno));
    committed_ = true;
  }

 private:
  [[noreturn]] void fail_create(int error) { throw RunFailure("cannot create " + name_ + ": " + reason(error)); }
  [[noreturn]] void fail_write(int error) {
    throw RunFailure("cannot write " + name_ + (error ? ": " + reason(error) : std::string()));
  }

  std::string path_, name_, temp_;
  int fd_ = -1;
  bool committed_ = false;
  std::unique_ptr<DescriptorBuffer> buffer_;
  std::unique_ptr<std::ostream> out_;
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
