#pragma once
// The sweep of one reaction over projectile levels, beam energies, ejectile
// levels, residual levels and laboratory angles, outermost first. It takes
// everything as values and returns the sticks it found and the notes it has
// for the user, in the order it produced them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kinematics/twobody.h"

namespace ferund {

// The four partners, always in this order.
enum Slot { kTarget = 0, kProjectile = 1, kEjectile = 2, kResidual = 3 };

struct Partner {
  std::int32_t a = 1, z = 1;
  double mass_u = 0;  // atomic mass from the table, u; 0 when the table has none
};

struct SweepInput {
  std::array<Partner, 4> partners;             // in Slot order
  std::vector<double> beam_energies;           // MeV
  std::vector<double> angles;                  // laboratory angles, rad
  std::vector<double> projectile_levels{0.0};  // MeV; the beam is in its ground state
  std::vector<double> ejectile_levels;         // MeV
  std::vector<double> residual_levels;         // MeV
  std::int32_t band = 0;                       // the reaction's 0-based index
  std::size_t room = 0;                        // sticks that may still be stored in this run
  bool room_note_given = false;                // the run has said already that the room is used up
};

// One kinematic solution that became a stick.
struct Stick {
  double energy = 0;  // the ejectile's laboratory kinetic energy, MeV
  std::int32_t band = 0;
  double residual_level = 0;  // excitation of the residual, MeV
  double ejectile_level = 0;  // excitation of the ejectile, MeV
  double beam_energy = 0;     // MeV
  double angle = 0;           // laboratory angle, rad
  int solution = 0;           // 0 the first solution found at this angle, 1 the second
  double cm_angle = 0;        // CM angle of the ejectile, rad
};

// A line for the user: written to the terminal as it stands (it starts with
// the blank of a free-form line), and first to the plot file as a comment
// when `to_plot` is set.
struct SweepNote {
  std::string line;
  bool to_plot = false;
};

struct SweepResult {
  std::vector<Stick> sticks;      // in the order found, at most `room`
  std::vector<SweepNote> notes;   // in the order produced
  bool capacity_reached = false;  // a stick was dropped for want of room (noted unless the run had said so)
  std::vector<double>
      residual_levels;  // the residual levels left after forbidden ones were struck (at the last beam energy)
};

// The MeV of one table mass unit: 931.502 rounded to single precision (the
// wallet loader turns excesses into u with 931.5; the two differ).
inline constexpr double kMeVPerU = 931.50201416015625;

SweepResult sweep_reaction(const SweepInput& input);

}  // namespace ferund
