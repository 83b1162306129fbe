#pragma once
// What an experimenter wants to know about one stick besides its energy,
// from energy and momentum conservation with the masses of the sweep
// (excitations included): the Q-value, the residual's recoil, the
// solid-angle Jacobian and the slope of the energy with the angle (the
// ejectile's magnetic rigidity is the ion's: kinematics/rigidity.h); what
// one combination of levels allows at a beam energy (its threshold and cone); and the inverse question, which residual
// excitation a measured ejectile energy means.
#include <cstddef>
#include <optional>
#include <vector>

#include "kinematics/sweep.h"
#include "kinematics/twobody.h"

namespace ferund {

struct StickPhysics {
  double q_value = 0;        // m1 + m2 - m3 - m4, MeV
  double recoil_energy = 0;  // the residual's laboratory kinetic energy, MeV
  double recoil_angle = 0;   // its laboratory angle, rad, on the other side of the beam
  double jacobian = 0;       // dOmega_cm / dOmega_lab of the ejectile
  double momentum = 0;       // the ejectile's laboratory momentum, MeV/c
  // dT3 / dtheta along the stick's own solution, MeV/rad: the kinematic
  // broadening per unit of angular acceptance (infinite at a cone's edge).
  double energy_slope = 0;
};

// The ejectile with laboratory kinetic energy t3 at laboratory angle theta,
// the beam with kinetic energy t.
StickPhysics stick_physics(const FourMasses& m, double t, double theta, double t3);

// One stick of a reaction whose partners have the ground-state masses
// `ground` (MeV): the stick's excitations are added.
StickPhysics stick_physics(const FourMasses& ground, const Stick& stick);

// What one combination of masses (excitations included) allows at beam
// energy t, whatever the angle.
struct Reach {
  double q_value = 0;  // m1 + m2 - m3 - m4, MeV
  // The laboratory beam energy at which the final state opens, MeV; 0 for
  // Q > 0 (open at rest).
  double threshold = 0;
  bool reachable = false;  // some laboratory angle is reached at t
  // The largest laboratory angle of a double-valued combination, rad;
  // nothing where every angle up to 180 degrees is reached (and where none is).
  std::optional<double> largest_angle;
};
Reach reach_of(const FourMasses& m, double t);

// The residual's mass (MeV) that an ejectile of mass m3 with laboratory
// kinetic energy t3 at angle theta means, from the missing four-momentum;
// nothing where no real mass results.
std::optional<double> missing_mass(double m1, double m2, double m3, double t, double theta, double t3);

// The level nearest to an excitation (the first of equally near ones);
// nothing from an empty list.
std::optional<double> nearest_level(const std::vector<double>& levels, double excitation);

// The levels of one nuclide sorted once, for many look-ups of the nearest
// one: the same answers as nearest_level on the list, in log time.
class SortedLevels {
 public:
  SortedLevels() = default;
  explicit SortedLevels(const std::vector<double>& levels);
  std::optional<double> nearest(double excitation) const;
  std::optional<double> highest() const;
  bool empty() const { return sorted_.empty(); }

 private:
  struct Entry {
    double energy;      // one entry per distinct energy, ascending
    std::size_t first;  // its first place in the list
  };
  std::vector<Entry> sorted_;
};

// A measured ejectile energy read as a residual excitation.
struct PeakCandidate {
  double excitation = 0;                 // MeV, of the residual
  std::optional<double> nearest_level;   // MeV; nothing beyond the last level + tolerance, or without levels
  std::optional<double> difference_kev;  // excitation - nearest level, keV
  bool within_tolerance = false;         // |difference| <= tolerance
};

// The ejectile with laboratory kinetic energy t3 at angle theta, the beam
// with kinetic energy t, on partners with the masses `m` (MeV): the
// ejectile's with its excitation, the residual's of its ground state;
// `levels` are the residual's. Nothing where no real residual results or
// the excitation lies more than `tolerance_kev` below 0.
std::optional<PeakCandidate> identify_peak(const FourMasses& m, const SortedLevels& levels, double t, double theta,
                                           double t3, double tolerance_kev);

}  // namespace ferund
