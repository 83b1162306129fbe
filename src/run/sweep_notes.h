#pragma once
// The sweep's notes in words: one free-form line each (it starts with the
// blank of a free-form line), for the terminal, and for some also the plot
// file as a comment.
#include <string>
#include <string_view>

#include "kinematics/sweep.h"

namespace ferund {

// The line of one note; a missing mass names the mass file `wallet_file`.
std::string sweep_note_line(const SweepNote& note, std::string_view wallet_file);

// Whether the line goes to the plot file as well (before the terminal):
// the out-of-range and threshold lines do, the others do not.
bool sweep_note_in_plot(const SweepNote& note);

}  // namespace ferund
