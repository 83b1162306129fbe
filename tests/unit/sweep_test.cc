#include "kinematics/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "base/capacity.h"
#include "base/units.h"
#include "kinematics/twobody.h"
#include "render/notes.h"

namespace ferund {
namespace {

double rad(double degrees) { return degrees * kPi / 180; }

// Atomic masses in u as the mass table holds them: wallet.dat's AME2020
// excess (MeV) / 931.5 + A.
Partner nuc(std::int32_t a, std::int32_t z, double excess) { return {a, z, excess / 931.5 + a}; }

const Partner kGamma{0, 0, 0.0};
const Partner kNeutron = nuc(1, 0, 8.0713181), kProton = nuc(1, 1, 7.2889711), kDeuteron = nuc(2, 1, 13.135723),
              kTriton = nuc(3, 1, 14.949811), kAlpha = nuc(4, 2, 2.4249159);
const Partner kC11 = nuc(11, 6, 10.649397), kC12 = nuc(12, 6, 0.0), kO16 = nuc(16, 8, -4.737002),
              kSi26 = nuc(26, 14, -7.141003), kSi28 = nuc(28, 14, -21.49280);

Partner without_mass(Partner p) {
  p.mass_u = 0;
  return p;
}

// A note as the dialogue words it.
std::string line(const SweepNote& note) { return sweep_note_line(note, "wallet.dat"); }

class Sweep : public ::testing::Test {
 protected:
  void SetUp() override {
    in.beam_energies = {10};
    in.angles = {rad(10)};
    in.ejectile_levels = {0};
    in.residual_levels = {0};
  }

  void reaction(Partner target, Partner projectile, Partner ejectile, Partner residual) {
    in.partners = {target, projectile, ejectile, residual};
  }
  void degrees(std::initializer_list<double> v) {
    in.angles.clear();
    for (double d : v) in.angles.push_back(rad(d));
  }

  void run() { out = sweep_reaction(in); }

  // The notes as the terminal and the plot file receive them.
  std::string terminal() const {
    std::string s;
    for (const SweepNote& n : out.notes) s += line(n) + "\n";
    return s;
  }
  std::string plot() const {
    std::string s;
    for (const SweepNote& n : out.notes)
      if (sweep_note_in_plot(n)) s += "#" + line(n) + "\n";
    return s;
  }

  std::vector<double> energies_stored() const {
    std::vector<double> v;
    for (const Stick& s : out.sticks) v.push_back(s.energy);
    return v;
  }
  std::vector<double> levels_stored() const {
    std::vector<double> v;
    for (const Stick& s : out.sticks) v.push_back(s.residual_level);
    return v;
  }

  double mev(Slot slot) const { return in.partners[slot].mass_u * kMeVPerU; }
  // What solve gives for one combination, on the masses of the partners.
  TwoBody solved(double ex2, double ex3, double ex4, double t, double theta) const {
    return solve({mev(kTarget), ex2 + mev(kProjectile), ex3 + mev(kEjectile), ex4 + mev(kResidual), t, theta});
  }
  // The energies one combination contributes, forward first.
  std::vector<double> combination(double ex2, double ex3, double ex4, double t, double theta) const {
    const TwoBody r = solved(ex2, ex3, ex4, t, theta);
    std::vector<double> v;
    if (r.outcome == Outcome::kSolutions)
      for (int s = 0; s < r.count; ++s) v.push_back(lab_energy(r.solutions[static_cast<std::size_t>(s)]));
    return v;
  }

  SweepInput in;
  SweepResult out;
};

// 28Si(p,t)26Si at 35 MeV reaches 26Si levels up to about 11.78 MeV.
class SiPT : public Sweep {
 protected:
  void SetUp() override {
    Sweep::SetUp();
    reaction(kSi28, kProton, kTriton, kSi26);
    in.beam_energies = {35};
  }
};

// ---------------------------------------------------------------------------
// Lists and level removal.

TEST_F(SiPT, AnEmptyListGivesNothing) {
  using List = std::vector<double> SweepInput::*;
  struct Empty {
    const char* list;
    List member;
  };
  const Empty cases[] = {
      {"residual levels", &SweepInput::residual_levels},     {"angles", &SweepInput::angles},
      {"beam energies", &SweepInput::beam_energies},         {"ejectile levels", &SweepInput::ejectile_levels},
      {"projectile levels", &SweepInput::projectile_levels},
  };
  for (const Empty& e : cases) {
    SCOPED_TRACE(e.list);
    SetUp();
    in.residual_levels = {0, 20};  // 20 MeV is forbidden: struck only if examined
    (in.*(e.member)).clear();
    run();
    EXPECT_TRUE(out.sticks.empty());
    EXPECT_TRUE(out.notes.empty());
    EXPECT_EQ(in.residual_levels, out.residual_levels_left);
  }
}

TEST_F(SiPT, TopLevelsForbiddenAreStruck) {
  in.residual_levels = {0, 1.7973, 10.827, 12.5, 20.0};
  run();
  EXPECT_EQ((std::vector<double>{0, 1.7973, 10.827}), out.residual_levels_left);
  ASSERT_EQ(3u, out.sticks.size());
  EXPECT_EQ((std::vector<double>{0, 1.7973, 10.827}), levels_stored());
  for (const Stick& s : out.sticks) EXPECT_EQ(combination(0, 0, s.residual_level, 35, rad(10)).at(0), s.energy);
  // Higher in the residual, slower triton.
  EXPECT_GT(out.sticks[0].energy, out.sticks[1].energy);
  EXPECT_GT(out.sticks[1].energy, out.sticks[2].energy);
  EXPECT_TRUE(out.notes.empty());
}

TEST_F(SiPT, ForbiddenLevelsAmongOpenOnesCloseUp) {
  // First, two in a row, and last forbidden.
  in.residual_levels = {15.0, 0.0, 20.0, 25.0, 1.7973, 30.0};
  run();
  EXPECT_EQ((std::vector<double>{0, 1.7973}), out.residual_levels_left);
  EXPECT_EQ((std::vector<double>{0, 1.7973}), levels_stored());
  const std::vector<double> want = {combination(0, 0, 0, 35, rad(10)).at(0),
                                    combination(0, 0, 1.7973, 35, rad(10)).at(0)};
  EXPECT_EQ(want, energies_stored());
}

// A strike stops the angle loop for that level: the later angles give
// nothing for it, while the next level has all of them.
TEST_F(SiPT, ThreeAnglesAndOneForbiddenLevel) {
  degrees({10, 20, 30});
  in.residual_levels = {15.0, 1.7973};
  run();
  EXPECT_EQ((std::vector<double>{1.7973}), out.residual_levels_left);
  ASSERT_EQ(3u, out.sticks.size());
  EXPECT_EQ((std::vector<double>{1.7973, 1.7973, 1.7973}), levels_stored());
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(combination(0, 0, 1.7973, 35, in.angles[i]).at(0), out.sticks[i].energy);
}

// A level out of reach at one beam energy is reached at a higher one: the
// strike holds for its beam energy only.
TEST_F(SiPT, LevelOutOfReachAtOneBeamEnergyIsReachedAtTheNext) {
  in.beam_energies = {30, 35};
  in.residual_levels = {0, 10.5};
  run();
  EXPECT_EQ((std::vector<double>{0, 10.5}), out.residual_levels_left);
  EXPECT_EQ((std::vector<double>{combination(0, 0, 0, 30, rad(10)).at(0), combination(0, 0, 0, 35, rad(10)).at(0),
                                 combination(0, 0, 10.5, 35, rad(10)).at(0)}),
            energies_stored());
  // In the other order the level is struck at the lower energy, after its
  // stick at the higher one.
  in.beam_energies = {35, 30};
  run();
  EXPECT_EQ((std::vector<double>{0}), out.residual_levels_left);
  EXPECT_EQ((std::vector<double>{combination(0, 0, 0, 35, rad(10)).at(0), combination(0, 0, 10.5, 35, rad(10)).at(0),
                                 combination(0, 0, 0, 30, rad(10)).at(0)}),
            energies_stored());
}

// An excited ejectile can make the final state too heavy; it is the
// residual level that goes, and the later ejectile levels see the short list.
TEST_F(SiPT, EjectileExcitationStrikesTheResidualLevel) {
  in.ejectile_levels = {0, 10};
  in.residual_levels = {0, 5};
  run();
  EXPECT_EQ((std::vector<double>{0}), out.residual_levels_left);
  EXPECT_EQ((std::vector<double>{0, 5, 0}), levels_stored());
  EXPECT_EQ((std::vector<double>{combination(0, 0, 0, 35, rad(10)).at(0), combination(0, 0, 5, 35, rad(10)).at(0),
                                 combination(0, 10, 0, 35, rad(10)).at(0)}),
            energies_stored());
}

// Elastic scattering with the beam at rest sits exactly on the threshold:
// the level stays and gives nothing; the excited level above it is struck,
// and as nothing was reached the note gives its threshold.
TEST_F(Sweep, ExactlyAtThresholdTheLevelStays) {
  reaction(kC12, kAlpha, kAlpha, kC12);
  in.beam_energies = {0};
  degrees({10, 20});
  in.residual_levels = {0, 4.439};
  run();
  EXPECT_EQ((std::vector<double>{0}), out.residual_levels_left);
  EXPECT_TRUE(out.sticks.empty());
  ASSERT_EQ(1u, out.notes.size());
  const auto* below = std::get_if<BelowThreshold>(&out.notes[0]);
  ASSERT_NE(nullptr, below);
  // An excitation E of the residual in elastic scattering opens where
  // (m1 + m2 + E)^2 = s = (m1 + m2)^2 + 2 m1 T: T = E (2 (m1 + m2) + E) / (2 m1).
  const double m1 = mev(kTarget), m2 = mev(kProjectile);
  EXPECT_NEAR(4.439 * (2 * (m1 + m2) + 4.439) / (2 * m1), below->threshold, 1e-9);
  EXPECT_EQ(" No level is reachable. The threshold is   5.921 MeV\n", terminal());
}

// A negative beam energy has no beam speed: nothing at all, and no level
// is struck, not even one far above the reach of any beam.
TEST_F(SiPT, NegativeBeamEnergyIsNothing) {
  in.beam_energies = {-5};
  in.residual_levels = {0, 20.0};
  run();
  EXPECT_EQ((std::vector<double>{0, 20.0}), out.residual_levels_left);
  EXPECT_TRUE(out.sticks.empty());
  EXPECT_TRUE(out.notes.empty());
}

// An angle that is not a number has no lab direction: no stick and no note,
// in single- and double-valued kinematics alike.
TEST_F(SiPT, AngleNotANumberStoresNothing) {
  in.angles = {std::numeric_limits<double>::quiet_NaN()};
  in.residual_levels = {0, 1.7973};
  run();
  EXPECT_TRUE(out.sticks.empty());
  EXPECT_TRUE(out.notes.empty());
  EXPECT_EQ((std::vector<double>{0, 1.7973}), out.residual_levels_left);

  reaction(kProton, kC12, kC12, kProton);  // inverse elastic, double-valued
  in.beam_energies = {120};
  in.residual_levels = {0};
  run();
  EXPECT_TRUE(out.sticks.empty());
  EXPECT_TRUE(out.notes.empty());
}

// ---------------------------------------------------------------------------
// The sticks.

// Projectile level, beam energy, ejectile level, residual level, angle,
// outermost first; a double-valued angle gives its two sticks together,
// forward first, and each stick names the combination it came from.
TEST_F(Sweep, SticksFollowTheLoopNesting) {
  reaction(kProton, kC12, kC12, kProton);  // inverse elastic, a cone of 4.8 deg
  in.projectile_levels = {0, 1.0};
  in.beam_energies = {60, 120};
  in.ejectile_levels = {0, 1.5};
  in.residual_levels = {0, 0.5};
  degrees({1, 3});
  in.band = 5;
  run();
  std::size_t i = 0;
  for (double ex2 : {0.0, 1.0})
    for (double t : {60.0, 120.0})
      for (double ex3 : {0.0, 1.5})
        for (double ex4 : {0.0, 0.5})
          for (double deg : {1.0, 3.0}) {
            const TwoBody r = solved(ex2, ex3, ex4, t, rad(deg));
            ASSERT_EQ(2, r.count);
            EXPECT_GT(lab_energy(r.solutions[0]), lab_energy(r.solutions[1]));
            for (int s = 0; s < 2; ++s, ++i) {
              SCOPED_TRACE(i);
              ASSERT_LT(i, out.sticks.size());
              const Stick& got = out.sticks[i];
              const CmSolution& c = r.solutions[static_cast<std::size_t>(s)];
              EXPECT_EQ(lab_energy(c), got.energy);
              EXPECT_EQ(c.thcm, got.cm_angle);
              EXPECT_EQ(s + 1, got.rank);  // the forward solution is the faster one
              EXPECT_EQ(t == 60.0 ? 0u : 1u, got.beam_index);
              EXPECT_EQ(deg == 1.0 ? 0u : 1u, got.angle_index);
              EXPECT_EQ(ex2, got.projectile_level);
              EXPECT_EQ(5, got.band);
              EXPECT_EQ(ex4, got.residual_level);
              EXPECT_EQ(ex3, got.ejectile_level);
              EXPECT_EQ(t, got.beam_energy);
              EXPECT_EQ(rad(deg), got.angle);
            }
          }
  EXPECT_EQ(i, out.sticks.size());
  EXPECT_TRUE(out.notes.empty());
}

// Elastic scattering straight ahead transfers no momentum: the alpha of
// 12C(a,a) at 0 degrees keeps the full beam energy.
TEST_F(Sweep, StraightThroughElasticKeepsTheBeamEnergy) {
  reaction(kC12, kAlpha, kAlpha, kC12);
  in.beam_energies = {100};
  degrees({0});
  run();
  ASSERT_EQ(1u, out.sticks.size());
  EXPECT_NEAR(100.0, out.sticks[0].energy, 1e-9);
}

// Neutron capture on hydrogen seen in the deuteron: the residual is the
// photon (A 0, mass 0), which carries the rest of the energy as the rest of
// the momentum.
TEST_F(Sweep, MasslessResidual) {
  reaction(kProton, kNeutron, kDeuteron, kGamma);
  in.beam_energies = {10};
  degrees({2});
  run();
  EXPECT_TRUE(out.notes.empty());
  ASSERT_EQ(2u, out.sticks.size());
  EXPECT_GT(out.sticks[0].energy, out.sticks[1].energy);
  const double m1 = mev(kTarget), m2 = mev(kProjectile), md = mev(kEjectile);
  const double pbeam_sq = 10 * (10 + 2 * m2), etot = m1 + m2 + 10;
  for (const Stick& s : out.sticks) {
    ASSERT_TRUE(std::isfinite(s.energy));
    const double p3_sq = s.energy * (s.energy + 2 * md);
    const double egamma = etot - (s.energy + md);
    const double pgamma_sq = pbeam_sq + p3_sq - 2 * std::sqrt(pbeam_sq * p3_sq) * std::cos(rad(2));
    EXPECT_LT(std::fabs(egamma * egamma - pgamma_sq) / pgamma_sq, 1e-7) << s.rank;
  }
}

// A gamma beam: A 0 needs no table mass.
TEST_F(Sweep, GammaBeamNeedsNoTableMass) {
  reaction(kC12, kGamma, kNeutron, kC11);
  in.beam_energies = {30};
  degrees({45});
  run();
  EXPECT_TRUE(out.notes.empty());
  ASSERT_EQ(1u, out.sticks.size());
  EXPECT_EQ(combination(0, 0, 0, 30, rad(45)).at(0), out.sticks[0].energy);
}

// ---------------------------------------------------------------------------
// Angles out of reach.

// Elastic scattering of a beam twice as heavy as the target: sin(thmax) =
// m1/m2 = 1/2, a cone of exactly 30 degrees.
class HalfMassTarget : public Sweep {
 protected:
  void SetUp() override {
    Sweep::SetUp();
    reaction({2, 1, 2.0}, {4, 2, 4.0}, {4, 2, 4.0}, {2, 1, 2.0});
    in.beam_energies = {40};
  }
};

const std::string kLine30 = " The angle is out of range. The max angle is  30.000";

TEST_F(HalfMassTarget, OutOfRangeIsANoteForBothOutputs) {
  degrees({40});
  run();
  ASSERT_EQ(1u, out.notes.size());
  EXPECT_EQ(kLine30, line(out.notes[0]));
  EXPECT_TRUE(sweep_note_in_plot(out.notes[0]));
  EXPECT_TRUE(out.sticks.empty());
  EXPECT_EQ((std::vector<double>{0}), out.residual_levels_left);
}

TEST_F(HalfMassTarget, EachAngleOutOfRangeGivesItsNote) {
  degrees({35, 20, 150});
  run();
  EXPECT_EQ(kLine30 + "\n" + kLine30 + "\n", terminal());
  EXPECT_EQ("#" + kLine30 + "\n#" + kLine30 + "\n", plot());
  ASSERT_EQ(2u, out.sticks.size());  // both branches at 20 degrees
  EXPECT_EQ(1, out.sticks[0].rank);
  EXPECT_EQ(2, out.sticks[1].rank);
}

// Recoil of the target nucleus in elastic scattering, 4He(16O,a), with
// masses of exactly 4 u and 16 u: the branch value is exactly zero, one stick
// per angle up to 90 degrees.
TEST_F(Sweep, RecoilReachesNinetyDegrees) {
  reaction({4, 2, 4.0}, {16, 8, 16.0}, {4, 2, 4.0}, {16, 8, 16.0});
  in.beam_energies = {64};
  in.angles = {rad(30), kPi / 2, rad(100)};
  run();
  ASSERT_EQ(2u, out.sticks.size());
  // The recoil energy, T3 = 2 m1 p^2 cos^2 / (Etot^2 - p^2 cos^2).
  const double m1 = 4 * kMeVPerU, m2 = 16 * kMeVPerU;
  const double p_sq = 64 * (64 + 2 * m2), etot = m1 + m2 + 64, c2 = 0.75;
  const double recoil = 2 * m1 * p_sq * c2 / (etot * etot - p_sq * c2);
  EXPECT_LT(std::fabs(out.sticks[0].energy - recoil) / recoil, 1e-9) << out.sticks[0].energy << " vs " << recoil;
  // At 90 degrees the target is left at rest.
  EXPECT_NEAR(0.0, out.sticks[1].energy, 1e-9);
  EXPECT_EQ(" The angle is out of range. The max angle is  90.000\n", terminal());
  EXPECT_EQ("# The angle is out of range. The max angle is  90.000\n", plot());
}

// ---------------------------------------------------------------------------
// Beam energies below every threshold.

// 28Si(p,t) at 5 MeV: Q is -22.01 MeV, nothing is reached, and the note
// gives the threshold of the ground states, the first combination struck:
// for the table masses (excess / 931.5 + A) u at 931.50201416015625 MeV/u,
// ((m3 + m4)^2 - (m1 + m2)^2) / (2 m1) = 22.8149538 MeV.
TEST_F(SiPT, NothingReachedGivesTheThreshold) {
  in.beam_energies = {5};
  in.residual_levels = {0, 1.7973};
  run();
  EXPECT_TRUE(out.sticks.empty());
  EXPECT_TRUE(out.residual_levels_left.empty());
  ASSERT_EQ(1u, out.notes.size());
  const auto* below = std::get_if<BelowThreshold>(&out.notes[0]);
  ASSERT_NE(nullptr, below);
  EXPECT_EQ(5.0, below->beam_energy);
  EXPECT_NEAR(22.8149538, below->threshold, 1e-6);
  const std::string want = " No level is reachable. The threshold is  22.815 MeV\n";
  EXPECT_EQ(want, terminal());
  EXPECT_EQ("#" + want, plot());
}

// The note belongs to one pass over a beam energy, and only to a pass that
// struck a level but reached none and wrote no out-of-range line.
TEST_F(SiPT, ThresholdNoteOnlyWhereNothingWasReached) {
  struct Case {
    const char* name;
    std::vector<double> energies, levels;
    std::vector<double> thresholds;  // of the notes, in order
  };
  const Case cases[] = {
      {"the first level struck names it", {5}, {15.0, 0.0}, {38.3722923}},
      {"each energy its own pass", {5, 35, 6}, {0.0, 1.7973}, {22.8149538, 22.8149538}},
      {"a level reached", {35}, {0.0, 20.0}, {}},
      {"nothing struck", {-5}, {0.0, 20.0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in.beam_energies = c.energies;
    in.residual_levels = c.levels;
    run();
    std::vector<double> got;
    for (const SweepNote& n : out.notes) got.push_back(std::get<BelowThreshold>(n).threshold);
    ASSERT_EQ(c.thresholds.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(c.thresholds[i], got[i], 1e-6);
  }
  // The pass at 35 MeV gives its sticks all the same.
  in.beam_energies = {5, 35, 6};
  in.residual_levels = {0, 1.7973};
  run();
  EXPECT_EQ((std::vector<double>{0, 1.7973}), levels_stored());
  // No angle, nothing examined: no level is struck and nothing is said.
  in.angles.clear();
  run();
  EXPECT_TRUE(out.notes.empty());
}

// A double-valued reaction whose every angle lies beyond the cone has said
// why it gave nothing: no threshold note beside the out-of-range lines.
TEST_F(HalfMassTarget, OutOfRangeLinesNeedNoThresholdNote) {
  degrees({40});
  in.residual_levels = {0, 200};
  run();
  EXPECT_EQ((std::vector<double>{0}), out.residual_levels_left);
  EXPECT_EQ(kLine30 + "\n", terminal());
}

// ---------------------------------------------------------------------------
// Partners the mass table does not hold.

TEST_F(SiPT, MissingMassIsNamedAndStopsTheReaction) {
  in.partners[kResidual] = without_mass(kSi26);
  in.residual_levels = {0, 1.7973, 20.0};
  run();
  ASSERT_EQ(1u, out.notes.size());
  EXPECT_EQ(" No mass in wallet.dat for A = 26, Z = 14", line(out.notes[0]));
  EXPECT_FALSE(sweep_note_in_plot(out.notes[0]));
  EXPECT_TRUE(out.sticks.empty());
  // Nothing was examined, so nothing was struck.
  EXPECT_EQ((std::vector<double>{0, 1.7973, 20.0}), out.residual_levels_left);
}

TEST_F(Sweep, MissingMassesInSlotOrder) {
  struct Missing {
    const char* name;
    Partner slots[4];
    std::string lines;
  };
  const Partner al26{26, 13, 0.0}, heavy{301, 14, 0.0};
  const Missing cases[] = {
      {"28Si(p,t)26Si without 28Si, 3H, 26Si",
       {without_mass(kSi28), kProton, without_mass(kTriton), without_mass(kSi26)},
       " No mass in wallet.dat for A = 28, Z = 14\n"
       " No mass in wallet.dat for A = 3, Z = 1\n"
       " No mass in wallet.dat for A = 26, Z = 14\n"},
      {"26Al(p,p)26Al without 26Al",
       {al26, kProton, kProton, al26},
       " No mass in wallet.dat for A = 26, Z = 13\n No mass in wallet.dat for A = 26, Z = 13\n"},
      {"a wide A",
       {heavy, kProton, kProton, heavy},
       " No mass in wallet.dat for A = 301, Z = 14\n No mass in wallet.dat for A = 301, Z = 14\n"},
      // A 1 is a nucleon and needs a mass; A 0 is the photon and has none.
      {"a neutron beam without mass",
       {kC12, without_mass(kNeutron), kGamma, kC12},
       " No mass in wallet.dat for A = 1, Z = 0\n"},
  };
  for (const Missing& m : cases) {
    SCOPED_TRACE(m.name);
    reaction(m.slots[0], m.slots[1], m.slots[2], m.slots[3]);
    in.residual_levels = {0, 50};
    run();
    EXPECT_EQ(m.lines, terminal());
    EXPECT_EQ("", plot());
    EXPECT_TRUE(out.sticks.empty());
    EXPECT_EQ((std::vector<double>{0, 50}), out.residual_levels_left);
  }
  // The notes come even with nothing to sweep.
  reaction(without_mass(kSi28), kProton, kTriton, kSi26);
  in.residual_levels.clear();
  in.angles.clear();
  run();
  EXPECT_EQ(" No mass in wallet.dat for A = 28, Z = 14\n", terminal());
}

// ---------------------------------------------------------------------------
// A sink that wants no more sticks.

// A solution whose energy is not a finite number is no stick: a target so
// heavy that W squared overflows.
TEST_F(SiPT, EnergyNotFiniteIsNotStored) {
  in.partners[kTarget].mass_u = 1e300;
  ASSERT_EQ(Outcome::kSolutions, solved(0, 0, 0, 35, rad(10)).outcome);
  ASSERT_FALSE(std::isfinite(combination(0, 0, 0, 35, rad(10)).at(0)));
  run();
  EXPECT_TRUE(out.sticks.empty());
  EXPECT_TRUE(out.notes.empty());
  std::size_t heard = 0;
  out = sweep_reaction(in, [&heard](const Stick&) { return ++heard < 1; });
  EXPECT_EQ(0u, heard);
}

// The notes keep the order in which the sweep met their causes, whether
// the sticks are still wanted or not.
TEST_F(HalfMassTarget, NotesInTheOrderProduced) {
  struct Order {
    std::vector<double> degrees;
    std::string terminal, plot;
  };
  const Order cases[] = {
      {{20, 40}, kLine30 + "\n", "#" + kLine30 + "\n"},
      {{40, 20, 45}, kLine30 + "\n" + kLine30 + "\n", "#" + kLine30 + "\n#" + kLine30 + "\n"},
  };
  for (const Order& o : cases) {
    SCOPED_TRACE(o.terminal);
    in.angles.clear();
    for (double d : o.degrees) in.angles.push_back(rad(d));
    std::vector<Stick> heard;
    out = sweep_reaction(in, [&heard](const Stick& st) {
      heard.push_back(st);
      return false;
    });
    EXPECT_EQ(o.terminal, terminal());
    EXPECT_EQ(o.plot, plot());
    ASSERT_EQ(1u, heard.size());  // the forward branch at 20 degrees
    EXPECT_EQ(1, heard[0].rank);
    EXPECT_EQ(rad(20), heard[0].angle);
    EXPECT_TRUE(out.sticks.empty());
  }
}

// A scan of 51 angles over three beam energies that gives every kind of
// note: angles beyond the 30-degree cone, levels struck at 40 MeV (25 MeV
// in the residual, everything with the ejectile at 30 MeV), and at rest
// nothing reached but levels struck.
class PastTheRoom : public HalfMassTarget {
 protected:
  void SetUp() override {
    HalfMassTarget::SetUp();
    in.beam_energies = {40, 0, 40};
    in.ejectile_levels = {0, 1, 30};
    in.residual_levels = {0, 0.5, 25, 1};
    in.angles.clear();
    for (int d = 0; d <= 50; ++d) in.angles.push_back(rad(d));
    run();
    plain = out;
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    for (const SweepNote& n : out.notes) v.push_back(line(n));
    return v;
  }

  static void expect_same(const Stick& want, const Stick& got) {
    EXPECT_EQ(want.energy, got.energy);
    EXPECT_EQ(want.cm_angle, got.cm_angle);
    EXPECT_EQ(want.rank, got.rank);
    EXPECT_EQ(want.beam_index, got.beam_index);
    EXPECT_EQ(want.angle_index, got.angle_index);
    EXPECT_EQ(want.ejectile_level, got.ejectile_level);
    EXPECT_EQ(want.residual_level, got.residual_level);
  }

  SweepResult plain;
};

TEST_F(PastTheRoom, NotesAndStrikesAreThoseOfAPlainSweep) {
  ASSERT_GT(plain.sticks.size(), 200u);
  std::vector<std::string> plain_lines;
  for (const SweepNote& n : plain.notes) plain_lines.push_back(line(n));
  ASSERT_TRUE(std::any_of(plain.notes.begin(), plain.notes.end(),
                          [](const SweepNote& n) { return std::holds_alternative<BelowThreshold>(n); }));
  // A sink that has had enough after `wanted` sticks: those are the plain
  // sweep's first ones, and the notes and strikes are all there.
  const std::size_t last = plain.sticks.size() - 1;
  for (const std::size_t wanted : {std::size_t{1}, std::size_t{3}, std::size_t{50}, last, last + 1}) {
    SCOPED_TRACE(wanted);
    std::vector<Stick> heard;
    out = sweep_reaction(in, [&](const Stick& st) {
      heard.push_back(st);
      return heard.size() < wanted;
    });
    EXPECT_EQ(plain_lines, lines());
    EXPECT_EQ(plain.residual_levels_left, out.residual_levels_left);
    EXPECT_TRUE(out.sticks.empty());
    ASSERT_EQ(wanted, heard.size());
    for (std::size_t i = 0; i < wanted; ++i) expect_same(plain.sticks[i], heard[i]);
  }
}

// A sink that always wants more hears every stick as it is found, and the
// result keeps none of them.
TEST_F(PastTheRoom, ASinkHearsEveryStick) {
  std::vector<Stick> heard;
  out = sweep_reaction(in, [&heard](const Stick& st) {
    heard.push_back(st);
    return true;
  });
  ASSERT_EQ(plain.sticks.size(), heard.size());
  for (std::size_t i = 0; i < heard.size(); ++i) expect_same(plain.sticks[i], heard[i]);
  EXPECT_TRUE(out.sticks.empty());
  EXPECT_EQ(plain.notes.size(), out.notes.size());
}

// A note sink hears the notes in the order a plain sweep keeps them, and the
// result keeps none; each out-of-range note names its beam energy and angle
// by index and shares its combination's number with the notes of the same
// levels and beam energy only.
TEST_F(PastTheRoom, ANoteSinkHearsEveryNote) {
  std::vector<SweepNote> heard;
  out = sweep_reaction(in, {}, [&heard](const SweepNote& n) { heard.push_back(n); });
  EXPECT_TRUE(out.notes.empty());
  ASSERT_EQ(plain.notes.size(), heard.size());
  std::map<std::size_t, std::tuple<std::size_t, double, double>> combinations;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(line(plain.notes[i]), line(heard[i]));
    if (const auto* t = std::get_if<BelowThreshold>(&heard[i])) {
      EXPECT_EQ(in.beam_energies[t->beam_index], t->beam_energy);
    }
    const auto* b = std::get_if<BeyondLargestAngle>(&heard[i]);
    if (!b) continue;
    EXPECT_EQ(in.beam_energies[b->beam_index], b->beam_energy);
    EXPECT_EQ(in.angles[b->angle_index], b->angle);
    const auto levels = std::make_tuple(b->beam_index, b->ejectile_level, b->residual_level);
    const auto at = combinations.emplace(b->combination, levels).first;
    EXPECT_EQ(levels, at->second) << "combination " << b->combination;
  }
  // Both 40 MeV passes are beyond the cone, each level with its own number.
  std::set<std::tuple<std::size_t, double, double>> distinct;
  for (const auto& [number, levels] : combinations) distinct.insert(levels);
  EXPECT_EQ(combinations.size(), distinct.size());
  EXPECT_GE(combinations.size(), 4u);
}

}  // namespace
}  // namespace ferund
