#include "nucdata/levels.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include "nucdata/bytes.h"
#include "plotfile/lines.h"
#include "run/failure.h"

namespace ferund {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool ends_value(char c) { return is_blank(c) || c == '\n' || c == ','; }
bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// A forward scanner over the free-form records of the file. It is the hot
// loop of every reaction (the file is read twice per reaction), so it reads
// the bytes in place and converts an energy only when its record is wanted.
class Scanner {
 public:
  Scanner(std::string_view bytes, std::string_view name)
      : p_(bytes.data()), end_(bytes.data() + bytes.size()), name_(name) {}

  // Moves to the next value of a record; false at the end of the bytes.
  // Between two values of a record stand blanks, line ends and at most one
  // comma; a record's first value has no comma before it.
  bool next_value(bool first_of_record, std::string_view& token) {
    bool comma = first_of_record;
    while (p_ != end_) {
      const char c = *p_;
      if (is_blank(c)) {
        ++p_;
      } else if (c == '\n') {
        ++line_;
        ++p_;
      } else if (c == ',') {
        if (comma) fail("an empty value between separators");
        comma = true;
        ++p_;
      } else {
        const char* start = p_;
        while (p_ != end_ && !ends_value(*p_)) ++p_;
        token = std::string_view(start, static_cast<std::size_t>(p_ - start));
        return true;
      }
    }
    return false;
  }

  void skip_rest_of_line() {
    const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
    if (!nl) {
      p_ = end_;
      return;
    }
    p_ = static_cast<const char*>(nl) + 1;
    ++line_;
  }

  // Anything but blanks and line ends left?
  bool more_data() const {
    for (const char* q = p_; q != end_; ++q)
      if (!is_blank(*q) && *q != '\n') return true;
    return false;
  }

  std::int32_t integer(std::string_view t, const char* what) const {
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) bad(what, t);
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
      if (!is_digit(t[i]) || v > 1000000000) bad(what, t);
      v = v * 10 + (t[i] - '0');
    }
    return static_cast<std::int32_t>(negative ? -v : v);
  }

  // Checks the shape of an energy: sign, digits with at most one point,
  // optional exponent E or D (either case) with an optionally signed integer.
  void check_real(std::string_view t) const {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
      if (is_digit(t[i])) {
        ++digits;
      } else if (t[i] == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    if (digits == 0) bad("energy", t);
    if (i == t.size()) return;
    const char e = t[i++];
    if (e != 'E' && e != 'e' && e != 'D' && e != 'd') bad("energy", t);
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size()) bad("energy", t);
    for (; i < t.size(); ++i)
      if (!is_digit(t[i])) bad("energy", t);
  }

  // The energy in keV as a 32-bit float, rounded once from the decimal text.
  float kev(std::string_view t) const {
    char buf[64];
    std::size_t n = 0;
    for (char c : t) {
      if (n == sizeof buf) bad("energy", t);
      if (c == '+' && n == 0) continue;
      buf[n++] = (c == 'D' || c == 'd') ? 'e' : c;
    }
    float v = 0;
    auto r = std::from_chars(buf, buf + n, v);
    if (r.ec == std::errc::result_out_of_range) {
      bool tiny = false;  // underflow reads as zero, overflow is an error
      for (std::size_t i = 0; i < n; ++i)
        if (buf[i] == 'e') tiny = i + 1 < n && buf[i + 1] == '-';
      if (!tiny) bad("energy", t);
      return 0.0f;
    }
    if (r.ec != std::errc() || r.ptr != buf + n) bad("energy", t);
    return v;
  }

  [[noreturn]] void fail(std::string_view why) const {
    throw run_failure(std::string(name_) + " line " + std::to_string(line_) + ": " + std::string(why));
  }
  [[noreturn]] void bad(const char* what, std::string_view t) const {
    fail(std::string(what) + " is not a number: \"" + std::string(t.substr(0, 40)) + "\"");
  }

 private:
  const char* p_;
  const char* end_;
  std::string_view name_;
  long line_ = 1;
};

}  // namespace

LevelResult parse_levels(std::string_view bytes, std::int32_t a, std::int32_t z, std::int32_t& count,
                         std::array<double, kListCap>& energies, std::string_view name) {
  Scanner s(bytes, name);
  LevelResult result;
  std::array<float, kLevelsPerNuclide> found;  // the collection list, MeV
  int nfound = 0;
  enum { kBefore, kInside, kAfter } block = kBefore;
  std::string_view ta, tz, te;
  while (result.records < kLevelRecordLimit) {
    if (!s.next_value(true, ta)) break;
    const std::int32_t ra = s.integer(ta, "mass number A");
    // A record cut short by the end of the file is dropped.
    if (!s.next_value(false, tz)) break;
    const std::int32_t rz = s.integer(tz, "atomic number Z");
    if (!s.next_value(false, te)) break;
    s.check_real(te);
    s.skip_rest_of_line();
    ++result.records;

    // Only the first block of the wanted A counts.
    if (block == kBefore && ra == a) block = kInside;
    if (block == kInside && ra != a) block = kAfter;
    if (block == kInside && rz == z && nfound < kLevelsPerNuclide)
      found[static_cast<std::size_t>(nfound++)] = s.kev(te) / 1000.0f;
  }
  if (result.records == kLevelRecordLimit) result.past_limit = s.more_data();
  count = nfound;
  for (int i = 0; i < nfound; ++i) energies[static_cast<std::size_t>(i)] = found[static_cast<std::size_t>(i)];
  return result;
}

void loaden(const std::filesystem::path& dir, std::int32_t a, std::int32_t z, std::int32_t& count,
            std::array<double, kListCap>& energies, std::ostream& term, bool& reported) {
  const std::filesystem::path path = dir / "level_energy.dat";
  auto bytes = read_file_bytes(path);
  if (!bytes) {
    const int open_error = errno;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec)
      throw run_failure("cannot read level_energy.dat: " + std::string(std::strerror(open_error)));
    // A missing level file is created empty: every nuclide then has no level.
    std::ofstream create(path);
    if (!create) throw run_failure("cannot create level_energy.dat: " + std::string(std::strerror(errno)));
    bytes.emplace();
  }
  LevelResult r = parse_levels(*bytes, a, z, count, energies);
  if (r.past_limit && !reported) {
    reported = true;
    write_free(term, "level_energy.dat has more than 151688 records; only the first 151688 are read.");
  }
}

}  // namespace ferund
