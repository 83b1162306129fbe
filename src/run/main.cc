// ferund: relativistic two-body kinematics of nuclear reactions, drawn as a
// stick spectrum in the Grace project file "ferund.agr".
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "files/descriptor_stream.h"
#include "files/disk.h"
#include "run/program.h"

namespace {

// A closed standard descriptor would be taken by the first file the run
// opens, and the prompts would land in the plot file: each closed one is
// opened on /dev/null first.
void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

// An interrupted run removes its temporary plot file, so the previous
// ferund.agr stays as it was, and then ends by the same signal.
extern "C" void on_signal(int signal) {
  ferund::remove_unfinished_outputs();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
  open_standard_descriptors();
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, on_signal);
  // A closed pipe shows as a failed write, reported with its reason.
  std::signal(SIGPIPE, SIG_IGN);

  ferund::DescriptorReader input_buffer(0);
  ferund::DescriptorWriter output_buffer(1), error_buffer(2);
  std::istream in(&input_buffer);
  std::ostream out(&output_buffer), err(&error_buffer);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ferund::DirectoryDisk disk(".");
  const int status = ferund::run_program(arguments, in, out, err, disk);
  out.flush();
  err.flush();
  return status;
}
