#pragma once
// The atomic-mass table in u, A from -1 to 300, Z from -1 to 200. An entry
// never set, and any lookup outside the ranges, reads 0.
#include <vector>
#include <cstddef>

namespace ferund {

class MassTable {
 public:
  static constexpr int kAMin = -1, kAMax = 300, kZMin = -1, kZMax = 200;

  static bool in_range(long a, long z) { return a >= kAMin && a <= kAMax && z >= kZMin && z <= kZMax; }
  double mass_u(long a, long z) const { return in_range(a, z) ? table_[index(a, z)] : 0.0; }
  void set(long a, long z, double u) {
    if (in_range(a, z)) table_[index(a, z)] = u;
  }

 private:
  static constexpr int kZCount = kZMax - kZMin + 1;
  static std::size_t index(long a, long z) { return static_cast<std::size_t>((a - kAMin) * kZCount + (z - kZMin)); }
  // On the heap: the table is some 490 KB, too large for a stack.
  std::vector<double> table_ = std::vector<double>(static_cast<std::size_t>((kAMax - kAMin + 1) * kZCount));
};

}  // namespace ferund
