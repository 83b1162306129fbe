#include "run/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <streambuf>
#include <system_error>

#include "base/failure.h"
#include "run/terminal.h"

namespace ferund {
namespace {

std::string reason(int error) { return std::strerror(error); }

ssize_t read_retrying(const ReadCalls& calls, int fd, char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = calls.read(fd, buffer, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Reads at most `limit` bytes of an open regular file into `into`, and
// whether more follows. With `known` (bytes an earlier reading gave), the
// file is first compared with them in small pieces: while it matches, no
// copy of it is made, and when it matches to its end `unchanged` is set and
// `into` is left alone. The first difference switches to a full reading.
bool read_bounded(const ReadCalls& calls, int fd, std::size_t size_hint, std::size_t limit, std::string& into,
                  const std::string* known, ReadResult& result) {
  std::size_t have = 0;
  if (known) {
    char piece[1 << 16];
    for (;;) {
      const std::size_t room = limit + 1 - have;
      const ssize_t got = read_retrying(calls, fd, piece, std::min(sizeof piece, room));
      if (got < 0) return false;
      const auto n = static_cast<std::size_t>(got);
      if (n == 0) {  // the end of the file
        if (have == known->size()) {
          result.unchanged = true;
          return true;
        }
        into.assign(*known, 0, have);  // shorter than it was
        return true;
      }
      const std::size_t overlap = std::min(n, known->size() - have);
      if (std::memcmp(piece, known->data() + have, overlap) == 0) {
        if (overlap == n) {
          have += n;
          continue;
        }
        if (have + overlap == limit) {  // the same to the limit, more following as before
          result.unchanged = true;
          result.truncated = true;
          return true;
        }
      }
      into.assign(*known, 0, have);
      into.append(piece, n);
      have += n;
      break;
    }
  }
  const std::size_t want =
      std::max(std::min(size_hint, limit) + 1, have + 1);  // one byte more tells whether the file goes on
  if (into.capacity() < want) into.reserve(want);
  into.resize(std::max<std::size_t>(into.capacity(), 1));
  for (;;) {
    if (have >= into.size()) {
      if (have > limit) break;
      into.resize(std::min(into.size() * 2, limit + 1));
    }
    const ssize_t got = read_retrying(calls, fd, into.data() + have, into.size() - have);
    if (got < 0) {
      into.resize(std::min(have, limit));
      return false;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  result.truncated = have > limit;
  into.resize(std::min(have, limit));
  return true;
}

// The temporary files of output files not yet in place, for the signal
// handler: fixed storage, written before the file is created.
constexpr int kTrackedOutputs = 4;
constexpr std::size_t kTrackedPath = 4096;
char tracked_path[kTrackedOutputs][kTrackedPath];
volatile sig_atomic_t tracked_in_use[kTrackedOutputs];

int track(const std::string& path) {
  if (path.size() >= kTrackedPath) return -1;
  for (int i = 0; i < kTrackedOutputs; ++i)
    if (!tracked_in_use[i]) {
      std::memcpy(tracked_path[i], path.c_str(), path.size() + 1);
      tracked_in_use[i] = 1;
      return i;
    }
  return -1;
}

void untrack(int slot) {
  if (slot >= 0) tracked_in_use[slot] = 0;
}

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
      // A FIFO or a device in its place is not the user's plot to replace.
      if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) throw RunFailure(name + ": not a regular file");
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    temp_ = dir + "." + base + ".XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) fail_create(errno);
    slot_ = track(temp_);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    buffer_ = std::make_unique<DescriptorWriter>(fd_);
    out_ = std::make_unique<std::ostream>(buffer_.get());
  }
  ~DiskOutput() override {
    untrack(slot_);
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
    if (::rename(temp_.c_str(), path_.c_str()) != 0) throw RunFailure("cannot replace " + name_ + ": " + reason(errno));
    untrack(slot_);
    slot_ = -1;
    committed_ = true;
  }

 private:
  [[noreturn]] void fail_create(int error) { throw RunFailure("cannot create " + name_ + ": " + reason(error)); }
  [[noreturn]] void fail_write(int error) {
    throw RunFailure("cannot write " + name_ + (error ? ": " + reason(error) : std::string()));
  }

  std::string path_, name_, temp_;
  int fd_ = -1;
  int slot_ = -1;
  bool committed_ = false;
  std::unique_ptr<DescriptorWriter> buffer_;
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

void remove_unfinished_outputs() {
  for (int i = 0; i < kTrackedOutputs; ++i)
    if (tracked_in_use[i]) ::unlink(tracked_path[i]);
}

ReadResult DirectoryDisk::read(const std::string& name, std::string& into, std::size_t limit,
                               const std::string* known) {
  const std::string p = path(name);
  // Not blocking: a FIFO opened for reading would wait for a writer.
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    if (error == ENOENT && ::stat(p.c_str(), &st) != 0 && errno == ENOENT) return {ReadStatus::kMissing, error};
    return {ReadStatus::kFailed, error};
  }
  ReadResult result;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result = {ReadStatus::kFailed, errno};
  } else if (S_ISDIR(st.st_mode)) {
    result = {ReadStatus::kFailed, EISDIR};
  } else if (!S_ISREG(st.st_mode)) {
    result = {ReadStatus::kNotRegular, 0};
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!read_bounded(calls_, fd, static_cast<std::size_t>(st.st_size), limit, into, known, result))
      result = {ReadStatus::kFailed, errno};
  }
  ::close(fd);
  return result;
}

std::string DirectoryDisk::create_empty(const std::string& name) {
  const std::string p = path(name);
  // Only a new regular file: O_EXCL fails on anything of that name, a
  // dangling link included, so the link's target is never created.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  const int error = errno;
  struct stat st {};
  if (error == EEXIST && ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return "it is a symbolic link to nothing; the level file is created only as a new file, not through a link";
  return reason(error);
}

std::unique_ptr<OutputFile> DirectoryDisk::create_output(const std::string& name) {
  return std::make_unique<DiskOutput>(path(name), name);
}

std::string DirectoryDisk::path(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return dir_ + "/" + name;
}

ReadResult MemoryDisk::read(const std::string& name, std::string& into, std::size_t limit, const std::string* known) {
  if (auto e = read_errors.find(name); e != read_errors.end()) return {ReadStatus::kFailed, e->second};
  auto f = files.find(name);
  if (f == files.end()) return {ReadStatus::kMissing, ENOENT};
  ReadResult result;
  result.truncated = f->second.size() > limit;
  const std::string_view bytes(f->second.data(), std::min(f->second.size(), limit));
  if (known && bytes == *known) {
    result.unchanged = true;
    return result;
  }
  into.assign(bytes);
  return result;
}

std::string MemoryDisk::create_empty(const std::string& name) {
  files[name].clear();
  return {};
}

std::unique_ptr<OutputFile> MemoryDisk::create_output(const std::string& name) {
  if (!outputs_creatable) throw RunFailure("cannot create " + name + ": " + reason(EACCES));
  return std::make_unique<MemoryOutput>(*this, name);
}

}  // namespace ferund
