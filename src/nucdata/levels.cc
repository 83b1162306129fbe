#include "nucdata/levels.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

#include "nucdata/bytes.h"
#include "plotfile/lines.h"
#include "run/failure.h"

namespace ferund {
namespace {

// Character classes of the free-form layout.
enum : unsigned char { kOther = 0, kBlank = 1, kLineEnd = 2, kComma = 3 };

constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> c{};
  c[' '] = c['\t'] = c['\r'] = kBlank;
  c['\n'] = kLineEnd;
  c[','] = kComma;
  return c;
}
constexpr std::array<unsigned char, 256> kClass = make_classes();

inline unsigned char cls(char c) { return kClass[static_cast<unsigned char>(c)]; }
inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

[[noreturn]] void fail(std::string_view name, long line, std::string_view why) {
  throw run_failure(std::string(name) + " line " + std::to_string(line) + ": " + std::string(why));
}

[[noreturn]] void bad_value(std::string_view name, long line, const char* what, const char* start,
                            const char* end) {
  const char* stop = start;
  while (stop != end && cls(*stop) == kOther && stop - start < 40) ++stop;
  fail(name, line, std::string(what) + " is not a number: \"" + std::string(start, stop) + "\"");
}

// The energy in keV as a 32-bit float, rounded once from its decimal text
// (already checked for shape).
float kev_value(const char* start, const char* stop) {
  std::string text;
  text.reserve(static_cast<std::size_t>(stop - start));
  bool tiny = false;
  for (const char* q = start; q != stop; ++q) {
    const char c = *q;
    if (c == '+' && text.empty()) continue;
    if (!text.empty() && text.back() == 'e') tiny = c == '-';
    text.push_back((c == 'D' || c == 'd' || c == 'E') ? 'e' : c);
  }
  float v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) return tiny ? 0.0f : std::numeric_limits<float>::infinity();
  return v;
}

// A wanted A or Z as the bytes of its decimal text, for comparing a plain
// token (digits only, no leading zero, at most four characters) with one
// masked load instead of converting it.
struct Wanted {
  std::uint32_t text = 0;
  int length = 0;  // 0: no plain token of at most four digits can match
  explicit Wanted(std::int32_t v) {
    char buf[12];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    const int n = static_cast<int>(r.ptr - buf);
    if (v < 0 || n > 4) return;
    std::memcpy(&text, buf, static_cast<std::size_t>(n));
    length = n;
  }
};

// The common line "A Z E\n" in at most 16 bytes, with digits, blanks and
// points only, handled in one vector step. Anything else (signs, tabs, an
// exponent, a record over several lines, a long line, the last bytes of the
// file) returns false and takes the general path, which gives the same
// result.
struct FastLine {
  int length;           // bytes before the line end
  bool a_match, z_match;
  int e_start, e_end;   // the energy token
};

#if defined(__SSE2__)
inline bool token_is(const char* p, int start, int stop, const Wanted& w) {
  const int n = stop - start;
  if (n != w.length) return false;
  std::uint32_t t;
  std::memcpy(&t, p + start, 4);  // inside the 16 bytes already checked
  const std::uint32_t mask = n == 4 ? ~0u : (1u << (8 * n)) - 1;
  return (t & mask) == w.text;
}

inline bool fast_line(const char* p, const char* end, const Wanted& wa, const Wanted& wz, FastLine& out) {
  if (end - p < 16) return false;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned nl = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
  if (nl == 0) return false;
  const int len = __builtin_ctz(nl);
  const unsigned within = (1u << len) - 1;
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const unsigned dig =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d))) & within;
  const unsigned sp = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & within;
  const unsigned pt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')))) & within;
  if ((dig | sp | pt) != within) return false;  // a byte that is no digit, blank or point
  const unsigned tok = dig | pt;
  unsigned starts = tok & ~(tok << 1);  // first byte of each token
  unsigned stops = tok & ~(tok >> 1);   // last byte of each token
  const int s0 = __builtin_ctz(starts), e0 = __builtin_ctz(stops) + 1;
  starts &= starts - 1;
  stops &= stops - 1;
  if (starts == 0) return false;
  const int s1 = __builtin_ctz(starts), e1 = __builtin_ctz(stops) + 1;
  starts &= starts - 1;
  stops &= stops - 1;
  if (starts == 0) return false;  // fewer than three values: the record goes on
  const int s2 = __builtin_ctz(starts), e2 = __builtin_ctz(stops) + 1;
  if ((pt & ((1u << s2) - 1)) != 0) return false;  // A and Z are integers
  const unsigned ept = pt & ((1u << e2) - 1);
  if ((ept & (ept - 1)) != 0 || (e2 - s2 == 1 && ept != 0)) return false;  // one point, and a digit
  // Leading zeros (compare numerically) and integers that may not fit in 32
  // bits: the general path.
  if ((p[s0] == '0' && e0 - s0 > 1) || (p[s1] == '0' && e1 - s1 > 1) || e0 - s0 > 9 || e1 - s1 > 9) return false;
  out.length = len;
  out.a_match = token_is(p, s0, e0, wa);
  out.z_match = token_is(p, s1, e1, wz);
  out.e_start = s2;
  out.e_end = e2;
  return true;
}
#else
inline bool fast_line(const char*, const char*, const Wanted&, const Wanted&, FastLine&) { return false; }
#endif

}  // namespace

// The level file is read twice on every reaction, so this loop runs over
// the bytes in place, checks every value's shape and converts an energy only
// when its record is wanted.
LevelResult parse_levels(std::string_view bytes, std::int32_t a, std::int32_t z, std::int32_t& count,
                         std::array<double, kListCap>& energies, std::string_view name) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  long line = 1;
  LevelResult result;
  std::array<float, kLevelsPerNuclide> found;  // the collection list, MeV
  int nfound = 0;
  enum { kBefore, kInside, kAfter } block = kBefore;

  // Moves p to the next value; false at the end of the bytes. Between two
  // values stand blanks, line ends and at most one comma; the first value of
  // a record has no comma before it.
  auto next_value = [&](bool first) {
    bool comma = first;
    while (p != end) {
      switch (cls(*p)) {
        case kBlank:
          ++p;
          break;
        case kLineEnd:
          ++line;
          ++p;
          break;
        case kComma:
          if (comma) fail(name, line, "an empty value between separators");
          comma = true;
          ++p;
          break;
        default:
          return true;
      }
    }
    return false;
  };
  // An integer: optional sign and digits, ended by a separator, within the
  // range of a 32-bit integer.
  auto integer = [&](const char* what) -> std::int32_t {
    const char* start = p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    const char* digits = p;
    std::int64_t v = 0;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; p != end && is_digit(*p); ++p) {
      v = v * 10 + (*p - '0');
      if (v > limit) bad_value(name, line, what, start, end);
    }
    if (p == digits || (p != end && cls(*p) == kOther)) bad_value(name, line, what, start, end);
    return static_cast<std::int32_t>(negative ? -v : v);
  };

  // Only the first block of the wanted A counts.
  auto take = [&](bool a_match, bool z_match, const char* e, const char* e_end) {
    if (block == kAfter || (block == kBefore && !a_match)) return;
    if (!a_match) {
      block = kAfter;
      return;
    }
    block = kInside;
    if (z_match && nfound < kLevelsPerNuclide) {
      found[static_cast<std::size_t>(nfound++)] = kev_value(e, e_end) / 1000.0f;
    }
  };
  const Wanted wa(a), wz(z);
  FastLine fl;

  while (result.records < kLevelRecordLimit) {
    if (fast_line(p, end, wa, wz, fl)) {
      ++result.records;
      take(fl.a_match, fl.z_match, p + fl.e_start, p + fl.e_end);
      p += fl.length + 1;
      ++line;
      continue;
    }
    if (!next_value(true)) break;
    const std::int32_t ra = integer("mass number A");
    // A record cut short by the end of the file is dropped.
    if (!next_value(false)) break;
    const std::int32_t rz = integer("atomic number Z");
    if (!next_value(false)) break;

    // The energy: sign, digits with at most one point, optional exponent E
    // or D (either case) with an optionally signed integer.
    const char* e = p;
    if (*p == '-' || *p == '+') ++p;
    const char* digits = p;
    while (p != end && is_digit(*p)) ++p;
    std::ptrdiff_t ndigits = p - digits;
    if (p != end && *p == '.') {
      const char* frac = ++p;
      while (p != end && is_digit(*p)) ++p;
      ndigits += p - frac;
    }
    if (ndigits == 0) bad_value(name, line, "energy", e, end);
    bool exponent = false;
    if (p != end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
      exponent = true;
      ++p;
      if (p != end && (*p == '-' || *p == '+')) ++p;
      const char* exp = p;
      while (p != end && is_digit(*p)) ++p;
      if (p == exp) bad_value(name, line, "energy", e, end);
    }
    if (p != end && cls(*p) == kOther) bad_value(name, line, "energy", e, end);
    const char* e_end = p;
    // An energy beyond the range of a 32-bit float is an error wherever it
    // stands; only an exponent or a long row of digits can get there.
    if ((p - e > 30 || exponent) && !std::isfinite(kev_value(e, e_end))) bad_value(name, line, "energy", e, end);

    ++result.records;

    take(ra == a, rz == z, e, e_end);

    // The rest of the line after the third value is skipped.
    if (p != end && *p == '\n') {
      ++p;
      ++line;
    } else if (p != end) {
      const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      p = nl ? static_cast<const char*>(nl) + 1 : end;
      if (nl) ++line;
    }

  }
  if (result.records == kLevelRecordLimit) {
    for (; p != end; ++p)
      if (cls(*p) == kOther || cls(*p) == kComma) {
        result.past_limit = true;
        break;
      }
  }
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
