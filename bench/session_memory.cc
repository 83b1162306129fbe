// Peak memory of a whole session: the built program answers ten reactions on
// the full-size public data files, in a scratch directory, and the peak
// resident set size of its process is read from the kernel (wait4). The
// level file is the largest thing the program holds; the aim is that a
// session stays within 8 MB.
//
//   session_memory FERUND_BINARY
//
// The figure is reported, not enforced: 0 when the session ran (within the
// target or not, which the report says), 1 when it failed, 77 when the data
// files are not there (skipped).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

#ifdef FERUND_SHARED_DATA
constexpr const char* kSharedData = FERUND_SHARED_DATA;
#else
constexpr const char* kSharedData = nullptr;
#endif

constexpr double kTargetMB = 8.0;

constexpr const char* kAnswers =
    "35\n15\n28Si(p,t)\ny\n28Si(p,d)\ny\n28Si(p,p)\ny\n28Si(p,a)\ny\n12C(p,p)\ny\n12C(p,d)\ny\n"
    "16O(p,d)\ny\n26Mg(3He,t)\ny\n12C(a,a)\ny\n16O(d,p)\nn\ny\n";

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FERUND_BINARY\n", argv[0]);
    return 2;
  }
  if (!kSharedData || !fs::exists(fs::path(kSharedData) / "level_energy.dat") ||
      !fs::exists(fs::path(kSharedData) / "wallet.dat")) {
    std::printf("SKIP: the public data files are not there (%s)\n", kSharedData ? kSharedData : "not configured");
    return 77;
  }
  std::string scratch = (fs::temp_directory_path() / "ferund-memory-XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 1;
  const fs::path dir = scratch;
  for (const char* f : {"wallet.dat", "level_energy.dat"})
    fs::copy_file(fs::path(kSharedData) / f, dir / f, fs::copy_options::overwrite_existing);
  std::ofstream(dir / "answers.in") << kAnswers;
  const std::string program = fs::absolute(argv[1]).string();

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int in = open("answers.in", O_RDONLY), out = open("terminal.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  const bool waited = pid > 0 && wait4(pid, &status, 0, &usage) == pid;
  fs::remove_all(dir);
  if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("FAIL: the session did not end with exit status 0\n");
    return 1;
  }
#if defined(__APPLE__)
  const double mb = static_cast<double>(usage.ru_maxrss) / (1024 * 1024);  // ru_maxrss is in bytes on macOS
#else
  const double mb = static_cast<double>(usage.ru_maxrss) / 1024;  // and in KiB on Linux and the BSDs
#endif
  std::printf("peak resident set of a ten-reaction full-data session: %.2f MB (target <= %.0f MB: %s)\n", mb, kTargetMB,
              mb <= kTargetMB ? "met" : "MISSED");
  return 0;
}
