#pragma once
// The converters' output file, written whole or not at all: the text goes
// to a new file beside the output, which is renamed over it once every byte
// is on disk. A conversion that fails leaves an earlier output as it was and
// no file of its own behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "columns.h"

namespace convert {

// The reason of the last failed call, for a message.
inline std::string reason() { return std::strerror(errno); }

// Writes `text` to `path` as described above. Throws input_error naming the
// output and the reason.
inline void write_whole_file(const std::string& path, std::string_view text) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 99))
      throw input_error(path + ": cannot create the output file: " + reason());
  }
  auto fail = [&](const std::string& what) {
    const std::string why = reason();
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw input_error(path + ": " + what + ": " + why);
  };
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) fail("write error");
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail("write error");
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail("write error");
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("cannot replace the output file");
}

}  // namespace convert
