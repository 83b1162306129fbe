// Checks a reaction code and solves one combination with the installed
// core library: 28Si(p,t)26Si at 35 MeV and 15 degrees, the ground states.
#include <cstdio>

#include "input/reaction.h"
#include "kinematics/twobody.h"

int main() {
  const ferund::CodeCheck check = ferund::check_code("28Si(p,t)");
  if (!check.reaction || check.reaction->residual.a != 26 || check.reaction->residual.z != 14) return 1;
  // Masses in MeV: 28Si, 1H, 3H, 26Si (AME2020 atomic masses).
  const ferund::Combination c{26060.3421, 938.7831, 2809.4321, 24211.7057, 35.0, 15.0 * 3.14159265358979 / 180};
  const ferund::TwoBody r = ferund::solve(c);
  if (r.outcome != ferund::Outcome::kSolutions || r.count != 1) return 2;
  std::printf("%.3f\n", ferund::lab_energy(r.solutions[0]));
  return 0;
}
