#pragma once
// The public interface of the ferund core library: the nuclear data read
// from a mass table (wallet.dat) and a level file (level_energy.dat), and
// the lines of a reaction over beam energies and laboratory angles, as
// columns. It needs nothing but the C++ standard library; a program of
// another project finds it with find_package(ferund) and links ferund::core.
//
//   const ferund::NuclearData data = ferund::NuclearData::read("wallet.dat", "level_energy.dat");
//   const ferund::LineColumns lines = ferund::lines_of(data, {"28Si(p,t)", {35}, {15}});
//   lines.t_lab_mev[0]  // the triton of the 26Si ground state at 15 degrees
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ferund {

// A data file that cannot be read or used, or a request that cannot be
// computed (a code that is no reaction, an angle outside 0 to 180 deg);
// what() says which, in the program's words.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The masses and levels of two data files, read once and immutable.
class NuclearData {
 public:
  // Reads both files; throws DataError when one cannot be read or parsed.
  static NuclearData read(const std::string& wallet_path, const std::string& level_path);
  // The same from the files' bytes (`*_name` names them in messages).
  static NuclearData from_bytes(const std::string& wallet_bytes, const std::string& level_bytes,
                                const std::string& wallet_name = "wallet.dat",
                                const std::string& level_name = "level_energy.dat");
  NuclearData(NuclearData&&) noexcept;
  NuclearData& operator=(NuclearData&&) noexcept;
  ~NuclearData();

  // The atomic mass in u of (A, Z) as the table holds it; 0 where it has none.
  double atomic_mass_u(int a, int z) const;
  // The excitation energies in MeV of (A, Z), in file order.
  std::vector<double> levels_mev(int a, int z) const;

  struct State;

 private:
  explicit NuclearData(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  friend struct LinesAccess;
};

// What to compute: a reaction code as the program takes it ("28Si(p,t)",
// "12C(a,a)12C"), beam energies (MeV) and laboratory angles (deg) of the
// ejectile, atomic masses (as the program) or nuclear ones, and the
// ejectile's charge states (none: its Z, fully stripped).
struct LineRequest {
  LineRequest() = default;
  LineRequest(std::string code, std::vector<double> energies_mev, std::vector<double> angles)
      : reaction(std::move(code)), beam_energies_mev(std::move(energies_mev)), angles_deg(std::move(angles)) {}

  std::string reaction;
  std::vector<double> beam_energies_mev;
  std::vector<double> angles_deg;
  bool nuclear_masses = false;
  std::vector<int> charges;
};

// The lines of one reaction, as the program's stick table has them: one
// row per kinematic solution, residual and ejectile level, beam energy,
// angle and charge state, every column of the same length. A value that
// does not exist (the rigidity of a neutral ejectile) is NaN.
struct LineColumns {
  std::string reaction;  // as resolved: 28Si(p,t)26Si
  std::vector<double> beam_mev, angle_deg, ejectile_ex_mev, residual_ex_mev;
  std::vector<int> solution;  // 1, or 2 for the lower-energy one of a double-valued level
  std::vector<double> theta_cm_deg, t_lab_mev, q_mev, recoil_t_mev, recoil_angle_deg, jacobian;
  std::vector<double> dt_dtheta_mev_per_deg;
  std::vector<int> charge;                              // 0 for a neutral ejectile
  std::vector<double> brho_tm;                          // the ion's magnetic rigidity, T m
  std::vector<std::string> ejectile_jpi, residual_jpi;  // "" where the level file gives none
  // Whether every partner with A >= 1 has a mass; without, there are no rows.
  bool masses_known = true;

  std::size_t size() const { return t_lab_mev.size(); }
};

// The lines of a request; throws DataError when it cannot be computed.
LineColumns lines_of(const NuclearData& data, const LineRequest& request);

}  // namespace ferund
