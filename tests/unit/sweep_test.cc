#include "kinematics/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kinematics/twobody.h"
#include "nucdata/masses.h"
#include "run/records.h"

namespace ferund {
namespace {

constexpr double kMeVPerAtomicUnit = 931.50201416015625;

double rad(double degrees) { return degrees * kKinPi / 180; }

struct Nuc {
  int a, z;
};
constexpr Nuc kGamma{0, 0}, kNeutron{1, 0}, kProton{1, 1}, kDeuteron{2, 1}, kTriton{3, 1}, kAlpha{4, 2};
constexpr Nuc kC11{11, 6}, kC12{12, 6}, kO16{16, 8}, kAl26{26, 13}, kSi26{26, 14}, kSi28{28, 14};

// Atomic masses in u as the mass table holds them: wallet.dat's AME2020
// excess (MeV) / 931.5 + A.
struct Entry {
  Nuc n;
  double excess;
};
const Entry kWallet[] = {
    {kNeutron, 8.0713181}, {kProton, 7.2889711},  {kDeuteron, 13.135723}, {kTriton, 14.949811},
    {kAlpha, 2.4249159},   {kC11, 10.649397},     {kC12, 0.0},            {kO16, -4.737002},
    {kAl26, -12.21014},    {kSi26, -7.141003},    {kSi28, -21.49280},
};

const std::string kCapacityLine = " Point capacity of 10000 reached; further points are not stored.\n";

class Sweep : public ::testing::Test {
 protected:
  void SetUp() override {
    startup(*b, *pts);
    for (const Entry& e : kWallet) table->set(e.n.a, e.n.z, e.excess / 931.5 + e.n.a);
  }

  void reaction(Nuc target, Nuc projectile, Nuc ejectile, Nuc residual) {
    const Nuc slots[4] = {target, projectile, ejectile, residual};
    for (std::size_t k = 0; k < 4; ++k) {
      b->ia[k] = slots[k].a;
      b->iz[k] = slots[k].z;
    }
  }
  static void fill(std::array<double, kListCap>& list, std::int32_t& count, std::initializer_list<double> values) {
    count = 0;
    for (double v : values) list[static_cast<std::size_t>(count++)] = v;
  }
  void energies(std::initializer_list<double> v) { fill(b->ebm, b->nebm, v); }
  void degrees(std::initializer_list<double> v) {
    b->nang = 0;
    for (double d : v) b->ang[static_cast<std::size_t>(b->nang++)] = rad(d);
  }
  void residual_levels(std::initializer_list<double> v) { fill(b->ex4, b->nex4, v); }
  void ejectile_levels(std::initializer_list<double> v) { fill(b->ex3, b->nex3, v); }
  void projectile_levels(std::initializer_list<double> v) { fill(b->ex2, b->nex2, v); }

  void run() { go(*b, *table, *pts, last, term, plot); }

  std::vector<double> levels_left() const { return {b->ex4.begin(), b->ex4.begin() + b->nex4}; }
  std::vector<double> energies_stored() const { return {pts->epts.begin(), pts->epts.begin() + pts->npts}; }
  std::vector<double> levels_stored() const { return {pts->expts.begin(), pts->expts.begin() + pts->npts}; }
  std::vector<std::int32_t> bands_stored() const { return {pts->ipts.begin(), pts->ipts.begin() + pts->npts}; }

  double mev(int slot) const {
    const auto k = static_cast<std::size_t>(slot);
    return table->amass(b->ia[k], b->iz[k]) * kMeVPerAtomicUnit;
  }
  // The energies one combination contributes, forward first.
  std::vector<double> combination(double ex2, double ex3, double ex4, double t, double theta) const {
    const Combination c{mev(kTarget), ex2 + mev(kProjectile), ex3 + mev(kEjectile), ex4 + mev(kResidual), t, theta};
    const TwoBody r = solve(c);
    std::vector<double> out;
    if (r.outcome == Outcome::kSolutions)
      for (int s = 0; s < r.count; ++s) out.push_back(lab_energy(r.solutions[static_cast<std::size_t>(s)]));
    return out;
  }

  std::unique_ptr<blkst> b = std::make_unique<blkst>();
  std::unique_ptr<points> pts = std::make_unique<points>();
  std::unique_ptr<masses> table = std::make_unique<masses>();
  ctol last;
  std::ostringstream term, plot;
};

// 28Si(p,t)26Si at 35 MeV reaches 26Si levels up to about 11.78 MeV.
class SiPT : public Sweep {
 protected:
  void SetUp() override {
    Sweep::SetUp();
    reaction(kSi28, kProton, kTriton, kSi26);
    energies({35});
    degrees({10});
  }
};

// ---------------------------------------------------------------------------
// Lists and level removal.

TEST_F(SiPT, AnEmptyListGivesNothing) {
  struct Empty {
    const char* list;
    std::int32_t blkst::*count;
  };
  const Empty cases[] = {
      {"residual levels", &blkst::nex4}, {"angles", &blkst::nang},           {"beam energies", &blkst::nebm},
      {"ejectile levels", &blkst::nex3}, {"projectile levels", &blkst::nex2},
  };
  for (const Empty& e : cases) {
    SCOPED_TRACE(e.list);
    residual_levels({0, 20});  // 20 MeV is forbidden: struck only if examined
    (*b).*(e.count) = 0;
    run();
    EXPECT_EQ(0, pts->npts);
    EXPECT_EQ("", term.str());
    EXPECT_EQ("", plot.str());
    if (e.count != &blkst::nex4) {
      EXPECT_EQ(2, b->nex4);
    }
    (*b).*(e.count) = 1;
  }
}

TEST_F(SiPT, TopLevelsForbiddenAreStruck) {
  residual_levels({0, 1.7973, 10.827, 12.5, 20.0});
  run();
  EXPECT_EQ((std::vector<double>{0, 1.7973, 10.827}), levels_left());
  ASSERT_EQ(3, pts->npts);
  EXPECT_EQ((std::vector<double>{0, 1.7973, 10.827}), levels_stored());
  for (int i = 0; i < 3; ++i) {
    const double level = pts->expts[static_cast<std::size_t>(i)];
    EXPECT_DOUBLE_EQ(combination(0, 0, level, 35, rad(10)).at(0), pts->epts[static_cast<std::size_t>(i)]);
  }
  // Higher in the residual, slower triton.
  EXPECT_GT(pts->epts[0], pts->epts[1]);
  EXPECT_GT(pts->epts[1], pts->epts[2]);
  EXPECT_EQ("", term.str());
  EXPECT_EQ("", plot.str());
}

TEST_F(SiPT, ForbiddenLevelsAmongOpenOnesCloseUp) {
  // First, two in a row, and last forbidden.
  residual_levels({15.0, 0.0, 20.0, 25.0, 1.7973, 30.0});
  run();
  EXPECT_EQ((std::vector<double>{0, 1.7973}), levels_left());
  EXPECT_EQ((std::vector<double>{0, 1.7973}), levels_stored());
  const std::vector<double> want = {combination(0, 0, 0, 35, rad(10)).at(0),
                                    combination(0, 0, 1.7973, 35, rad(10)).at(0)};
  EXPECT_EQ(want, energies_stored());
}

TEST_F(SiPT, ThreeAnglesAndOneForbiddenLevel) {
  degrees({10, 20, 30});
  residual_levels({15.0, 1.7973});
  run();
  EXPECT_EQ((std::vector<double>{1.7973}), levels_left());
  ASSERT_EQ(3, pts->npts);
  EXPECT_EQ((std::vector<double>{1.7973, 1.7973, 1.7973}), levels_stored());
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(combination(0, 0, 1.7973, 35, b->ang[static_cast<std::size_t>(i)]).at(0),
                     pts->epts[static_cast<std::size_t>(i)]);
}

// A level struck at one beam energy stays struck at the next, where it
// would be open.
TEST_F(SiPT, RemovalLastsForLaterBeamEnergies) {
  energies({30, 35});
  residual_levels({0, 10.5});
  run();
  EXPECT_EQ((std::vector<double>{0}), levels_left());
  EXPECT_EQ((std::vector<double>{combination(0, 0, 0, 30, rad(10)).at(0), combination(0, 0, 0, 35, rad(10)).at(0)}),
            energies_stored());
}

// An excited ejectile can make the final state too heavy; it is the
// residual level that goes, and the later ejectile levels see the short list.
TEST_F(SiPT, EjectileExcitationStrikesTheResidualLevel) {
  ejectile_levels({0, 10});
  residual_levels({0, 5});
  run();
  EXPECT_EQ((std::vector<double>{0}), levels_left());
  EXPECT_EQ((std::vector<double>{0, 5, 0}), levels_stored());
  EXPECT_EQ((std::vector<double>{combination(0, 0, 0, 35, rad(10)).at(0), combination(0, 0, 5, 35, rad(10)).at(0),
                                 combination(0, 10, 0, 35, rad(10)).at(0)}),
            energies_stored());
}

// Elastic scattering with the beam at rest sits exactly on the threshold:
// the level stays and gives nothing; the excited level above it is struck.
TEST_F(Sweep, ExactlyAtThresholdTheLevelStays) {
  reaction(kC12, kAlpha, kAlpha, kC12);
  energies({0});
  degrees({10, 20});
  residual_levels({0, 4.439});
  run();
  EXPECT_EQ((std::vector<double>{0}), levels_left());
  EXPECT_EQ(0, pts->npts);
  EXPECT_EQ("", term.str());
  EXPECT_EQ("", plot.str());
}

// A negative beam energy has no beam speed: nothing at all, and no level
// is struck, not even one far above the reach of any beam.
TEST_F(SiPT, NegativeBeamEnergyIsNothing) {
  energies({-5});
  residual_levels({0, 20.0});
  run();
  EXPECT_EQ((std::vector<double>{0, 20.0}), levels_left());
  EXPECT_EQ(0, pts->npts);
  EXPECT_EQ("", term.str());
  EXPECT_EQ("", plot.str());
}

// An angle that is not a number has no lab direction: no point and no line,
// in single- and double-valued kinematics alike.
TEST_F(SiPT, AngleNotANumberStoresNothing) {
  b->ang[0] = std::numeric_limits<double>::quiet_NaN();
  residual_levels({0, 1.7973});
  run();
  EXPECT_EQ(0, pts->npts);
  EXPECT_EQ("", term.str());
  EXPECT_EQ("", plot.str());
  EXPECT_EQ((std::vector<double>{0, 1.7973}), levels_left());

  reaction(kProton, kC12, kC12, kProton);  // inverse elastic, double-valued
  energies({120});
  residual_levels({0});
  run();
  EXPECT_EQ(0, pts->npts);
  EXPECT_EQ("", term.str());
  EXPECT_EQ("", plot.str());
}

// ---------------------------------------------------------------------------
// The points.

// Projectile level, beam energy, ejectile level, residual level, angle,
// outermost first; a double-valued angle gives its two points together,
// forward first.
TEST_F(Sweep, PointsFollowTheLoopNesting) {
  reaction(kProton, kC12, kC12, kProton);  // inverse elastic, a cone of 4.8 deg
  projectile_levels({0, 1.0});
  energies({60, 120});
  ejectile_levels({0, 1.5});
  residual_levels({0, 0.5});
  degrees({1, 3});
  run();
  std::vector<double> want, want_levels;
  for (double ex2 : {0.0, 1.0})
    for (double t : {60.0, 120.0})
      for (double ex3 : {0.0, 1.5})
        for (double ex4 : {0.0, 0.5})
          for (double deg : {1.0, 3.0}) {
            const std::vector<double> e = combination(ex2, ex3, ex4, t, rad(deg));
            ASSERT_EQ(2u, e.size());
            EXPECT_GT(e[0], e[1]);
            want.insert(want.end(), e.begin(), e.end());
            want_levels.insert(want_levels.end(), 2, ex4);
          }
  ASSERT_EQ(static_cast<std::int32_t>(want.size()), pts->npts);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(want[i], pts->epts[i]) << i;
  EXPECT_EQ(want_levels, levels_stored());
}

// Elastic scattering straight ahead transfers no momentum: the alpha of
// 12C(a,a) at 0 degrees keeps the full beam energy.
TEST_F(Sweep, StraightThroughElasticKeepsTheBeamEnergy) {
  reaction(kC12, kAlpha, kAlpha, kC12);
  energies({100});
  degrees({0});
  run();
  ASSERT_EQ(1, pts->npts);
  EXPECT_NEAR(100.0, pts->epts[0], 1e-9);
}

TEST_F(SiPT, PointsCarryTheBandAndTheirLevel) {
  pts->nreac = 2;
  residual_levels({0, 1.7973, 2.78705});
  run();
  EXPECT_EQ((std::vector<std::int32_t>{2, 2, 2}), bands_stored());
  EXPECT_EQ((std::vector<double>{0, 1.7973, 2.78705}), levels_stored());

  // The next reaction appends in its own band.
  pts->nreac = 3;
  residual_levels({0.0, 3.33635});
  run();
  EXPECT_EQ((std::vector<std::int32_t>{2, 2, 2, 3, 3}), bands_stored());
  EXPECT_EQ((std::vector<double>{0, 1.7973, 2.78705, 0, 3.33635}), levels_stored());
}

// Neutron capture on hydrogen seen in the deuteron: the residual is the
// photon (A 0, not in the table, mass 0), which moves at the speed of light
// in the CM and carries the CM momentum as its energy.
TEST_F(Sweep, MasslessResidual) {
  reaction(kProton, kNeutron, kDeuteron, kGamma);
  energies({10});
  degrees({2});
  run();
  EXPECT_EQ("", term.str());
  ASSERT_EQ(2, pts->npts);
  EXPECT_TRUE(std::isfinite(pts->epts[0]) && std::isfinite(pts->epts[1]));
  EXPECT_GT(pts->epts[0], pts->epts[1]);
  EXPECT_EQ(0.0, last.m4);
  EXPECT_EQ(1.0, last.b4cm);
  EXPECT_EQ(last.bcm, last.g4);
  EXPECT_EQ(rad(2), last.thlab);
  EXPECT_EQ(kKinPi, last.pi);
  const double m1 = mev(kTarget), m2 = mev(kProjectile), md = mev(kEjectile);
  const double w = std::sqrt(m1 * m1 + m2 * m2 + 2 * m1 * (m2 + 10));
  EXPECT_LT(std::fabs(last.e4cm - (w * w - md * md) / (2 * w)) / last.e4cm, 1e-9);
}

// A gamma beam: A 0 needs no table mass.
TEST_F(Sweep, GammaBeamNeedsNoTableMass) {
  reaction(kC12, kGamma, kNeutron, kC11);
  energies({30});
  degrees({45});
  run();
  EXPECT_EQ("", term.str());
  ASSERT_EQ(1, pts->npts);
  EXPECT_DOUBLE_EQ(combination(0, 0, 0, 30, rad(45)).at(0), pts->epts[0]);
}

// ---------------------------------------------------------------------------
// Angles out of reach.

// Elastic scattering of a beam twice as heavy as the target: sin(thmax) =
// m1/m2 = 1/2, a cone of exactly 30 degrees.
class HalfMassTarget : public Sweep {
 protected:
  void SetUp() override {
    Sweep::SetUp();
    table->set(kDeuteron.a, kDeuteron.z, 2.0);
    table->set(kAlpha.a, kAlpha.z, 4.0);
    reaction(kDeuteron, kAlpha, kAlpha, kDeuteron);
    energies({40});
  }
};

const char* const kLine30 = " The angle is out of range. The max angle is  30.000\n";

TEST_F(HalfMassTarget, OutOfRangeGoesToThePlotFileFirst) {
  degrees({40});
  go(*b, *table, *pts, last, term, term);
  EXPECT_EQ("#" + std::string(kLine30) + kLine30, term.str());
  EXPECT_EQ(0, pts->npts);
  EXPECT_EQ((std::vector<double>{0}), levels_left());
}

TEST_F(HalfMassTarget, TwoAnglesOutOfRangeGiveTwoLinesEach) {
  degrees({20, 35, 150});
  go(*b, *table, *pts, last, term, term);
  const std::string pair = "#" + std::string(kLine30) + kLine30;
  EXPECT_EQ(pair + pair, term.str());
  EXPECT_EQ(2, pts->npts);  // both branches at 20 degrees
}

TEST_F(HalfMassTarget, SeparateStreamsEachGetTheirLines) {
  degrees({35, 150});
  run();
  EXPECT_EQ("#" + std::string(kLine30) + "#" + kLine30, plot.str());
  EXPECT_EQ(std::string(kLine30) + kLine30, term.str());
}

// Recoil of the target nucleus in elastic scattering, 4He(16O,a), with
// masses of exactly 4 u and 16 u: the branch value is exactly zero, one point
// per angle up to 90 degrees.
TEST_F(Sweep, RecoilReachesNinetyDegrees) {
  table->set(kAlpha.a, kAlpha.z, 4.0);
  table->set(kO16.a, kO16.z, 16.0);
  reaction(kAlpha, kO16, kAlpha, kO16);
  energies({64});
  b->nang = 3;
  b->ang[0] = rad(30);
  b->ang[1] = kKinPi / 2;
  b->ang[2] = rad(100);
  run();
  ASSERT_EQ(2, pts->npts);
  // The recoil energy, T3 = 2 m1 p^2 cos^2 / (Etot^2 - p^2 cos^2).
  const double m1 = 4 * kMeVPerAtomicUnit, m2 = 16 * kMeVPerAtomicUnit;
  const double p_sq = 64 * (64 + 2 * m2), etot = m1 + m2 + 64, c2 = 0.75;
  const double recoil = 2 * m1 * p_sq * c2 / (etot * etot - p_sq * c2);
  EXPECT_LT(std::fabs(pts->epts[0] - recoil) / recoil, 1e-9) << pts->epts[0] << " vs " << recoil;
  // At 90 degrees the target is left at rest.
  EXPECT_NEAR(0.0, pts->epts[1], 1e-9);
  EXPECT_EQ("# The angle is out of range. The max angle is  90.000\n", plot.str());
  EXPECT_EQ(" The angle is out of range. The max angle is  90.000\n", term.str());
}

// ---------------------------------------------------------------------------
// Partners the mass table does not hold.

TEST_F(SiPT, MissingMassIsNamedAndStopsTheReaction) {
  table->set(kSi26.a, kSi26.z, 0);
  residual_levels({0, 1.7973, 20.0});
  run();
  EXPECT_EQ(" No mass in wallet.dat for A = 26, Z = 14\n", term.str());
  EXPECT_EQ("", plot.str());
  EXPECT_EQ(0, pts->npts);
  EXPECT_EQ((std::vector<double>{0, 1.7973, 20.0}), levels_left());
}

TEST_F(SiPT, MissingMassesInSlotOrderEvenWithNoLevels) {
  table->set(kSi28.a, kSi28.z, 0);
  table->set(kTriton.a, kTriton.z, 0);
  table->set(kSi26.a, kSi26.z, 0);
  b->nex4 = 0;
  run();
  EXPECT_EQ(
      " No mass in wallet.dat for A = 28, Z = 14\n"
      " No mass in wallet.dat for A = 3, Z = 1\n"
      " No mass in wallet.dat for A = 26, Z = 14\n",
      term.str());
  EXPECT_EQ(0, pts->npts);
}

TEST_F(Sweep, MissingMassCasesByTable) {
  struct Missing {
    const char* name;
    Nuc slots[4];
    std::string lines;
  };
  const Missing cases[] = {
      {"26Al(p,p)26Al without 26Al",
       {{26, 13}, kProton, kProton, {26, 13}},
       " No mass in wallet.dat for A = 26, Z = 13\n No mass in wallet.dat for A = 26, Z = 13\n"},
      {"A beyond the table", {{301, 14}, kProton, kProton, {301, 14}},
       " No mass in wallet.dat for A = 301, Z = 14\n No mass in wallet.dat for A = 301, Z = 14\n"},
      {"Z beyond the table", {{28, 201}, kProton, kProton, {28, 201}},
       " No mass in wallet.dat for A = 28, Z = 201\n No mass in wallet.dat for A = 28, Z = 201\n"},
  };
  table->set(kAl26.a, kAl26.z, 0);
  energies({20});
  degrees({30});
  for (const Missing& m : cases) {
    SCOPED_TRACE(m.name);
    term.str("");
    reaction(m.slots[0], m.slots[1], m.slots[2], m.slots[3]);
    run();
    EXPECT_EQ(m.lines, term.str());
    EXPECT_EQ(0, pts->npts);
    EXPECT_EQ("", plot.str());
  }
}

// ---------------------------------------------------------------------------
// The point capacity.

TEST_F(SiPT, CapacityKeepsTheFirstTenThousand) {
  residual_levels({0, 1.7973});
  b->nang = kListCap;
  for (int i = 0; i < kListCap; ++i) b->ang[static_cast<std::size_t>(i)] = i * (kKinPi / kListCap);
  run();
  EXPECT_EQ(10000, pts->npts);
  EXPECT_EQ(kCapacityLine, term.str());
  // The first 10000 are the ground state at every angle.
  for (int i = 0; i < kListCap; ++i) ASSERT_EQ(0.0, pts->expts[static_cast<std::size_t>(i)]) << i;
  EXPECT_DOUBLE_EQ(combination(0, 0, 0, 35, b->ang[9999]).at(0), pts->epts[9999]);

  // Once per run.
  run();
  EXPECT_EQ(10000, pts->npts);
  EXPECT_EQ(kCapacityLine, term.str());
}

TEST_F(SiPT, ExactlyTenThousandNeedNoMessage) {
  residual_levels({0, 1.7973});
  b->nang = kListCap / 2;
  for (int i = 0; i < kListCap / 2; ++i) b->ang[static_cast<std::size_t>(i)] = i * (kKinPi / kListCap);
  run();
  EXPECT_EQ(10000, pts->npts);
  EXPECT_EQ("", term.str());
  EXPECT_EQ((std::vector<double>{0, 1.7973}), levels_left());

  // The next point is the first one too many.
  degrees({10});
  run();
  EXPECT_EQ(10000, pts->npts);
  EXPECT_EQ(kCapacityLine, term.str());
}

// ---------------------------------------------------------------------------
// cmstolab on its own.

ctol at_rest(double thcm) {
  // The CM at rest in the lab: the ejectile keeps its CM kinetic energy.
  ctol c;
  c.e3cm = 940.25;
  c.m3 = 938.25;
  c.b3cm = 0.065;
  c.gcm = 1;
  c.bcm = 0;
  c.thcm = thcm;
  return c;
}

TEST(Cmstolab, AppendsEnergyBandAndLevel) {
  auto pts = std::make_unique<points>();
  pts->nreac = 4;
  std::ostringstream term;
  cmstolab(at_rest(0.3), 1.25, *pts, term);
  cmstolab(at_rest(2.5), 3.5, *pts, term);
  ASSERT_EQ(2, pts->npts);
  EXPECT_EQ(2.0, pts->epts[0]);
  EXPECT_EQ(2.0, pts->epts[1]);
  EXPECT_EQ(4, pts->ipts[0]);
  EXPECT_EQ(1.25, pts->expts[0]);
  EXPECT_EQ(3.5, pts->expts[1]);
  EXPECT_EQ("", term.str());
}

TEST(Cmstolab, EnergyNotFiniteIsNotStored) {
  auto pts = std::make_unique<points>();
  std::ostringstream term;
  ctol nan_energy = at_rest(std::numeric_limits<double>::quiet_NaN());
  nan_energy.bcm = 0.01;  // cos(thcm) now counts
  cmstolab(nan_energy, 0, *pts, term);
  ctol infinite = at_rest(0);
  infinite.e3cm = std::numeric_limits<double>::infinity();
  cmstolab(infinite, 0, *pts, term);
  EXPECT_EQ(0, pts->npts);
  EXPECT_EQ("", term.str());

  // With the list full a non-finite solution is not "one too many".
  pts->npts = kPointCap;
  cmstolab(nan_energy, 0, *pts, term);
  EXPECT_EQ("", term.str());
  cmstolab(at_rest(0), 0, *pts, term);
  EXPECT_EQ(kCapacityLine, term.str());
  EXPECT_EQ(kPointCap, pts->npts);
}

}  // namespace
}  // namespace ferund
