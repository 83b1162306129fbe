#include "kinematics/sweep.h"

#include <cmath>
#include <string>

#include "base/capacity.h"
#include "base/fields.h"

namespace ferund {
namespace {

// Stores one solution as a stick unless its energy is not finite or the
// room is used up; the first stick turned away for want of room leaves a
// note, unless the run has had it already.
void store(const CmSolution& c, Stick stick, const SweepInput& input, SweepResult& out) {
  stick.energy = lab_energy(c);
  if (!std::isfinite(stick.energy)) return;
  if (out.sticks.size() >= input.room) {
    if (!out.capacity_reached && !input.room_note_given) out.notes.push_back({" " + stick_capacity_note(), false});
    out.capacity_reached = true;
    return;
  }
  stick.cm_angle = c.thcm;
  out.sticks.push_back(stick);
}

}  // namespace

SweepResult sweep_reaction(const SweepInput& input) {
  SweepResult out;
  out.residual_levels = input.residual_levels;

  double mg[4];
  bool missing = false;
  for (std::size_t k = 0; k < 4; ++k) {
    const Partner& p = input.partners[k];
    mg[k] = p.mass_u * kMeVPerU;
    // A nucleus the table does not hold would be computed with mass 0; a
    // photon (A 0) has none to look up.
    if (p.a >= 1 && p.mass_u == 0) {
      missing = true;
      out.notes.push_back(
          {" No mass in wallet.dat for A = " + std::to_string(p.a) + ", Z = " + std::to_string(p.z), false});
    }
  }
  if (missing) return out;

  std::vector<double>& ex4 = out.residual_levels;
  const double m1 = mg[kTarget];
  for (const double ex2 : input.projectile_levels) {
    for (const double t : input.beam_energies) {
      // A level out of reach at one beam energy may be reached at another:
      // every energy starts from the full list.
      ex4 = input.residual_levels;
      for (const double ex3 : input.ejectile_levels) {
        // Each level present when the pass begins is examined once; a
        // forbidden one is struck and the list closes up behind it.
        std::size_t i4 = 0;
        while (i4 < ex4.size()) {
          const double level = ex4[i4];
          Combination k{m1, ex2 + mg[kProjectile], ex3 + mg[kEjectile], level + mg[kResidual], t, 0};
          bool removed = false;
          for (std::size_t ia = 0; ia < input.angles.size() && !removed; ++ia) {
            k.theta = input.angles[ia];
            const TwoBody r = solve(k);
            switch (r.outcome) {
              case Outcome::kForbidden:
                ex4.erase(ex4.begin() + static_cast<std::ptrdiff_t>(i4));
                removed = true;
                break;
              case Outcome::kNone:
                break;
              case Outcome::kOutOfReach:
                out.notes.push_back(
                    {" The angle is out of range. The max angle is" + fixed_field(180 * r.thmax / kPi, 8, 3), true});
                break;
              case Outcome::kSolutions:
                for (int s = 0; s < r.count; ++s) {
                  Stick stick;
                  stick.band = input.band;
                  stick.residual_level = level;
                  stick.ejectile_level = ex3;
                  stick.beam_energy = t;
                  stick.angle = k.theta;
                  stick.solution = s;
                  store(r.solutions[static_cast<std::size_t>(s)], stick, input, out);
                }
                break;
            }
          }
          if (!removed) ++i4;
        }
      }
    }
  }
  return out;
}

}  // namespace ferund
