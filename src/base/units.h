#pragma once
// Constants shared by the subsystems. Angles are radians inside the program
// and degrees only where the user types or reads them.

namespace ferund {

// The double nearest to pi: the angle entry and the kinematics use it. (The
// start-up angle and the plot title's degrees come from other roundings.)
inline constexpr double kPi = 3.141592653589793;

}  // namespace ferund
