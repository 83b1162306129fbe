#include "kinematics/sweep.h"

#include <cmath>
#include <string>

#include "plotfile/lines.h"

namespace ferund {

void cmstolab(const ctol& c, double level, points& pts, std::ostream& term) {
  const double t3 = lab_energy(c);
  if (!std::isfinite(t3)) return;
  if (pts.npts >= kPointCap) {
    if (!pts.full_reported) {
      pts.full_reported = true;
      write_free(term, "Point capacity of 10000 reached; further points are not stored.");
    }
    return;
  }
  const auto i = static_cast<std::size_t>(pts.npts++);
  pts.epts[i] = t3;
  pts.ipts[i] = pts.nreac;
  pts.expts[i] = level;
}

void go(blkst& b, const masses& table, points& pts, ctol& last, std::ostream& term, std::ostream& plot) {
  last.pi = kKinPi;
  double mg[4];
  bool missing = false;
  for (int k = 0; k < 4; ++k) {
    const auto ks = static_cast<std::size_t>(k);
    const double u = table.amass(b.ia[ks], b.iz[ks]);
    mg[k] = u * kMeVPerU;
    // A nucleus the table does not hold would be computed with mass 0.
    if (b.ia[ks] >= 1 && u == 0) {
      missing = true;
      write_free(term, "No mass in wallet.dat for A = " + std::to_string(b.ia[ks]) + ", Z = " + std::to_string(b.iz[ks]));
    }
  }
  if (missing) return;

  const double m1 = mg[kTarget];
  for (std::int32_t i2 = 0; i2 < b.nex2; ++i2) {
    for (std::int32_t ie = 0; ie < b.nebm; ++ie) {
      for (std::int32_t i3 = 0; i3 < b.nex3; ++i3) {
        // Each level present when the pass begins is examined once; a
        // forbidden one is struck and the list closes up behind it.
        std::int32_t i4 = 0;
        while (i4 < b.nex4) {
          const double level = b.ex4[static_cast<std::size_t>(i4)];
          Combination k{m1, b.ex2[static_cast<std::size_t>(i2)] + mg[kProjectile],
                        b.ex3[static_cast<std::size_t>(i3)] + mg[kEjectile], level + mg[kResidual],
                        b.ebm[static_cast<std::size_t>(ie)], 0};
          last.m3 = k.m3;
          last.m4 = k.m4;
          bool removed = false;
          for (std::int32_t ia = 0; ia < b.nang && !removed; ++ia) {
            k.theta = b.ang[static_cast<std::size_t>(ia)];
            const TwoBody r = solve(k);
            switch (r.outcome) {
              case Outcome::kForbidden:
                for (std::int32_t j = i4; j + 1 < b.nex4; ++j)
                  b.ex4[static_cast<std::size_t>(j)] = b.ex4[static_cast<std::size_t>(j + 1)];
                --b.nex4;
                removed = true;
                break;
              case Outcome::kNone:
                break;
              case Outcome::kOutOfReach: {
                const std::string line =
                    " The angle is out of range. The max angle is" + fixed_field(180 * r.thmax / kKinPi, 8, 3);
                plot << '#' << line << '\n';
                term << line << '\n';
                break;
              }
              case Outcome::kSolutions:
                for (int s = 0; s < r.count; ++s) {
                  last = r.solutions[static_cast<std::size_t>(s)];
                  cmstolab(last, level, pts, term);
                }
                break;
            }
          }
          if (!removed) ++i4;
        }
      }
    }
  }
}

}  // namespace ferund
