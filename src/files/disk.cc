#include "files/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <span>
#include <utility>

#include "files/descriptor_stream.h"

namespace ferund {
namespace {

// A descriptor that is closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A data file opened for reading, and the size it has.
struct OpenedFile {
  Descriptor fd;
  std::size_t size;
};

// Opens a data file for reading. Only a regular file is read: it is opened
// without blocking (a FIFO opened for reading would wait for a writer) and
// looked at before a byte is read.
OpenedFile open_regular(const std::string& path, const std::string& name) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    const int error = errno;
    struct stat st {};
    // A link to nothing is missing too; anything else that is there but
    // cannot be opened is a failure.
    const bool missing = error == ENOENT && ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
    throw FileError(missing ? FileFault::kMissing : FileFault::kFailed, "open", name, error);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw FileError(FileFault::kFailed, "read", name, errno);
  if (S_ISDIR(st.st_mode)) throw FileError(FileFault::kFailed, "read", name, EISDIR);
  if (!S_ISREG(st.st_mode)) throw FileError(FileFault::kNotRegular, "read", name, 0);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return {std::move(fd), static_cast<std::size_t>(st.st_size)};
}

ssize_t read_retrying(const ReadCalls& calls, int fd, std::span<char> room) {
  for (;;) {
    const ssize_t got = calls.read(fd, room.data(), room.size());
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Reads an open file into `bytes` in the pieces they ask for, until the
// file ends or the limit and one byte more have come.
void read_pieces(const ReadCalls& calls, const OpenedFile& file, const std::string& name, std::size_t limit,
                 FileBytes& bytes) {
  bytes.start(limit, file.size);
  for (std::span<char> room = bytes.room(); !room.empty(); room = bytes.room()) {
    const ssize_t got = read_retrying(calls, file.fd.get(), room);
    if (got < 0) throw FileError(FileFault::kFailed, "read", name, errno);
    if (got == 0) break;
    bytes.received(static_cast<std::size_t>(got));
  }
  bytes.finish();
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
      if (S_ISDIR(st.st_mode)) fail("create", EISDIR);
      if (S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) != 0) fail("create", errno);
      // A FIFO or a device in its place is not the user's plot to replace.
      if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) throw FileError(FileFault::kNotRegular, "create", name, 0);
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    temp_ = dir + "." + base + ".XXXXXX";
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) fail("create", errno);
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
  void check() override {
    if (!out_->good()) fail("write", buffer_->error());
  }
  void commit() override {
    out_->flush();
    check();
    if (::fsync(fd_) != 0 && errno != EINVAL) fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("write", errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) fail("replace", errno);
    untrack(slot_);
    slot_ = -1;
    committed_ = true;
  }

 private:
  [[noreturn]] void fail(const char* action, int error) { throw FileError(FileFault::kFailed, action, name_, error); }

  std::string path_, name_, temp_;
  int fd_ = -1;
  int slot_ = -1;
  bool committed_ = false;
  std::unique_ptr<DescriptorWriter> buffer_;
  std::unique_ptr<std::ostream> out_;
};

}  // namespace

void remove_unfinished_outputs() {
  for (int i = 0; i < kTrackedOutputs; ++i)
    if (tracked_in_use[i]) ::unlink(tracked_path[i]);
}

void DirectoryDisk::read(const std::string& name, std::size_t limit, FileBytes& bytes) {
  read_pieces(calls_, open_regular(path(name), name), name, limit, bytes);
}

void DirectoryDisk::create_empty(const std::string& name) {
  const std::string p = path(name);
  // Only a new regular file: O_EXCL fails on anything of that name, a
  // dangling link included, so the link's target is never created.
  const Descriptor fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() >= 0) return;
  const int error = errno;
  struct stat st {};
  if (error == EEXIST && ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    throw FileError(FileFault::kDanglingLink, "create", name, error);
  throw FileError(FileFault::kFailed, "create", name, error);
}

std::unique_ptr<OutputFile> DirectoryDisk::create_output(const std::string& name) {
  return std::make_unique<DiskOutput>(path(name), name);
}

std::string DirectoryDisk::path(const std::string& name) const {
  if (!name.empty() && name[0] == '/') return name;
  return dir_ + "/" + name;
}

}  // namespace ferund
