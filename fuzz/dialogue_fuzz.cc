// A whole run of the dialogue with arbitrary bytes as its standard input and,
// when the input holds them, arbitrary data files: the parts are separated
// by lines "%%" (standard input, then wallet.dat, then level_energy.dat; a
// part left out keeps the small data files below). The files live in memory
// behind the disk seam. Every run has to end one of two ways: exit status 0
// with " Done" as the last terminal line, nothing on the error stream and a
// plot file of which every line is one Grace reads as intended (a template
// line, a comment, a string definition, a data row); or status 1 with an
// error report and no plot file. The data files are never changed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "frontend/program.h"
#include "run/session.h"
#include "render/template.h"
#include "support/memory_disk.h"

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

[[noreturn]] void fault(const char* what, int status, const std::string& term, const std::string& err,
                        const std::string& line = "") {
  std::fprintf(stderr,
               "dialogue_fuzz: %s (exit status %d)\n--- line: %s\n--- terminal (last 400 bytes):\n%s\n--- error "
               "stream:\n%s\n",
               what, status, line.c_str(), term.substr(term.size() > 400 ? term.size() - 400 : 0).c_str(), err.c_str());
  std::abort();
}

// A line after the template: what the plot file may hold there.
bool known_line(const std::string& line) {
  static const std::regex kinds(
      " @with string| @    string on| @    string loctype (view|world)"
      "| @    string 0\\.[0-9]{12}, 0\\.[0-9]{12}"  // a label's place on the page
      "| @    string color 1| @    string rot (0|90)| @    string font 0| @    string just 0"
      "| @    string char size [01]\\.[0-9]{6}"
      "|   @    string def \"[^\"]*\""                      // a reaction or level label
      "|@    string def \"Energy Distribution at [^\"]*\""  // the title
      "|@    string +-?[0-9]+\\.[0-9]{4},-?[0-9]+"          // a level label's anchor
      "| *-?[0-9]+\\.[0-9]{4}, -?[0-9]+, 1, 0",             // a data row
      std::regex::extended);
  if (line.empty() || line[0] == '#') return true;  // a message as a comment, whatever its bytes
  // Grace's reader ends a string at a NUL or a 0xFF byte.
  if (line.rfind("   @    string def", 0) == 0 && line.find_first_of(std::string("\0\xff", 2)) != std::string::npos)
    return false;
  return std::regex_match(line, kinds);
}

void check_plot(const std::string& plot, int status, const std::string& t, const std::string& e) {
  std::istringstream lines(plot);
  std::string line;
  for (const ferund::TemplateLine& expected : ferund::kTemplate) {
    if (!std::getline(lines, line) || line != " " + ferund::template_line(expected))
      fault("the plot file does not start with the template", status, t, e, line);
  }
  while (std::getline(lines, line))
    if (!known_line(line)) fault("a plot file line Grace would not read as intended", status, t, e, line);
  if (!plot.empty() && plot.back() != '\n') fault("the plot file does not end with a line end", status, t, e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string parts[3] = {bytes, std::string(kWallet), std::string(kLevels)};
  constexpr std::string_view kSeparator = "\n%%\n";
  if (const auto first = bytes.find(kSeparator); first != std::string::npos) {
    parts[0] = bytes.substr(0, first + 1);
    const auto rest = bytes.substr(first + kSeparator.size());
    const auto second = rest.find(kSeparator);
    parts[1] = rest.substr(0, second == std::string::npos ? std::string::npos : second + 1);
    if (second != std::string::npos) parts[2] = rest.substr(second + kSeparator.size());
  }
  ferund::MemoryDisk disk;
  disk.files[ferund::kWalletFile] = parts[1];
  disk.files[ferund::kLevelFile] = parts[2];

  std::istringstream in(parts[0]);
  std::ostringstream term, err;
  const int status = ferund::run_program({}, in, term, err, disk);
  const std::string t = term.str(), e = err.str();
  constexpr std::string_view kDone = " Done\n";
  const bool done = t.size() >= kDone.size() && t.compare(t.size() - kDone.size(), kDone.size(), kDone) == 0;
  if (t.empty() || t[0] != '\n') fault("the terminal output does not start with an empty line", status, t, e);
  const auto plot = disk.files.find(ferund::kPlotFile);
  if (status == 0) {
    if (!done) fault("exit status 0 without Done as the last line", status, t, e);
    if (!e.empty()) fault("exit status 0 with an error report", status, t, e);
    if (plot == disk.files.end()) fault("a finished run without a plot file", status, t, e);
    check_plot(plot->second, status, t, e);
  } else {
    if (status != 1) fault("an exit status other than 0 and 1", status, t, e);
    if (e.empty()) fault("non-zero exit status without an error report", status, t, e);
    if (done) fault("Done written by a run that failed", status, t, e);
    if (plot != disk.files.end()) fault("a failed run left a plot file", status, t, e);
  }
  // The data files are the program's to read, never to change.
  if (disk.files[ferund::kWalletFile] != parts[1] || disk.files[ferund::kLevelFile] != parts[2])
    fault("a data file changed", status, t, e);
  return 0;
}
