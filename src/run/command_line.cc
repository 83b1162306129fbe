#include "run/command_line.h"

#include <getopt.h>

#include <charconv>
#include <cmath>

#include "base/capacity.h"
#include "base/decimal.h"
#include "input/values.h"

namespace ferund {
namespace {

enum LongOnly { kWallet = 1000, kLevels, kTable, kCharge, kIdentify, kFit };

const option kOptions[] = {
    {"energy", required_argument, nullptr, 'E'},
    {"angle", required_argument, nullptr, 'a'},
    {"labels", no_argument, nullptr, 'l'},
    {"output", required_argument, nullptr, 'o'},
    {"wallet", required_argument, nullptr, kWallet},
    {"levels", required_argument, nullptr, kLevels},
    {"table", required_argument, nullptr, kTable},
    {"charge", required_argument, nullptr, kCharge},
    {"identify", required_argument, nullptr, kIdentify},
    {"fit", no_argument, nullptr, kFit},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

std::string too_many() { return "more than " + std::to_string(kListCapacity) + " values"; }

}  // namespace

ValueList parse_value_list(const std::string& text) {
  ValueList list;
  auto number = [&](const std::string& word) -> std::optional<double> {
    auto v = decimal_to_double(word);
    if (!v) list.error = "\"" + word + "\" is not a number";
    return v;
  };
  const std::vector<std::string> range = split(text, ':');
  if (range.size() == 3) {
    const auto start = number(range[0]);
    if (!start) return list;
    const auto stop = number(range[1]);
    if (!stop) return list;
    const auto step = number(range[2]);
    if (!step) return list;
    if (*step <= 0 || *stop < *start) {
      list.error = "range \"" + text + "\" needs START <= STOP and a STEP above 0";
      return list;
    }
    // Both ends are included when the step meets the end; a step that
    // misses it by rounding only still meets it.
    const double steps = (*stop - *start) / *step;
    const double whole = std::floor(steps + 1e-9 * (1 + steps));
    if (whole >= kListCapacity) {
      list.error = too_many();
      return list;
    }
    for (int i = 0; i <= static_cast<int>(whole); ++i) list.values.push_back(*start + i * *step);
    return list;
  }
  if (range.size() != 1) {
    list.error = "\"" + text + "\" is neither a list nor a range START:STOP:STEP";
    return list;
  }
  const std::vector<std::string> items = split(text, ',');
  if (items.size() > static_cast<std::size_t>(kListCapacity)) {
    list.error = too_many();
    return list;
  }
  for (const std::string& item : items) {
    const auto v = number(item);
    if (!v) {
      list.values.clear();
      return list;
    }
    list.values.push_back(*v);
  }
  return list;
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Options options;
  // getopt takes the program's name first.
  std::vector<std::string> storage = {"ferund"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  auto fail = [&](std::string reason) {
    parsed.error = std::move(reason);
    return parsed;
  };
  bool identify_given = false, energy_given = false, angle_given = false;
  optind = 0;  // a fresh scan (glibc)
  opterr = 0;  // the messages are ours
  for (;;) {
    int index = 0;
    const int c = getopt_long(argc, argv.data(), ":E:a:lo:hV", kOptions, &index);
    if (c == -1) break;
    const std::string value = optarg ? optarg : "";
    switch (c) {
      case 'E': {
        ValueList list = parse_value_list(value);
        if (!list.error.empty()) return fail("--energy: " + list.error);
        for (double e : list.values)
          if (!(e > 0)) return fail("--energy: the beam energy must be above 0 MeV");
        options.beam_energies = std::move(list.values);
        energy_given = true;
        break;
      }
      case 'a': {
        ValueList list = parse_value_list(value);
        if (!list.error.empty()) return fail("--angle: " + list.error);
        options.angles.clear();
        for (double degrees : list.values) options.angles.push_back({degrees, degrees_to_radians(degrees)});
        angle_given = true;
        break;
      }
      case 'l':
        options.level_labels = true;
        break;
      case 'o':
        options.files.plot = value;
        break;
      case kWallet:
        options.files.wallet = value;
        break;
      case kLevels:
        options.files.levels = value;
        break;
      case kTable:
        options.table = value;
        break;
      case kFit:
        options.fit = true;
        break;
      case kCharge: {
        int q = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), q);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size())
          return fail("--charge: \"" + value + "\" is not an integer");
        options.charge = q;
        break;
      }
      case kIdentify: {
        ValueList list = parse_value_list(value);
        if (!list.error.empty()) return fail("--identify: " + list.error);
        options.identify = std::move(list.values);
        identify_given = true;
        break;
      }
      case 'h':
        options.help = true;
        break;
      case 'V':
        options.version = true;
        break;
      case ':':
        return fail("option " + std::string(argv[static_cast<std::size_t>(optind - 1)]) + " needs a value");
      default: {
        const std::string typed = optopt ? "-" + std::string(1, static_cast<char>(optopt))
                                         : std::string(argv[static_cast<std::size_t>(optind - 1)]);
        return fail("unknown option " + typed);
      }
    }
  }
  for (int i = optind; i < argc; ++i) options.reactions.push_back(storage[static_cast<std::size_t>(i)]);
  if (!options.help && !options.version && options.reactions.empty()) {
    if (energy_given) return fail("--energy needs reactions on the command line");
    if (angle_given) return fail("--angle needs reactions on the command line");
    if (options.level_labels) return fail("--labels needs reactions on the command line");
    if (identify_given) return fail("--identify needs reactions on the command line");
  }
  parsed.options = std::move(options);
  return parsed;
}

std::string usage_text() {
  return std::string(
             "Usage: ferund [OPTIONS] [REACTION...]\n"
             "Relativistic two-body kinematics of nuclear reactions as a stick spectrum in\n"
             "a Grace project file. Without reactions the program asks for everything in a\n"
             "dialogue; with reactions such as '28Si(p,t)' it runs without questions.\n"
             "\n"
             "  -E, --energy LIST    beam kinetic energy in MeV (default 10)\n"
             "  -a, --angle LIST     laboratory angle of the ejectile in degrees (default 10)\n"
             "  -l, --labels         label every stick with its level energies\n"
             "  -o, --output FILE    the plot file (default ferund.agr)\n"
             "      --wallet FILE    the mass table (default wallet.dat)\n"
             "      --levels FILE    the level list (default level_energy.dat)\n"
             "      --table FILE     every stick as a CSV row; - for standard output\n"
             "      --charge Q       the ejectile's charge state for B rho (default its Z)\n"
             "      --identify LIST  measured ejectile energies in MeV: the residual\n"
             "                       excitation each means and the nearest level\n"
             "      --fit            a page that fits the sticks: every reaction named,\n"
             "                       labels apart, excited ejectile levels in a second colour\n"
             "  -h, --help           this text\n"
             "  -V, --version        the version\n"
             "\n"
             "LIST is one value, a comma list (30,35,40) or a range START:STOP:STEP with both\n"
             "ends included (0:180:1 is 181 angles); at most ") +
         std::to_string(kListCapacity) + " values.\n" +
         "-E, -a, -l and --identify need reactions; the other options (--fit among them)\n"
         "work with the "
         "dialogue as well.\n"
         "\n"
         "Exit status: 0 done, 1 the run failed, 2 a usage error.\n";
}

}  // namespace ferund
