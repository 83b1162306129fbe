// A program of another project: reads the mass table and the level file
// given as arguments with the installed core library and prints the
// triton's laboratory energy of 28Si(p,t)26Si to the ground state at 35 MeV
// and 15 degrees, and its rigidity.
#include <ferund/ferund.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: consumer WALLET LEVELS\n");
    return 2;
  }
  try {
    const ferund::NuclearData data = ferund::NuclearData::read(argv[1], argv[2]);
    const ferund::LineColumns lines = ferund::lines_of(data, {"28Si(p,t)", {35}, {15}});
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines.residual_ex_mev[i] != 0) continue;
      std::printf("%s %.3f %.6f\n", lines.reaction.c_str(), lines.t_lab_mev[i], lines.brho_tm[i]);
      return 0;
    }
    std::fprintf(stderr, "consumer: no line of the ground state\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 1;
  }
}
