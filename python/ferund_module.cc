// The Python module `ferund`: the program's tables as lists of dicts, for
// notebooks where measured spectra are analysed.
#include <pybind11/pybind11.h>

#ifndef FERUND_VERSION
#define FERUND_VERSION "unknown"
#endif

namespace py = pybind11;

PYBIND11_MODULE(ferund, m) {
  m.doc() = "Relativistic two-body kinematics of nuclear reactions: the stick, reach and identification tables.";
  m.attr("__version__") = FERUND_VERSION;
}
