#pragma once
// The sweep of one reaction over projectile levels, beam energies, ejectile
// levels, residual levels and laboratory angles, outermost first.
#include <ostream>

#include "kinematics/twobody.h"
#include "nucdata/masses.h"
#include "run/records.h"

namespace ferund {

inline constexpr int kPointCap = kListCap;

// Appends one point for a solution: the ejectile's laboratory kinetic
// energy, in band nreac, with the excitation energy of the residual level
// that produced it. A value that is not finite is not stored; past the
// capacity nothing is stored and the terminal hears of it once per run.
void cmstolab(const ctol& c, double level, points& pts, std::ostream& term);

// Computes the current reaction. Residual levels found energetically
// forbidden are removed from ex4 for good (nex4 lowered). Angles beyond the
// reach of a double-valued solution give a line in the plot file (as a Grace
// comment) and then on the terminal. A partner with A >= 1 and no mass in
// the table stops the reaction before any point, with a note per slot.
void go(blkst& b, const masses& table, points& pts, ctol& last, std::ostream& term, std::ostream& plot);

}  // namespace ferund
