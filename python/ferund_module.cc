// The Python module `ferund`: the program's tables as lists of dicts, for
// the notebooks where measured spectra are analysed.
//
// Every function is a scripted run of the program itself, in this process:
// its options are the command line's (checked by the same parser, with the
// same messages), its data files are read through the program's disk (or
// served from the bytes a Masses or Levels object loaded once), and its
// table is the program's own CSV text, turned field by field into Python
// values. Nothing is computed twice: each number is the program's, and
// repr() of each float gives back the text the CSV has for it.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/capacity.h"
#include "files/disk.h"
#include "files/file_bytes.h"
#include "files/file_error.h"
#include "input/reaction.h"
#include "nucdata/levels.h"
#include "nucdata/wallet.h"
#include "frontend/program.h"

#ifndef FERUND_VERSION
#define FERUND_VERSION "unknown"
#endif

namespace py = pybind11;

namespace ferund {
namespace {

// A data file read once: its name (as messages give it) and its bytes.
struct LoadedFile {
  std::string name;
  std::string bytes;
};

// Raises OSError with the program's message.
[[noreturn]] void raise_os_error(const std::string& message) {
  PyErr_SetString(PyExc_OSError, message.c_str());
  throw py::error_already_set();
}

// Reads a data file as the program reads it, through the disk, at most
// `limit` bytes; a missing or unreadable file raises OSError with the
// program's words.
std::string read_or_raise(const std::string& name, std::size_t limit) {
  DirectoryDisk disk(".");
  FileBytes bytes;
  try {
    disk.read(name, limit, bytes);
  } catch (const FileError& e) {
    raise_os_error(e.what());
  }
  return std::string(bytes.view());
}

// The mass table, loaded once; the wallet's format is checked on loading.
struct Masses : LoadedFile {
  explicit Masses(const std::string& path) : LoadedFile{path, read_or_raise(path, kWalletByteLimit)} {
    try {
      WalletCache check;
      check.take(bytes, name);
    } catch (const RunFailure& e) {
      raise_os_error(e.what());
    }
  }
};

// The level list, loaded once and checked on loading.
struct Levels : LoadedFile {
  explicit Levels(const std::string& path) : LoadedFile{path, read_or_raise(path, kLevelByteLimit)} {
    try {
      LevelCache check;
      check.take(bytes, name);
    } catch (const RunFailure& e) {
      raise_os_error(e.what());
    }
  }
};

// Output that goes nowhere: a plot file the module has no use for.
class DiscardedOutput : public OutputFile {
 public:
  std::ostream& stream() override { return out_; }
  void check() override {}
  void finish() override {}
  void commit() override { committed_ = true; }
  bool replaces() const override { return false; }
  bool committed() const override { return committed_; }

 private:
  std::ostringstream out_;
  bool committed_ = false;
};

// The program's disk for one call: the loaded files by name, the others
// read from the file system; nothing is written, and a missing level file
// is not created but reported.
class ModuleDisk : public Disk {
 public:
  std::map<std::string, const std::string*> loaded;

  void read(const std::string& name, std::size_t limit, FileBytes& bytes) override {
    if (auto f = loaded.find(name); f != loaded.end()) {
      bytes.receive(*f->second, limit);
      return;
    }
    real_.read(name, limit, bytes);
  }
  void create_empty(const std::string& name) override { throw FileError(FileFault::kMissing, "open", name, ENOENT); }
  std::unique_ptr<OutputFile> create_output(const std::string&) override { return std::make_unique<DiscardedOutput>(); }
  FilePlace place(const std::string& name) override {
    // A file served from memory is no file of the file system.
    if (loaded.count(name)) return {"(memory) " + name, "(memory) " + name};
    return real_.place(name);
  }
  // Standard output is the module's own buffer, no file.
  FilePlace standard_output_place() override { return {"(standard output)", "(standard output)"}; }

 private:
  DirectoryDisk real_{"."};
};

// A number or a sequence of numbers as a LIST of the command line: each
// value in its shortest form that reads back to the same double.
std::string list_text(const py::handle& value) {
  auto one = [](const py::handle& v) {
    if (py::isinstance<py::bool_>(v)) throw py::type_error("a number is wanted, not a bool");
    const double d = py::cast<double>(v);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
  };
  if (py::isinstance<py::str>(value)) return py::cast<std::string>(value);
  if (py::isinstance<py::sequence>(value)) {
    std::string text;
    for (const py::handle& v : py::reinterpret_borrow<py::sequence>(value)) {
      if (!text.empty()) text += ',';
      text += one(v);
    }
    if (text.empty()) throw py::value_error("an empty list of values");
    return text;
  }
  return one(value);
}

// The data file options: a path, or a loaded file served from memory.
void data_file(const char* option, const py::handle& value, std::vector<std::string>& args, ModuleDisk& disk) {
  if (py::isinstance<Masses>(value) || py::isinstance<Levels>(value)) {
    const LoadedFile& f = py::isinstance<Masses>(value)
                              ? static_cast<const LoadedFile&>(py::cast<const Masses&>(value))
                              : static_cast<const LoadedFile&>(py::cast<const Levels&>(value));
    args.push_back(option);
    args.push_back(f.name);
    disk.loaded[f.name] = &f.bytes;
    return;
  }
  args.push_back(option);
  args.push_back(py::cast<std::string>(value));
}

// Keyword options as the command line's long options: name_with_underscores
// becomes --name-with-dashes; None leaves it out, True is a flag, a number
// or a sequence a LIST, a string as it stands.
void keyword_options(const py::kwargs& options, std::vector<std::string>& args) {
  for (const auto& [key, value] : options) {
    if (value.is_none()) continue;
    std::string name = "--" + py::cast<std::string>(key);
    for (char& c : name)
      if (c == '_') c = '-';
    if (py::isinstance<py::bool_>(value)) {
      if (py::cast<bool>(value)) args.push_back(name);
      continue;
    }
    args.push_back(name);
    args.push_back(list_text(value));
  }
}

// The fields of one CSV line of the program's tables (RFC 4180), as views
// into the line or, for a quoted field, into `unquoted`.
void csv_fields(std::string_view line, std::vector<std::string_view>& fields, std::vector<std::string>& unquoted) {
  fields.clear();
  unquoted.clear();
  unquoted.reserve(line.size());  // views into it stay valid
  std::size_t at = 0;
  for (;;) {
    if (at < line.size() && line[at] == '"') {
      std::string text;
      std::size_t i = at + 1;
      for (; i < line.size(); ++i) {
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          text += '"';
          ++i;
        } else if (line[i] == '"') {
          break;
        } else {
          text += line[i];
        }
      }
      unquoted.push_back(std::move(text));
      fields.emplace_back(unquoted.back());
      at = line.find(',', i);
    } else {
      const std::size_t comma = line.find(',', at);
      fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
      at = comma;
    }
    if (at == std::string_view::npos) return;
    ++at;
  }
}

// A field as a Python value (a new reference): None for an empty field, an
// int in an integer column, a float for any other number, else a str.
PyObject* field_value(bool integer_column, std::string_view text) {
  if (text.empty()) Py_RETURN_NONE;
  const char* end = text.data() + text.size();
  if (integer_column) {
    long long n = 0;
    const auto r = std::from_chars(text.data(), end, n);
    if (r.ec == std::errc() && r.ptr == end) return PyLong_FromLongLong(n);
  }
  double d = 0;
  const auto r = std::from_chars(text.data(), end, d);
  if (r.ec == std::errc() && r.ptr == end) return PyFloat_FromDouble(d);
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

// The program's CSV text as a list of dicts, keyed by the header's names.
py::list table_rows(const std::string& text) {
  static const std::set<std::string, std::less<>> integer_columns = {"band", "solution", "charge"};
  py::list rows;
  std::string_view rest(text);
  auto next_line = [&rest](std::string_view& line) {
    if (rest.empty()) return false;
    const std::size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return true;
  };
  std::string_view line;
  if (!next_line(line)) return rows;
  std::vector<std::string_view> fields;
  std::vector<std::string> unquoted;
  csv_fields(line, fields, unquoted);
  std::vector<py::object> keys;
  std::vector<bool> integer;
  for (std::string_view name : fields) {
    keys.push_back(py::reinterpret_steal<py::object>(PyUnicode_InternFromString(std::string(name).c_str())));
    integer.push_back(integer_columns.count(name) > 0);
  }
  // A column often repeats its field from row to row (the reaction, the
  // partners' names, the beam energy and angle, the charge state, the empty
  // target columns): the last one's object is taken again. Floats and
  // strings are immutable in Python, so rows may share them.
  // The last field of each column, as a view into `text` where it stands
  // there unchanged, else (a quoted field) in `owned`.
  std::vector<std::string_view> last_field(keys.size());
  std::vector<std::string> owned(keys.size());
  std::vector<py::object> last_object(keys.size());
  const char* const text_begin = text.data();
  const char* const text_end = text.data() + text.size();
  while (next_line(line)) {
    csv_fields(line, fields, unquoted);
    py::object row = py::reinterpret_steal<py::object>(PyDict_New());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string_view field = i < fields.size() ? fields[i] : std::string_view();
      PyObject* value = nullptr;
      if (last_object[i] && field == last_field[i]) {
        value = last_object[i].inc_ref().ptr();
      } else {
        value = field_value(integer[i], field);
        if (value) {
          if (std::greater_equal<const char*>{}(field.data(), text_begin) &&
              std::less_equal<const char*>{}(field.data(), text_end)) {
            last_field[i] = field;
          } else {
            owned[i] = std::string(field);
            last_field[i] = owned[i];
          }
          last_object[i] = py::reinterpret_borrow<py::object>(value);
        }
      }
      if (!value || PyDict_SetItem(row.ptr(), keys[i].ptr(), value) != 0) {
        Py_XDECREF(value);
        throw py::error_already_set();
      }
      Py_DECREF(value);
    }
    rows.append(row);
  }
  return rows;
}

// The first "ferund: " line of what the run wrote to standard error.
std::string failure_message(const std::string& err) {
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ferund: ", 0) == 0) return line.substr(8);
  return err.empty() ? std::string("the run failed") : err;
}

// Runs the program on `args` in this process; its standard output is the
// result. A usage error raises ValueError, a failed run OSError, each with
// the program's own message.
std::string run(std::vector<std::string> args, ModuleDisk& disk) {
  std::istringstream in;
  std::ostringstream out, err;
  const int status = run_program(args, in, out, err, disk);
  if (status == 2) throw py::value_error(failure_message(err.str()));
  if (status != 0) {
    raise_os_error(failure_message(err.str()));
  }
  return out.str();
}

std::vector<std::string> reaction_codes(const py::handle& reactions) {
  if (py::isinstance<py::str>(reactions)) return {py::cast<std::string>(reactions)};
  std::vector<std::string> codes;
  for (const py::handle& r : py::reinterpret_borrow<py::sequence>(reactions)) codes.push_back(py::cast<std::string>(r));
  if (codes.empty()) throw py::value_error("no reactions");
  return codes;
}

// The options every table shares, then "--", then the reactions.
std::vector<std::string> run_arguments(const py::handle& reactions, const py::handle& energy, const py::handle* angle,
                                       const py::handle& wallet, const py::handle& levels, const py::kwargs& options,
                                       ModuleDisk& disk) {
  std::vector<std::string> args = {"-E", list_text(energy)};
  if (angle) {
    args.push_back("-a");
    args.push_back(list_text(*angle));
  }
  data_file("--wallet", wallet, args, disk);
  data_file("--levels", levels, args, disk);
  keyword_options(options, args);
  args.push_back("--");
  for (std::string& code : reaction_codes(reactions)) args.push_back(std::move(code));
  return args;
}

py::list sticks(const py::object& reactions, const py::object& energy, const py::object& angle,
                const py::object& wallet, const py::object& levels, const py::kwargs& options) {
  ModuleDisk disk;
  std::vector<std::string> args = run_arguments(reactions, energy, &angle, wallet, levels, options, disk);
  args.insert(args.begin(), {"--table", "-"});
  return table_rows(run(args, disk));
}

// The stick table's CSV text as the program writes it, for the bench: the
// same run as sticks() without the turning of fields into Python values.
std::string table_text(const py::object& reactions, const py::object& energy, const py::object& angle,
                       const py::object& wallet, const py::object& levels, const py::kwargs& options) {
  ModuleDisk disk;
  std::vector<std::string> args = run_arguments(reactions, energy, &angle, wallet, levels, options, disk);
  args.insert(args.begin(), {"--table", "-"});
  return run(args, disk);
}

py::list reach(const py::object& reactions, const py::object& energy, const py::object& wallet,
               const py::object& levels, const py::kwargs& options) {
  ModuleDisk disk;
  std::vector<std::string> args = run_arguments(reactions, energy, nullptr, wallet, levels, options, disk);
  args.insert(args.begin(), {"--reach", "-"});
  return table_rows(run(args, disk));
}

py::list identify(const py::object& measured, const py::object& reactions, const py::object& energy,
                  const py::object& angle, const py::object& tolerance, const py::object& wallet,
                  const py::object& levels, const py::kwargs& options) {
  ModuleDisk disk;
  std::vector<std::string> args = run_arguments(reactions, energy, &angle, wallet, levels, options, disk);
  args.insert(args.begin(), {"--identify", list_text(measured), "--tolerance", list_text(tolerance)});
  return table_rows(run(args, disk));
}

// One combination: the reaction of these partners with one residual level
// and one ejectile level, each as a level file would hold it (in keV, read
// into single precision as the program reads every level).
py::list solve(const std::string& target, const std::string& projectile, const std::string& ejectile,
               const py::object& energy, const py::object& angle, const py::object& residual, double ejectile_ex,
               double residual_ex, const py::object& wallet, const py::kwargs& options) {
  const std::string code = target + "(" + projectile + "," + ejectile + ")" +
                           (residual.is_none() ? std::string() : py::cast<std::string>(residual));
  // The level file of this one combination; a code the program refuses
  // gets its message from the run below.
  std::string levels;
  if (const CodeCheck check = check_code(code); check.reaction) {
    const Nuclide& r = check.reaction->residual;
    const Nuclide& e = check.reaction->ejectile;
    if (r.a == e.a && r.z == e.z && residual_ex != ejectile_ex)
      throw py::value_error("the ejectile and the residual are one nuclide: give them one level");
    const auto line = [](const Nuclide& n, double mev) {
      char buf[64];
      const auto end = std::to_chars(buf, buf + sizeof buf, mev * 1000).ptr;
      return std::to_string(n.a) + " " + std::to_string(n.z) + " " + std::string(buf, end) + "\n";
    };
    levels = line(r, residual_ex);
    if (r.a != e.a || r.z != e.z) levels += line(e, ejectile_ex);
  }
  ModuleDisk disk;
  const std::string levels_name = "(the levels of " + code + ")";
  disk.loaded[levels_name] = &levels;
  std::vector<std::string> args = {"--table", "-", "-E", list_text(energy), "-a", list_text(angle)};
  data_file("--wallet", wallet, args, disk);
  args.insert(args.end(), {"--levels", levels_name});
  keyword_options(options, args);
  args.insert(args.end(), {"--", code});
  return table_rows(run(args, disk));
}

}  // namespace
}  // namespace ferund

PYBIND11_MODULE(ferund, m) {
  using namespace ferund;
  namespace py = pybind11;
  m.doc() =
      "Relativistic two-body kinematics of nuclear reactions: the program's stick, reach and identification "
      "tables as lists of dicts (pandas.DataFrame(rows) gives the table).";
  m.attr("__version__") = FERUND_VERSION;
  py::class_<Masses>(m, "Masses", "The mass table (wallet.dat), read and checked once for many calls.")
      .def(py::init<const std::string&>(), py::arg("path") = "wallet.dat")
      .def_property_readonly("path", [](const Masses& f) { return f.name; });
  py::class_<Levels>(m, "Levels", "The level list (level_energy.dat), read and checked once for many calls.")
      .def(py::init<const std::string&>(), py::arg("path") = "level_energy.dat")
      .def_property_readonly("path", [](const Levels& f) { return f.name; });
  m.def("sticks", &sticks, py::arg("reactions"), py::arg("energy"), py::arg("angle"), py::kw_only(),
        py::arg("wallet") = "wallet.dat", py::arg("levels") = "level_energy.dat",
        "The stick table: one dict per stick, keyed by the table's column names. Further keywords are the command "
        "line's long options (charge=1, masses='nuclear', ...).");
  m.def("_table_text", &table_text, py::arg("reactions"), py::arg("energy"), py::arg("angle"), py::kw_only(),
        py::arg("wallet") = "wallet.dat", py::arg("levels") = "level_energy.dat",
        "The stick table as the program's CSV text (for timing the module against the program).");
  m.def("reach", &reach, py::arg("reactions"), py::arg("energy"), py::kw_only(), py::arg("wallet") = "wallet.dat",
        py::arg("levels") = "level_energy.dat", "The reach table: what each level can reach at each beam energy.");
  m.def("identify", &identify, py::arg("measured"), py::arg("reactions"), py::arg("energy"), py::arg("angle"),
        py::kw_only(), py::arg("tolerance") = 100, py::arg("wallet") = "wallet.dat",
        py::arg("levels") = "level_energy.dat", "Which level each measured ejectile energy (MeV) means.");
  m.def("solve", &solve, py::arg("target"), py::arg("projectile"), py::arg("ejectile"), py::arg("energy"),
        py::arg("angle"), py::kw_only(), py::arg("residual") = py::none(), py::arg("ejectile_ex") = 0.0,
        py::arg("residual_ex") = 0.0, py::arg("wallet") = "wallet.dat",
        "The solutions (0, 1 or 2 rows) of one combination of levels.");
}
