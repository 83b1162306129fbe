#pragma once
// Where a subsystem's message lines go besides the terminal: the plot file
// takes each as a Grace comment line. The Session hands the plot file's
// comment writer to the routines that have such messages, so none of them
// writes into the plot file itself.
#include <functional>
#include <string_view>

namespace ferund {

using CommentSink = std::function<void(std::string_view line)>;

}  // namespace ferund
