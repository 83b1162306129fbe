// A whole run of the program with arbitrary bytes as its standard input,
// on small data files written once into a temporary directory. Every run
// has to end one of two ways: exit status 0 with " Done" as the last
// terminal line, nothing on the error stream and a Grace project file, or a
// non-zero status with an error report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "run/driver.h"

namespace fs = std::filesystem;

namespace {

// Lines of the public mass table for the light particles and a few nuclides
// around silicon and carbon, so that common reactions have masses.
constexpr std::string_view kWallet =
    " -1   e      -1        932.01100 electron\n"
    "  1   n       0        8.0713181 8071.31806 0.00044\n"
    "  1   H       1        7.2889711 7288.971064 0.000013\n"
    "  2   H       1        13.135723 13135.722895 0.000015\n"
    "  3   H       1        14.949811 14949.81090 0.00008\n"
    "  3   He      2        14.931219 14931.21888 0.00006\n"
    "  4   He      2        2.4249159 2424.91587 0.00015\n"
    " 12   C       6        0.0000000 0.0 0.0\n"
    " 13   C       6        3.1250093 3125.00933 0.00023\n"
    " 14   N       7        2.8634168 2863.41683 0.00022\n"
    " 26   Si     14        -7.141003 -7141.003 0.108\n"
    " 27   Si     14        -12.38450 -12384.505 0.107\n"
    " 28   Si     14        -21.49280 -21492.79711 0.00051\n"
    " 29   Si     14        -21.89508 -21895.08154 0.00056\n"
    " 27   Al     13        -17.19686 -17196.864 0.047\n";

// Ground states and a few excited levels (keV), in blocks of A.
constexpr std::string_view kLevels =
    "1 0 0\n1 1 0\n2 1 0\n3 1 0\n3 2 0\n"
    "4 2 0\n4 2 20210\n"
    "11 6 0\n11 6 2000\n"
    "12 6 0\n12 6 4438.91\n12 6 7654.07\n"
    "13 6 0\n13 6 3089.443\n"
    "26 14 0\n26 14 1797.3\n26 14 2787.05\n26 14 3336.35\n26 14 3757.56\n"
    "27 14 0\n27 14 780.9\n27 13 0\n27 13 843.76\n"
    "28 14 0\n28 14 1779.030\n"
    "29 14 0\n29 14 1273.37\n";

fs::path dir;

void remove_dir() {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "dialogue_fuzz: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::string_view trimmed(std::string_view line) {
  const std::size_t from = line.find_first_not_of(' ');
  if (from == std::string_view::npos) return {};
  return line.substr(from, line.find_last_not_of(' ') - from + 1);
}

[[noreturn]] void fault(const char* what, int status, const std::string& term, const std::string& err) {
  std::fprintf(stderr, "dialogue_fuzz: %s (exit status %d)\n--- terminal (last 400 bytes):\n%s\n--- error stream:\n%s\n",
               what, status, term.substr(term.size() > 400 ? term.size() - 400 : 0).c_str(), err.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string templ = (fs::temp_directory_path() / "ferund-fuzz-XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    std::perror("dialogue_fuzz: mkdtemp");
    std::exit(1);
  }
  dir = templ;
  std::atexit(remove_dir);
  write_file(dir / "wallet.dat", kWallet);
  write_file(dir / "level_energy.dat", kLevels);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream term, err;
  const int status = ferund::run(in, term, err, dir.string());
  const std::string t = term.str(), e = err.str();
  constexpr std::string_view kDone = " Done\n";
  const bool done = t.size() >= kDone.size() && t.compare(t.size() - kDone.size(), kDone.size(), kDone) == 0;
  if (t.empty() || t[0] != '\n') fault("the terminal output does not start with an empty line", status, t, e);
  if (status == 0) {
    if (!done) fault("exit status 0 without Done as the last line", status, t, e);
    if (!e.empty()) fault("exit status 0 with an error report", status, t, e);
    std::ifstream plot(dir / "ferund.agr", std::ios::binary);
    std::string first;
    // The template's first line, within the blanks the template puts around it.
    if (!std::getline(plot, first) || trimmed(first) != "# Grace project file")
      fault("a finished run without a Grace project file", status, t, e);
  } else {
    if (e.empty()) fault("non-zero exit status without an error report", status, t, e);
    if (done) fault("Done written by a run that failed", status, t, e);
  }
  // The data files are the program's to read, never to change.
  std::error_code ec;
  if (fs::file_size(dir / "wallet.dat", ec) != kWallet.size() ||
      fs::file_size(dir / "level_energy.dat", ec) != kLevels.size())
    fault("a data file changed size", status, t, e);
  return 0;
}
