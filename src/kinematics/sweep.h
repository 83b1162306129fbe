#pragma once
// The sweep of one reaction over projectile levels, beam energies, ejectile
// levels, residual levels and laboratory angles, outermost first. It takes
// everything as values and returns the sticks it found and the facts it has
// for the user (as notes, in the order they arose); the caller words them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>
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
};

// One kinematic solution that became a stick.
struct Stick {
  double energy = 0;            // the ejectile's laboratory kinetic energy, MeV
  double projectile_level = 0;  // excitation of the projectile, MeV
  double ejectile_level = 0;    // excitation of the ejectile, MeV
  double residual_level = 0;    // excitation of the residual, MeV
  double beam_energy = 0;       // MeV
  double angle = 0;             // laboratory angle, rad
  double cm_angle = 0;          // CM angle of the ejectile, rad
  std::size_t beam_index = 0;   // of beam_energy in SweepInput::beam_energies
  std::size_t angle_index = 0;  // of angle in SweepInput::angles
  std::int32_t band = 0;
  // 1, or 2 for the solution of a double-valued combination whose other
  // solution has the higher laboratory energy.
  int rank = 1;
};

// What the sweep has to tell, as facts.

// A partner with A >= 1 that the mass table does not hold; the reaction
// then gives no stick.
struct MissingMass {
  Slot slot = kTarget;
  std::int32_t a = 0, z = 0;
};
// A double-valued combination at an angle beyond its cone.
struct BeyondLargestAngle {
  double projectile_level = 0, beam_energy = 0, ejectile_level = 0, residual_level = 0;  // MeV
  double angle = 0;                                                                      // rad
  double largest_angle = 0;                                                              // rad
  std::size_t beam_index = 0, angle_index = 0;  // in SweepInput::beam_energies and ::angles
  // The combination of levels and beam energy, counted in the sweep's order
  // from 0: the notes of one combination share it.
  std::size_t combination = 0;
};
// A pass over one beam energy that computed no solution and gave no
// out-of-range note, but struck a level as out of reach: the threshold is
// that of the first combination struck.
struct BelowThreshold {
  double projectile_level = 0, beam_energy = 0;  // MeV
  double threshold = 0;                          // laboratory beam energy, MeV
  std::size_t beam_index = 0;                    // in SweepInput::beam_energies
};
using SweepNote = std::variant<MissingMass, BeyondLargestAngle, BelowThreshold>;

struct SweepResult {
  FourMasses ground;                         // the partners' table masses in MeV, no excitation
  bool masses_found = true;                  // every partner with A >= 1 has a table mass
  std::vector<Stick> sticks;                 // in the order found (none when a stick sink took them)
  std::vector<SweepNote> notes;              // in the order they arose (none when a note sink took them)
  std::vector<double> residual_levels_left;  // after the strikes of the last beam energy
};

// The MeV of one table mass unit: 931.502 rounded to single precision (the
// wallet loader turns excesses into u with 931.5; the two differ).
inline constexpr double kMeVPerU = 931.50201416015625;

// The partners' table masses in MeV, no excitation, in Slot order as
// FourMasses (a partner without a table mass has 0).
FourMasses ground_masses(const std::array<Partner, 4>& partners);

// Receives every stick as it is computed; returns whether it wants more.
using StickSink = std::function<bool(const Stick&)>;
// Receives every note as it arises; the result then holds none, so a sweep
// with many notes (an angle scan beyond a cone at many beam energies) costs
// no memory for them.
using NoteSink = std::function<void(const SweepNote&)>;

// Without a stick sink the sticks are stored in the result. Once the sink
// wants no more sticks, the sweep computes only what can still change its
// notes: the cone of each level for the out-of-range notes and the strikes
// of forbidden levels, but no laboratory energy.
SweepResult sweep_reaction(const SweepInput& input, const StickSink& every_stick = {}, const NoteSink& every_note = {});

}  // namespace ferund
