// ferund: relativistic two-body kinematics of nuclear reactions, drawn as a
// stick spectrum in the Grace project file "ferund.agr".
#include <iostream>
#include <string>
#include <vector>

#include "run/disk.h"
#include "run/program.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ferund::DirectoryDisk disk(".");
  return ferund::run_program(arguments, std::cin, std::cout, std::cerr, disk);
}
