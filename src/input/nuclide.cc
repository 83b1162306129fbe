#include "input/nuclide.h"

#include <string>

#include "plotfile/lines.h"

namespace ferund {
namespace {

constexpr std::string_view kIntgr = "1234567890";

// Light particles: symbol, Z, A.
struct Particle {
  char symbol;
  std::int32_t z, a;
};
constexpr std::array<Particle, 7> kParticles = {{
    {'P', 1, 1},    // proton
    {'N', 0, 1},    // neutron
    {'D', 1, 2},    // deuteron
    {'T', 1, 3},    // triton
    {'A', 2, 4},    // alpha
    {'G', 0, 0},    // gamma
    {'E', -1, -1},  // electron
}};

struct Element {
  std::string_view symbol;
  std::int32_t z;
};

constexpr std::array<Element, 14> kOneLetter = {{
    {"H", 1}, {"B", 5}, {"C", 6}, {"N", 7}, {"O", 8}, {"F", 9}, {"P", 15},
    {"S", 16}, {"K", 19}, {"V", 23}, {"Y", 39}, {"I", 53}, {"W", 74}, {"U", 92},
}};

// Element 103 carries its older symbol LW.
constexpr std::array<Element, 89> kTwoLetter = {{
    {"HE", 2},   {"LI", 3},   {"BE", 4},   {"NE", 10},  {"NA", 11},  {"MG", 12},  {"AL", 13},  {"SI", 14},
    {"CL", 17},  {"AR", 18},  {"CA", 20},  {"SC", 21},  {"TI", 22},  {"CR", 24},  {"MN", 25},  {"FE", 26},
    {"CO", 27},  {"NI", 28},  {"CU", 29},  {"ZN", 30},  {"GA", 31},  {"GE", 32},  {"AS", 33},  {"SE", 34},
    {"BR", 35},  {"KR", 36},  {"RB", 37},  {"SR", 38},  {"ZR", 40},  {"NB", 41},  {"MO", 42},  {"TC", 43},
    {"RU", 44},  {"RH", 45},  {"PD", 46},  {"AG", 47},  {"CD", 48},  {"IN", 49},  {"SN", 50},  {"SB", 51},
    {"TE", 52},  {"XE", 54},  {"CS", 55},  {"BA", 56},  {"LA", 57},  {"CE", 58},  {"PR", 59},  {"ND", 60},
    {"PM", 61},  {"SM", 62},  {"EU", 63},  {"GD", 64},  {"TB", 65},  {"DY", 66},  {"HO", 67},  {"ER", 68},
    {"TM", 69},  {"YB", 70},  {"LU", 71},  {"HF", 72},  {"TA", 73},  {"RE", 75},  {"OS", 76},  {"IR", 77},
    {"PT", 78},  {"AU", 79},  {"HG", 80},  {"TL", 81},  {"PB", 82},  {"BI", 83},  {"PO", 84},  {"AT", 85},
    {"RN", 86},  {"FR", 87},  {"RA", 88},  {"AC", 89},  {"TH", 90},  {"PA", 91},  {"NP", 93},  {"PU", 94},
    {"AM", 95},  {"CM", 96},  {"BK", 97},  {"CF", 98},  {"ES", 99},  {"FM", 100}, {"MD", 101}, {"NO", 102},
    {"LW", 103},
}};

constexpr std::string_view kDn = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUp = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A message line goes to the terminal as it stands and into the plot file as
// a Grace comment, so that Grace does not take it for a data line.
void message_line(std::ostream& term, std::ostream& plot, bool to_plot, const std::string& line) {
  if (!to_plot) {
    term << line << '\n';
  } else if (line.empty()) {
    plot << '\n';
  } else {
    plot << '#' << line << '\n';
  }
}

void write_message(std::ostream& term, std::ostream& plot, const NuclideId& id, const TokenField& field) {
  const std::string token(field.data(), field.size());
  std::string lines[3];
  if (id.ierr == 1) {
    lines[1] = " Element " + token + " not found.";
  } else {
    lines[1] = " Z = " + int_field(id.z, 3) + " is greater than  A = " + int_field(id.a, 3);
    lines[2] = " in element " + token + ".";
  }
  for (bool to_plot : {false, true})
    for (const std::string& line : lines) message_line(term, plot, to_plot, line);
}

}  // namespace

std::array<char, 2> upper(std::array<char, 2> text, int n) {
  for (int i = 0; i < n && i < 2; ++i) {
    auto at = kDn.find(text[static_cast<std::size_t>(i)]);
    if (at != std::string_view::npos) text[static_cast<std::size_t>(i)] = kUp[at];
  }
  return text;
}

NuclideId lookup_nuclide(const TokenField& field, int n) {
  NuclideId id;
  if (n < 0) n = 0;
  if (n > 5) n = 5;
  int d = 0;
  while (d < n && kIntgr.find(field[static_cast<std::size_t>(d)]) != std::string_view::npos) ++d;
  const int after = n - d;  // characters that follow the digits
  if (after == 0) {         // digits only, or an empty token
    id.ierr = 1;
    return id;
  }
  std::array<char, 2> sym = {field[static_cast<std::size_t>(d)], after >= 2 ? field[static_cast<std::size_t>(d + 1)] : ' '};
  sym = upper(sym, after);
  const std::string_view symbol(sym.data(), 2);

  bool found = false;
  if (d >= 1) {
    id.a = 0;
    for (int i = 0; i < d && i < 3; ++i) id.a = id.a * 10 + (field[static_cast<std::size_t>(i)] - '0');
  } else {
    // No mass number: only the light particles qualify. An element symbol
    // without a mass number ("Si", "He", "C") is reported as not found.
    for (const Particle& p : kParticles) {
      if (symbol[0] == p.symbol && symbol[1] == ' ') {
        id.z = p.z;
        id.a = p.a;
        found = true;
        break;
      }
    }
    if (!found) {
      id.ierr = 1;
      return id;
    }
  }
  if (!found) {
    if (after == 1) {
      for (const Element& e : kOneLetter)
        if (symbol[0] == e.symbol[0] && symbol[1] == ' ') {
          id.z = e.z;
          found = true;
          break;
        }
    } else {
      for (const Element& e : kTwoLetter)
        if (symbol == e.symbol) {
          id.z = e.z;
          found = true;
          break;
        }
    }
  }
  if (!found) {
    id.ierr = 1;
  } else if (id.z > id.a) {
    id.ierr = 2;
  }
  return id;
}

void az(const TokenField& field, int n, std::int32_t& a, std::int32_t& z, int& ierr, std::ostream& term,
        std::ostream& plot) {
  const NuclideId id = lookup_nuclide(field, n);
  ierr = id.ierr;
  if (id.ierr != 1) {
    a = id.a;
    z = id.z;
  }
  if (id.ierr != 0) write_message(term, plot, id, field);
}

}  // namespace ferund
