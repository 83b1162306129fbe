// The rigidity of an ion against a calculation in SI units written here
// (gamma and beta from the kinetic energy, the momentum in kg m/s over the
// charge in coulombs), and the ion's mass against the measured mass of the
// alpha particle.
#include "kinematics/rigidity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ferund {
namespace {

// CODATA 2018.
constexpr double kElementaryCharge = 1.602176634e-19;  // C
constexpr double kLightSpeed = 299792458;              // m/s
constexpr double kElectronMev = 0.51099895000;
constexpr double kMevPerU = 931.49410242;
constexpr double kAlphaMev = 3727.3794066;  // the bare 4He nucleus
constexpr double kHelium4AtomU = 4.00260325413;

// B rho = gamma m v / (q e) with m in kg and c in m/s.
double si_rigidity(double t_mev, double mass_mev, int charge) {
  const double joule_per_mev = 1e6 * kElementaryCharge;
  const double mass_kg = mass_mev * joule_per_mev / (kLightSpeed * kLightSpeed);
  // gamma beta = sqrt(gamma^2 - 1), from gamma - 1 = T / m without
  // cancellation at low energy.
  const double gamma_less_one = t_mev / mass_mev;
  const double gamma_beta = std::sqrt(gamma_less_one * (gamma_less_one + 2));
  return gamma_beta * mass_kg * kLightSpeed / (charge * kElementaryCharge);
}

TEST(IonRigidity, AgreesWithTheSiCalculation) {
  struct Case {
    double t, mass;
    int charge;
  };
  for (const Case& c : {Case{35, 938.272, 1}, Case{12.886874, 2808.921, 1}, Case{20, kAlphaMev, 2},
                        Case{20, kAlphaMev + kElectronMev, 1}, Case{1000, 938.272, 1}, Case{1e-4, 11174.86, 6}}) {
    const auto b = ion_rigidity(c.t, c.mass, c.charge);
    ASSERT_TRUE(b);
    EXPECT_NEAR(*b / si_rigidity(c.t, c.mass, c.charge), 1, 1e-12) << c.t << " MeV, q " << c.charge;
  }
  EXPECT_FALSE(ion_rigidity(5, 939.565, 0));
}

TEST(IonRigidity, TheIonLacksItsChargeInElectrons) {
  const double atom = kHelium4AtomU * kMevPerU;
  // The atomic mass less two electron masses is the alpha particle, within
  // the 79 eV that binds helium's electrons.
  EXPECT_EQ(electrons_removed(2, 4, 2, false), 2);
  EXPECT_NEAR(ion_mass(atom, electrons_removed(2, 4, 2, false), kElectronMev), kAlphaMev, 1e-4);
  // With nuclear masses the kinematics has the bare nucleus already: 4He+
  // has one electron back, and is the same ion as from the atomic mass.
  const double nucleus = atom - 2 * kElectronMev;
  EXPECT_EQ(electrons_removed(2, 4, 1, true), -1);
  EXPECT_DOUBLE_EQ(ion_mass(nucleus, electrons_removed(2, 4, 1, true), kElectronMev),
                   ion_mass(atom, electrons_removed(2, 4, 1, false), kElectronMev));
  EXPECT_EQ(electrons_removed(2, 4, 2, true), 0);
  // An electron is no atom: it lacks no electron.
  EXPECT_EQ(electrons_removed(-1, -1, 1, false), 0);
  EXPECT_EQ(electrons_removed(-1, -1, 1, true), 0);
  // 20 MeV 4He+ and 4He2+: the rigidity of the singly charged ion is twice
  // that of the bare one, less its heavier mass's share.
  const double one = *ion_rigidity(20, atom - kElectronMev, 1);
  const double two = *ion_rigidity(20, kAlphaMev, 2);
  EXPECT_NEAR(one, si_rigidity(20, atom - kElectronMev, 1), 1e-12);
  EXPECT_GT(one, 2 * two);
  EXPECT_NEAR(one / (2 * two), 1, 1e-4);
}

TEST(IonRigidity, BackFromTheRigidityAndTheRadius) {
  for (double t : {1e-6, 0.01, 2.5, 35.0, 1000.0}) {
    for (int q : {1, 2, 6}) {
      const double m = 11174.86;
      const double b = *ion_rigidity(t, m, q);
      const auto back = kinetic_energy_of_rigidity(b, m, q);
      ASSERT_TRUE(back);
      EXPECT_NEAR(*back / t, 1, 1e-12) << t << " MeV, q " << q;
    }
  }
  EXPECT_EQ(*kinetic_energy_of_rigidity(0, 938.272, 1), 0);
  EXPECT_FALSE(kinetic_energy_of_rigidity(-0.1, 938.272, 1));
  EXPECT_FALSE(kinetic_energy_of_rigidity(1, 938.272, 0));
  // 1 T m in 1.5 T bends on 66.67 cm, and back.
  EXPECT_NEAR(orbit_radius_cm(1, 1.5), 200.0 / 3, 1e-12);
  EXPECT_NEAR(rigidity_of_radius(200.0 / 3, 1.5), 1, 1e-12);
}

}  // namespace
}  // namespace ferund
