#pragma once
// The program-wide records of one run. Every list has a fixed capacity and a
// count of the elements in use; the elements in use are the first ones.
// Lists are 0-based here: element i of a list is entry i+1 of its count.
#include <array>
#include <cstdint>

namespace ferund {

inline constexpr int kListCap = 10000;

// Reaction slots, always in this order.
enum Slot { kTarget = 0, kProjectile = 1, kEjectile = 2, kResidual = 3 };

// The reaction in hand: value lists, level lists and the four partners.
struct blkst {
  std::array<double, kListCap> ebm{};  // beam kinetic energies, MeV
  std::array<double, kListCap> ang{};  // laboratory angles, rad
  std::array<double, kListCap> ex2{};  // projectile excitation energies, MeV
  std::array<double, kListCap> ex3{};  // ejectile excitation energies, MeV
  std::array<double, kListCap> ex4{};  // residual excitation energies, MeV
  std::array<std::int32_t, 4> iz{};    // Z of the four slots
  std::array<std::int32_t, 4> ia{};    // A of the four slots
  std::int32_t nebm = 0, nang = 0, nex2 = 0, nex3 = 0, nex4 = 0;
};

// The plotted points. Each point also carries the excitation energy of the
// residual level that produced it, which its level label shows.
struct points {
  std::int32_t nreac = 0;  // reactions finished, = band of the reaction being swept
  std::int32_t npts = 0;
  std::array<double, kListCap> epts{};         // ejectile lab kinetic energy, MeV
  std::array<std::int32_t, kListCap> ipts{};  // band
  std::array<double, kListCap> expts{};        // residual level energy, MeV
  bool full_reported = false;                  // capacity message written this run
};

// Start-up values of a run. The angle default is 10 degrees converted with
// pi rounded to nine decimals, not the exact 10-degree value.
inline void startup(blkst& b, points& p) {
  b = blkst{};
  p = points{};
  b.iz = {1, 1, 1, 1};
  b.ia = {1, 1, 1, 1};
  b.nebm = b.nang = b.nex2 = b.nex3 = b.nex4 = 1;
  b.ebm[0] = 10.0;
  b.ang[0] = 0.17453292522222222;
}

}  // namespace ferund
