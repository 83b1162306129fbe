/*
 * Reads a whole file through a raw descriptor into a reusable buffer and returns a view of it; the
 * one-off read copies that view into a string.
 */
#include "nucdata/bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ferund {

std::optional<std::string_view> FileBuffer::read(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  // Opening a directory read-only succeeds, so the error is set by hand.
  if (ok && S_ISDIR(st.st_mode)) {
    ok = false;
    errno = EISDIR;
  }
  // Room for the whole file as it stands now, plus one byte to see the end.
  std::size_t want = ok && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
  std::size_t have = 0;
  auto grow = [&](std::size_t size) {
    if (size <= capacity_) return;
    auto bigger = std::make_unique_for_overwrite<char[]>(size);
    if (have) std::memcpy(bigger.get(), data_.get(), have);
    data_ = std::move(bigger);
    capacity_ = size;
  };
  if (ok) grow(want);
  while (ok) {
    // In a fresh buffer a 100-byte file gets 101 bytes, leaving room for the read that returns 0;
    // doubling serves input that outruns the first size.
    if (have == capacity_) grow(capacity_ * 2);
    const ssize_t got = ::read(fd, data_.get() + have, capacity_ - have);
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      have += static_cast<std::size_t>(got);
    }
  }
  // Closing may overwrite errno, which must still explain a failed read.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  if (!ok) return std::nullopt;
  return std::string_view(data_.get(), have);
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  FileBuffer buffer;
  auto bytes = buffer.read(path);
  if (!bytes) return std::nullopt;
  // Copied because the view dies with the local buffer.
  return std::string(*bytes);
}

}  // namespace ferund
