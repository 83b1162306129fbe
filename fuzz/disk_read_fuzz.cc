// The disk's file reading under the read(2) results a real system may give:
// short counts, EINTR, and a failure part way. The fuzz input gives the
// file's bytes, the read limit and the script of results; whatever the
// script, the bytes read must be the file's first bytes up to the limit and
// the "more follows" flag exact, or the read must report the failure (and
// the next reading then counts as changed). A reading after an earlier one
// (of the file's own bytes, or others) must say "changed" exactly when the
// bytes differ; a first reading always does.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/disk.h"

namespace {

std::string dir;
const std::uint8_t* script = nullptr;
std::size_t script_size = 0, script_at = 0;
bool failed_once = false;

// One step of the script per call: 0 gives EINTR, 255 an I/O error, any
// other value at most that many bytes.
ssize_t scripted_read(int fd, void* buffer, std::size_t count) {
  const std::uint8_t step = script_at < script_size ? script[script_at++] : 200;
  if (step == 0) {
    errno = EINTR;
    return -1;
  }
  if (step == 255) {
    failed_once = true;
    errno = EIO;
    return -1;
  }
  return ::read(fd, buffer, std::min<std::size_t>(count, step));
}

void remove_dir() { std::filesystem::remove_all(dir); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string templ = (std::filesystem::temp_directory_path() / "ferund-disk-fuzz-XXXXXX").string();
  if (!mkdtemp(templ.data())) std::abort();
  dir = templ;
  std::atexit(remove_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The reading before: none, the same bytes, a byte changed, one byte
  // fewer, one byte more.
  const int earlier = data[0] % 5;
  ++data;
  --size;
  const std::size_t limit = (std::size_t{data[0]} | (std::size_t{data[1]} << 8)) % 4096;
  const std::size_t script_length = std::min<std::size_t>(data[2], size - 3);
  script = data + 3;
  script_size = script_length;
  script_at = 0;
  failed_once = false;
  const std::string content(reinterpret_cast<const char*>(data + 3 + script_length), size - 3 - script_length);
  {
    const std::string path = dir + "/data";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size() || std::fclose(f) != 0) std::abort();
  }
  ferund::DirectoryDisk disk(dir, {scripted_read});
  const std::string expected = content.substr(0, limit);
  ferund::FileBytes bytes;
  if (earlier != 0) {
    std::string before = expected;
    if (earlier == 2 && !before.empty()) before[before.size() / 2] ^= 1;
    if (earlier == 3 && !before.empty()) before.pop_back();
    if (earlier == 4) before.push_back('x');
    bytes.receive(before, limit);
  }
  const std::string before(bytes.view());
  try {
    disk.read("data", limit, bytes);
  } catch (const ferund::FileError& e) {
    if (!failed_once || e.fault() != ferund::FileFault::kFailed || e.error() != EIO) std::abort();
    // Nothing is known after a failed reading: the next one is new bytes.
    ferund::DirectoryDisk plain(dir);
    plain.read("data", limit, bytes);
    if (!bytes.changed() || bytes.view() != expected) std::abort();
    return 0;
  }
  if (failed_once) std::abort();
  if (bytes.truncated() != (content.size() > limit)) std::abort();
  if (bytes.view() != expected) std::abort();
  if (bytes.changed() != (earlier == 0 || before != expected)) std::abort();
  return 0;
}
