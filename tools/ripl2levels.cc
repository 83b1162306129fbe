// ripl2levels: converts the RIPL discrete-level library (one file per
// element, "zNNN.dat") into "level_energy.dat".
//
//   ripl2levels [--max-levels N] OUTPUT FILE...
//
// Input, per nuclide: an identification record (a5,6i5,2f12.6: symbol, A, Z,
// number of levels Nol, number of gammas Nog, ...), then Nol level records
// (i3,1x,f10.6,1x,f5.1,i3,1x,e10.3,i3,...: number, energy in MeV, spin,
// parity, half-life, number of gammas Ng, ...), each followed by its Ng gamma
// records (39 blank columns, then i4,...). The files are read uncompressed.
//
// Output: one level per line, "A Z E" separated by single blanks, E in keV
// converted exactly from the MeV text (the decimal point moved by three
// places, trailing zeros dropped, "0" for a ground state). Nuclides are
// written in increasing A and, within one A, increasing Z, so every A forms
// one unbroken block; the levels of a nuclide stay in file order. Added
// because the library has no file for them: the electron "-1 -1 0", the
// gamma "0 0 0" and the neutron "1 0 0".
//
// A level record that repeats the one before it character for character is
// dropped with a warning. --max-levels N keeps the first N levels of each
// nuclide. A warning says when the output holds more records than the program
// reads, where its reading stops and which --max-levels would fit.
//
// Exit status: 0 on success, 1 on an unreadable or malformed input or an
// output that cannot be written, 2 on a wrong command line.

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/capacity.h"
#include "columns.h"

namespace {

using namespace convert;

constexpr const char* kTool = "ripl2levels";

// Columns of the three kinds of record, 1-based and inclusive.
// Identification record, a5,6i5,2f12.6.
constexpr span kSymbol{1, 5}, kA{6, 10}, kZ{11, 15}, kLevelCount{16, 20}, kGammaCount{21, 25};
// Level record, i3,1x,f10.6,1x,f5.1,i3,1x,e10.3,i3,...
constexpr span kNumber{1, 3}, kEnergy{5, 14}, kLevelGammas{35, 37};  // energy in MeV
// Gamma record, 39x,i4,...
constexpr span kGammaLead{1, 39}, kFinalLevel{40, 43};

// An integer field: optional sign and digits, blanks around them only; a
// blank field reads 0 only when blank_is_zero.
bool read_int(std::string_view field, long& out, bool blank_is_zero = false) {
  std::string_view t = trim(field);
  if (t.empty()) {
    out = 0;
    return blank_is_zero;
  }
  if (t.front() == '+') t.remove_prefix(1);
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return ec == std::errc{} && end == t.data() + t.size();
}

// The keV text of an energy field in MeV (f10.6): the point moved three
// places to the right, exactly. A field without a point has six implied
// decimals. Returns false when the field is not a plain decimal number.
bool kev_text(std::string_view field, std::string& out) {
  std::string_view t = trim(field);
  bool neg = false;
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  std::string whole, frac;
  bool point = false;
  for (char c : t) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (!is_digit(c)) {
      return false;
    } else {
      (point ? frac : whole) += c;
    }
  }
  if (whole.empty() && frac.empty()) return false;
  if (!point) {
    if (whole.size() < 6) whole.insert(0, 6 - whole.size(), '0');
    frac = whole.substr(whole.size() - 6);
    whole.erase(whole.size() - 6);
  }
  if (frac.size() < 3) frac.append(3 - frac.size(), '0');
  whole += frac.substr(0, 3);
  frac.erase(0, 3);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  std::string text = frac.empty() ? whole : whole + "." + frac;
  out = (neg && text != "0") ? "-" + text : text;
  return true;
}

struct level {
  std::string kev;
  long line = 0;
};

struct nuclide {
  long a = 0, z = 0;
  std::string symbol;
  std::string file;
  long line = 0;  // of the identification record
  std::vector<level> levels;
};

struct tally {
  long files = 0;
  long level_records = 0;
  long repeats_dropped = 0;
  std::vector<std::string> warnings;
};

// Reads every nuclide of one level file.
void read_file(const std::string& file, std::vector<nuclide>& out, tally& t) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw input_error(file + ": cannot open the level file");
  ++t.files;
  std::string line;
  long n = 0;
  auto next = [&](std::string& into) {
    if (!std::getline(in, into)) return false;
    ++n;
    if (!into.empty() && into.back() == '\r') into.pop_back();
    return true;
  };
  while (next(line)) {
    if (trim(line).empty()) continue;
    // Identification record.
    nuclide nuc;
    long nol = 0, nog = 0;
    if (!read_int(columns(line, kA), nuc.a) || !read_int(columns(line, kZ), nuc.z) ||
        !read_int(columns(line, kLevelCount), nol) || !read_int(columns(line, kGammaCount), nog) || nol < 0 || nog < 0)
      throw input_error(where(file, n) + "expected a nuclide's identification record: A, Z, Nol, Nog integers in " +
                        "columns " + std::to_string(kA.first) + "-" + std::to_string(kGammaCount.last));
    std::string symbol(trim(columns(line, kSymbol)));
    std::size_t digits = symbol.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || symbol.substr(0, digits) != std::to_string(nuc.a))
      throw input_error(where(file, n) + "the symbol \"" + symbol + "\" (" + named(kSymbol) +
                        ") does not start with A " + std::to_string(nuc.a));
    nuc.symbol = symbol;
    nuc.file = file;
    nuc.line = n;
    const long id_line = n;

    std::string previous;
    long gammas = 0;
    for (long i = 1; i <= nol; ++i) {
      if (!next(line))
        throw input_error(where(file, n) + "the file ends after " + std::to_string(i - 1) + " of the " +
                          std::to_string(nol) + " levels of " + symbol);
      long number = 0, ng = 0;
      std::string kev;
      if (!read_int(columns(line, kNumber), number) || !kev_text(columns(line, kEnergy), kev) ||
          !read_int(columns(line, kLevelGammas), ng, true) || ng < 0)
        throw input_error(where(file, n) + "expected level " + std::to_string(i) + " of " + symbol + ": number in " +
                          named(kNumber) + ", energy in MeV in " + named(kEnergy) + ", number of gammas in " +
                          named(kLevelGammas));
      ++t.level_records;
      if (line == previous) {
        ++t.repeats_dropped;
        t.warnings.push_back(where(file, n) + "level record repeats the one before it; dropped");
      } else {
        for (const level& l : nuc.levels)
          if (l.kev == kev) {
            t.warnings.push_back(where(file, n) + symbol + " level at " + kev + " keV repeats the energy of line " +
                                 std::to_string(l.line));
            break;
          }
        nuc.levels.push_back({kev, n});
      }
      previous = line;
      for (long g = 1; g <= ng; ++g) {
        if (!next(line))
          throw input_error(where(file, n) + "the file ends inside the gamma records of level " +
                            std::to_string(number) + " of " + symbol);
        long final_level = 0;
        if (!trim(columns(line, kGammaLead)).empty() || !read_int(columns(line, kFinalLevel), final_level))
          throw input_error(where(file, n) + "expected gamma " + std::to_string(g) + " of " + std::to_string(ng) +
                            " of level " + std::to_string(number) + " of " + symbol + ": " + named(kGammaLead) +
                            " blank, final level in " + named(kFinalLevel));
      }
      gammas += ng;
    }
    if (gammas != nog)
      t.warnings.push_back(where(file, id_line) + symbol + " announces " + std::to_string(nog) +
                           " gammas, its levels " + std::to_string(gammas));
    if (nuc.levels.empty())
      t.warnings.push_back(where(file, id_line) + symbol + " has no levels");
    else if (nuc.levels.front().kev != "0")
      t.warnings.push_back(where(file, id_line) + symbol + " starts at " + nuc.levels.front().kev +
                           " keV, not with a ground state");
    out.push_back(std::move(nuc));
  }
  if (in.bad()) throw input_error(file + ": read error");
}

int usage() {
  std::cerr << "usage: " << kTool << " [--max-levels N] OUTPUT FILE...\n"
            << "  OUTPUT          the level_energy.dat to write\n"
            << "  FILE...         RIPL level files zNNN.dat, uncompressed\n"
            << "  --max-levels N  keep at most the first N levels of each nuclide (default: all)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long max_levels = -1;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--max-levels" || arg.starts_with("--max-levels=")) {
      std::string_view value;
      if (arg == "--max-levels") {
        if (++i >= argc) return usage();
        value = argv[i];
      } else {
        value = arg.substr(std::string_view("--max-levels=").size());
      }
      if (!read_int(value, max_levels) || max_levels < 1) {
        std::cerr << kTool << ": --max-levels needs a whole number of at least 1, not \"" << value << "\"\n";
        return 2;
      }
    } else if (arg == "-h" || arg == "--help") {
      usage();
      return 0;
    } else if (arg.size() > 1 && arg.front() == '-') {
      std::cerr << kTool << ": unknown option " << arg << "\n";
      return usage();
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.size() < 2) return usage();
  const std::string output = paths.front();
  paths.erase(paths.begin());

  try {
    std::vector<nuclide> nuclides;
    tally t;
    for (const std::string& file : paths) read_file(file, nuclides, t);

    std::map<std::pair<long, long>, const nuclide*> by_az;
    for (const nuclide& nuc : nuclides) {
      auto [it, fresh] = by_az.emplace(std::make_pair(nuc.a, nuc.z), &nuc);
      if (!fresh)
        throw input_error(where(nuc.file, nuc.line) + nuc.symbol + " (A " + std::to_string(nuc.a) + ", Z " +
                          std::to_string(nuc.z) + ") was read before, at " + it->second->file + ":" +
                          std::to_string(it->second->line));
    }
    // Ground states of the particles the library has no file for.
    std::vector<nuclide> added;
    for (auto [a, z, name] : {std::tuple{-1L, -1L, "electron"}, {0L, 0L, "gamma"}, {1L, 0L, "neutron"}}) {
      if (by_az.count({a, z})) continue;
      nuclide p;
      p.a = a;
      p.z = z;
      p.symbol = name;
      p.levels.push_back({"0", 0});
      added.push_back(std::move(p));
    }
    for (const nuclide& p : added) by_az.emplace(std::make_pair(p.a, p.z), &p);

    long kept = 0, cut = 0, most = 0;
    for (auto& [key, nuc] : by_az) {
      long count = static_cast<long>(nuc->levels.size());
      most = std::max(most, count);
      long keep = max_levels > 0 ? std::min(count, max_levels) : count;
      if (keep > ferund::kLevelsPerNuclide) {
        t.warnings.push_back(nuc->symbol + ": " + std::to_string(keep) + " levels; the program takes only the first " +
                             std::to_string(ferund::kLevelsPerNuclide));
      }
      kept += keep;
      cut += count - keep;
    }

    std::string out;
    out.reserve(static_cast<std::size_t>(kept) * 14);
    long written = 0;
    const nuclide* at_limit = nullptr;
    std::string limit_kev;
    for (auto& [key, nuc] : by_az) {
      long keep = max_levels > 0 ? std::min<long>(static_cast<long>(nuc->levels.size()), max_levels)
                                 : static_cast<long>(nuc->levels.size());
      for (long i = 0; i < keep; ++i) {
        const std::string& e = nuc->levels[static_cast<std::size_t>(i)].kev;
        out += std::to_string(nuc->a) + " " + std::to_string(nuc->z) + " " + e + "\n";
        if (++written == ferund::kLevelRecordLimit) {
          at_limit = nuc;
          limit_kev = e;
        }
      }
    }
    if (written > ferund::kLevelRecordLimit) {
      // The largest --max-levels whose output stays within the limit.
      long lo = 0, hi = most;
      while (lo < hi) {
        long mid = (lo + hi + 1) / 2, total = 0;
        for (auto& [key, nuc] : by_az) total += std::min<long>(static_cast<long>(nuc->levels.size()), mid);
        if (total <= ferund::kLevelRecordLimit)
          lo = mid;
        else
          hi = mid - 1;
      }
      t.warnings.push_back(
          output + ": " + std::to_string(written) + " records, more than the " +
          std::to_string(ferund::kLevelRecordLimit) + " the program reads: it stops inside " + at_limit->symbol +
          " (A " + std::to_string(at_limit->a) + ", Z " + std::to_string(at_limit->z) + ") at " + limit_kev +
          " keV and never sees the nuclides after it; --max-levels " + std::to_string(lo) + " or less fits");
    }

    std::ofstream os(output, std::ios::binary | std::ios::trunc);
    if (!os) throw input_error(output + ": cannot create the output file");
    os << out;
    os.close();
    if (!os) throw input_error(output + ": write error");

    for (const std::string& w : t.warnings) std::cerr << kTool << ": warning: " << w << "\n";
    std::cout << kTool << ": " << t.files << " files, " << nuclides.size() << " nuclides, " << t.level_records
              << " level records read; " << t.repeats_dropped << " repeated records dropped\n"
              << kTool << ": " << output << ": " << written << " records written for " << by_az.size() << " nuclides ("
              << added.size() << " ground states added";
    for (const nuclide& p : added) std::cout << ", " << p.symbol;
    std::cout << ")";
    if (max_levels > 0) std::cout << "; " << cut << " levels beyond --max-levels " << max_levels << " left out";
    std::cout << "\n" << kTool << ": warnings: " << t.warnings.size() << "\n";
  } catch (const input_error& e) {
    std::cerr << kTool << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
