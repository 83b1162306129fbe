#include "energyloss/elements.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "base/decimal.h"

namespace ferund {
namespace {

// Standard atomic weights (IUPAC, abridged to five significant figures where
// the value has them); deuterium and tritium with their atomic masses.
constexpr std::array kElements = {
    Element{"H", "HYDROGEN", 1, 1.008},     Element{"D", "DEUTERIUM", 1, 2.01410},
    Element{"T", "TRITIUM", 1, 3.01605},    Element{"He", "HELIUM", 2, 4.0026},
    Element{"Li", "LITHIUM", 3, 6.94},      Element{"Be", "BERYLLIUM", 4, 9.0122},
    Element{"B", "BORON", 5, 10.81},        Element{"C", "CARBON", 6, 12.011},
    Element{"N", "NITROGEN", 7, 14.007},    Element{"O", "OXYGEN", 8, 15.999},
    Element{"F", "FLUORINE", 9, 18.998},    Element{"Ne", "NEON", 10, 20.180},
    Element{"Na", "SODIUM", 11, 22.990},    Element{"Mg", "MAGNESIUM", 12, 24.305},
    Element{"Al", "ALUMINUM", 13, 26.982},  Element{"Si", "SILICON", 14, 28.085},
    Element{"P", "PHOSPHORUS", 15, 30.974}, Element{"S", "SULFUR", 16, 32.06},
    Element{"Cl", "CHLORINE", 17, 35.45},   Element{"Ar", "ARGON", 18, 39.95},
    Element{"K", "POTASSIUM", 19, 39.098},  Element{"Ca", "CALCIUM", 20, 40.078},
    Element{"Ti", "TITANIUM", 22, 47.867},  Element{"V", "VANADIUM", 23, 50.942},
    Element{"Cr", "CHROMIUM", 24, 51.996},  Element{"Mn", "MANGANESE", 25, 54.938},
    Element{"Fe", "IRON", 26, 55.845},      Element{"Co", "COBALT", 27, 58.933},
    Element{"Ni", "NICKEL", 28, 58.693},    Element{"Cu", "COPPER", 29, 63.546},
    Element{"Zn", "ZINC", 30, 65.38},       Element{"Ge", "GERMANIUM", 32, 72.630},
    Element{"Kr", "KRYPTON", 36, 83.798},   Element{"Zr", "ZIRCONIUM", 40, 91.224},
    Element{"Mo", "MOLYBDENUM", 42, 95.95}, Element{"Ag", "SILVER", 47, 107.87},
    Element{"Sn", "TIN", 50, 118.71},       Element{"I", "IODINE", 53, 126.90},
    Element{"Xe", "XENON", 54, 131.29},     Element{"Cs", "CESIUM", 55, 132.91},
    Element{"Ta", "TANTALUM", 73, 180.95},  Element{"W", "TUNGSTEN", 74, 183.84},
    Element{"Pt", "PLATINUM", 78, 195.08},  Element{"Au", "GOLD", 79, 196.97},
    Element{"Pb", "LEAD", 82, 207.2},       Element{"Bi", "BISMUTH", 83, 208.98},
    Element{"Th", "THORIUM", 90, 232.04},   Element{"U", "URANIUM", 92, 238.03},
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_letters(std::string_view x, std::string_view y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (upper(x[i]) != upper(y[i])) return false;
  return true;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_count(char c) { return (c >= '0' && c <= '9') || c == '.'; }

std::string shortest(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 4);
  return std::string(buf, r.ptr);
}

}  // namespace

const Element* element_by_symbol(std::string_view symbol) {
  for (const Element& e : kElements)
    if (e.symbol == symbol) return &e;
  return nullptr;
}

const Element* element_by_name(std::string_view name) {
  // Carbon appears in the NIST lists as graphite and as amorphous carbon.
  if (same_letters(name, "GRAPHITE")) return element_by_symbol("C");
  for (const Element& e : kElements)
    if (same_letters(e.name, name)) return &e;
  if (same_letters(name, "ALUMINIUM")) return element_by_symbol("Al");
  return nullptr;
}

double z_over_a(const std::vector<Component>& composition) {
  double z = 0, a = 0;
  for (const Component& c : composition) {
    z += c.atom_fraction * c.z;
    a += c.atom_fraction * c.a;
  }
  return a > 0 ? z / a : 0;
}

Result<std::vector<Component>> parse_formula(std::string_view formula) {
  std::vector<Component> components;
  std::vector<double> counts;
  std::size_t i = 0;
  if (formula.empty()) return failed("an empty formula");
  while (i < formula.size()) {
    if (!is_upper(formula[i]))
      return failed("\"" + std::string(formula) + "\" is not a formula of element symbols (such as CD2 or CsI)");
    std::size_t end = i + 1;
    while (end < formula.size() && is_lower(formula[end])) ++end;
    const std::string_view symbol = formula.substr(i, end - i);
    const Element* e = element_by_symbol(symbol);
    if (!e)
      return failed("\"" + std::string(symbol) + "\" in \"" + std::string(formula) +
                    "\" is no element symbol known here");
    std::size_t stop = end;
    while (stop < formula.size() && is_count(formula[stop])) ++stop;
    double count = 1;
    if (stop > end) {
      const auto v = decimal_to_double(formula.substr(end, stop - end));
      if (!v || !(*v > 0))
        return failed("the count \"" + std::string(formula.substr(end, stop - end)) + "\" in \"" +
                      std::string(formula) + "\" is not a positive number");
      count = *v;
    }
    auto known =
        std::find_if(components.begin(), components.end(), [&](const Component& c) { return c.symbol == symbol; });
    if (known != components.end()) {
      counts[static_cast<std::size_t>(known - components.begin())] += count;
    } else {
      components.push_back(Component{std::string(symbol), e->z, e->a, 0});
      counts.push_back(count);
    }
    i = stop;
  }
  double total = 0;
  for (double c : counts) total += c;
  for (std::size_t k = 0; k < counts.size(); ++k) components[k].atom_fraction = counts[k] / total;
  return components;
}

std::string hill_formula(const std::vector<Component>& composition) {
  std::vector<const Component*> order;
  for (const Component& c : composition) order.push_back(&c);
  const bool carbon = std::any_of(order.begin(), order.end(), [](const Component* c) { return c->symbol == "C"; });
  auto rank = [carbon](const Component* c) {
    if (carbon && c->symbol == "C") return 0;
    if (carbon && c->symbol == "H") return 1;
    return 2;
  };
  std::stable_sort(order.begin(), order.end(), [&](const Component* x, const Component* y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    return x->symbol < y->symbol;
  });
  double least = 0;
  for (const Component* c : order)
    if (c->atom_fraction > 0 && (least == 0 || c->atom_fraction < least)) least = c->atom_fraction;
  int multiple = 0;
  if (least > 0) {
    for (int m = 1; m <= 12 && multiple == 0; ++m) {
      bool fits = true;
      for (const Component* c : order) {
        const double n = c->atom_fraction / least * m;
        if (std::abs(n - std::round(n)) > 0.01 * n) fits = false;
      }
      if (fits) multiple = m;
    }
  }
  std::string out;
  for (const Component* c : order) {
    out += c->symbol;
    if (multiple > 0) {
      const long n = std::lround(c->atom_fraction / least * multiple);
      if (n != 1) out += std::to_string(n);
    } else {
      out += shortest(100 * c->atom_fraction);
    }
  }
  return out;
}

}  // namespace ferund
