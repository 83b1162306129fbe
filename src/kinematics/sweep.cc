#include "kinematics/sweep.h"

#include <cmath>
#include <optional>

namespace ferund {
namespace {

// What one pass over a beam energy has met, for the threshold note.
struct Pass {
  bool solved = false;       // some combination had a solution
  bool beyond_cone = false;  // some angle was out of reach
  std::optional<double> first_threshold;
};

// One combination of levels at one beam energy: what its sticks carry
// besides their own numbers.
struct Place {
  double projectile_level = 0, ejectile_level = 0, residual_level = 0;  // MeV
  double beam_energy = 0;                                               // MeV
  std::size_t beam_index = 0;
};

class Sweep {
 public:
  Sweep(const SweepInput& input, const StickSink& sink, const NoteSink& note_sink)
      : in_(input), sink_(sink), note_sink_(note_sink) {
    for (std::size_t a = 0; a < in_.angles.size(); ++a)
      if (std::isfinite(in_.angles[a])) last_finite_angle_ = a;
  }

  SweepResult run() {
    if (find_masses())
      for (const double projectile_level : in_.projectile_levels)
        for (std::size_t beam = 0; beam < in_.beam_energies.size(); ++beam) sweep_beam_energy(projectile_level, beam);
    out_.residual_levels_left = std::move(levels_);
    return std::move(out_);
  }

 private:
  // The table masses in MeV; a nucleus the table does not hold would be
  // computed with mass 0, so it is named and the reaction gives nothing. A
  // photon (A 0) has no mass to look up.
  bool find_masses() {
    for (std::size_t k = 0; k < 4; ++k) {
      const Partner& p = in_.partners[k];
      if (p.a >= 1 && p.mass_u == 0) {
        add_note(MissingMass{static_cast<Slot>(k), p.a, p.z});
        out_.masses_found = false;
      }
    }
    out_.ground = ground_masses(in_.partners);
    return out_.masses_found;
  }

  void sweep_beam_energy(double projectile_level, std::size_t beam) {
    Place at;
    at.projectile_level = projectile_level;
    at.beam_energy = in_.beam_energies[beam];
    at.beam_index = beam;
    // A level out of reach at one beam energy may be reached at another:
    // every energy starts from the full list.
    levels_ = in_.residual_levels;
    Pass pass;
    for (const double ejectile_level : in_.ejectile_levels) {
      at.ejectile_level = ejectile_level;
      // Each level present when the pass begins is examined once; a
      // forbidden one is struck and the list closes up behind it.
      std::size_t i = 0;
      while (i < levels_.size()) {
        at.residual_level = levels_[i];
        if (sweep_level(at, pass))
          levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(i));
        else
          ++i;
      }
    }
    if (!pass.solved && !pass.beyond_cone && pass.first_threshold)
      add_note(BelowThreshold{projectile_level, at.beam_energy, *pass.first_threshold, beam});
  }

  // One combination of levels over the angles; true when its residual level
  // is to be struck. The energy test does not depend on the angle, but
  // without an angle nothing is examined.
  bool sweep_level(const Place& at, Pass& pass) {
    if (in_.angles.empty()) return false;
    ++combination_;
    const FourMasses m{out_.ground.m1, at.projectile_level + out_.ground.m2, at.ejectile_level + out_.ground.m3,
                       at.residual_level + out_.ground.m4};
    const Channel channel = open_channel(m, at.beam_energy);
    if (channel.outcome == Outcome::kForbidden) {
      if (!pass.first_threshold) pass.first_threshold = threshold_energy(m);
      return true;
    }
    if (channel.outcome != Outcome::kSolutions) return false;
    std::size_t a = 0;
    for (; a < in_.angles.size() && wants_energies(); ++a) {
      switch (outcome_at(channel, in_.angles[a])) {
        case Outcome::kOutOfReach:
          note_beyond_cone(at, a, channel, pass);
          break;
        case Outcome::kSolutions:
          pass.solved = true;
          take(solve_at(channel, in_.angles[a]), at, a);
          break;
        default:
          break;
      }
    }
    if (a < in_.angles.size()) test_cone(at, a, channel, pass);
    return false;
  }

  // Once no stick is wanted, from angle `first` on: no stick can be handed on,
  // so only the out-of-range notes and the fact that a solution exists are
  // left to find. A single-valued level reaches every finite angle.
  void test_cone(const Place& at, std::size_t first, const Channel& channel, Pass& pass) {
    if (channel.single_valued) {
      if (last_finite_angle_ && *last_finite_angle_ >= first) pass.solved = true;
      return;
    }
    if (!channel.double_valued) return;  // D not a number: nothing at any angle
    for (std::size_t a = first; a < in_.angles.size(); ++a) {
      const Outcome o = outcome_at(channel, in_.angles[a]);
      if (o == Outcome::kOutOfReach) note_beyond_cone(at, a, channel, pass);
      if (o == Outcome::kSolutions) pass.solved = true;
    }
  }

  void note_beyond_cone(const Place& at, std::size_t angle, const Channel& channel, Pass& pass) {
    add_note(BeyondLargestAngle{at.projectile_level, at.beam_energy, at.ejectile_level, at.residual_level,
                                in_.angles[angle], channel.thmax, at.beam_index, angle, combination_ - 1});
    pass.beyond_cone = true;
  }

  void add_note(const SweepNote& note) {
    if (note_sink_)
      note_sink_(note);
    else
      out_.notes.push_back(note);
  }

  // Whether a laboratory energy can still change the result: a stick is
  // stored, or handed on to a sink that wants it.
  bool wants_energies() const { return wanted_; }

  // The solutions of one combination at one angle: each one a finite energy
  // gives is a stick. The two of a double-valued angle are ranked by their
  // energies.
  void take(const TwoBody& r, const Place& at, std::size_t angle) {
    double energy[2] = {0, 0};
    bool finite[2] = {false, false};
    for (std::size_t s = 0; s < static_cast<std::size_t>(r.count); ++s) {
      energy[s] = lab_energy(r.solutions[s]);
      finite[s] = std::isfinite(energy[s]);
    }
    for (std::size_t s = 0; s < static_cast<std::size_t>(r.count); ++s) {
      if (!finite[s] || !wanted_) continue;
      const std::size_t other = 1 - s;
      const int rank = r.count == 2 && finite[other] && energy[other] > energy[s] ? 2 : 1;
      // Made where it is kept, not copied there.
      Stick local;
      Stick& stick = sink_ ? local : out_.sticks.emplace_back();
      stick.energy = energy[s];
      stick.projectile_level = at.projectile_level;
      stick.ejectile_level = at.ejectile_level;
      stick.residual_level = at.residual_level;
      stick.beam_energy = at.beam_energy;
      stick.angle = in_.angles[angle];
      stick.cm_angle = r.solutions[s].thcm;
      stick.beam_index = at.beam_index;
      stick.angle_index = angle;
      stick.band = in_.band;
      stick.rank = rank;
      if (sink_) wanted_ = sink_(stick);
    }
  }

  const SweepInput& in_;
  const StickSink& sink_;
  const NoteSink& note_sink_;
  bool wanted_ = true;                                // sticks are still wanted
  std::size_t combination_ = 0;                       // combinations examined so far
  std::optional<std::size_t> last_finite_angle_;      // the angles beyond it give nothing
  std::vector<double> levels_ = in_.residual_levels;  // the residual levels of the current pass
  SweepResult out_;
};

}  // namespace

FourMasses ground_masses(const std::array<Partner, 4>& p) {
  return {p[kTarget].mass_u * kMeVPerU, p[kProjectile].mass_u * kMeVPerU, p[kEjectile].mass_u * kMeVPerU,
          p[kResidual].mass_u * kMeVPerU};
}

SweepResult sweep_reaction(const SweepInput& input, const StickSink& every_stick, const NoteSink& every_note) {
  return Sweep(input, every_stick, every_note).run();
}

}  // namespace ferund
