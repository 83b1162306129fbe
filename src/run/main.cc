// ferund: relativistic two-body kinematics of nuclear reactions, drawn as a
// stick spectrum in the Grace project file "ferund.agr".
#include <iostream>

#include "run/driver.h"

int main() {
  std::ios::sync_with_stdio(false);
  return ferund::run(std::cin, std::cout, std::cerr, ".");
}
