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
#include <unordered_map>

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

// A plain integer token: digits only, no leading zero (unless it is "0"),
// at most nine digits. Two plain tokens are equal as numbers exactly when
// they are equal as text.
inline std::int32_t plain_value(const char* t, int n) {
  std::int32_t v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

// One record as the scanner found it. A and Z are kept as text when plain,
// so the common record needs no conversion at all.
struct Record {
  const char* a_text;
  const char* z_text;
  int a_len, z_len;  // > 0: plain token of this length; 0: use a_value/z_value
  std::int32_t a_value, z_value;
  const char* e;
  const char* e_end;

  std::int32_t a() const { return a_len ? plain_value(a_text, a_len) : a_value; }
  std::int32_t z() const { return z_len ? plain_value(z_text, z_len) : z_value; }
};

// A wanted A or Z, compared with a record's token.
struct Wanted {
  std::int32_t value;
  char text[12];
  int length;
  explicit Wanted(std::int32_t v) : value(v) {
    auto r = std::to_chars(text, text + sizeof text, v);
    length = static_cast<int>(r.ptr - text);
  }
  bool matches(const char* t, int n, std::int32_t v) const {
    if (n == 0) return v == value;
    return n == length && std::memcmp(t, text, static_cast<std::size_t>(n)) == 0;
  }
};

// Reads the records of a level file one after another, checking the shape
// of every value. Positions are kept so that a later walk can start again at
// any record.
class Scanner {
 public:
  Scanner(const char* p, const char* end, long line, std::string_view name)
      : p_(p), end_(end), line_(line), name_(name) {}

  const char* position() const { return p_; }
  long line() const { return line_; }

  // The next record; false at the end of the bytes, also when the end cuts
  // a record short (that record is dropped).
  bool next(Record& r) {
    if (fast(r)) return true;
    return general(r);
  }

  // Anything but blanks and line ends left?
  bool more_data() const {
    for (const char* q = p_; q != end_; ++q)
      if (cls(*q) == kOther || cls(*q) == kComma) return true;
    return false;
  }

 private:
  // The common line "A Z E\n" in at most 16 bytes, with digits, blanks and
  // points only, checked in one vector step. Anything else (signs, tabs, an
  // exponent, a record over several lines, a long line, the last bytes of the
  // file) returns false and takes the general path, which reads the same
  // record the same way.
  bool fast(Record& r) {
#if defined(__SSE2__)
    const char* p = p_;
    if (end_ - p < 16) return false;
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
    if (starts == 0) return false;        // a blank line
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
    // Leading zeros and integers that may not fit in 32 bits: general path.
    if ((p[s0] == '0' && e0 - s0 > 1) || (p[s1] == '0' && e1 - s1 > 1) || e0 - s0 > 9 || e1 - s1 > 9) return false;
    r.a_text = p + s0;
    r.a_len = e0 - s0;
    r.z_text = p + s1;
    r.z_len = e1 - s1;
    r.e = p + s2;
    r.e_end = p + e2;
    p_ = p + len + 1;
    ++line_;
    return true;
#else
    (void)r;
    return false;
#endif
  }

  bool general(Record& r) {
    if (!next_value(true)) return false;
    r.a_text = p_;
    r.a_len = 0;
    r.a_value = integer("mass number A");
    if (!next_value(false)) return false;
    r.z_text = p_;
    r.z_len = 0;
    r.z_value = integer("atomic number Z");
    if (!next_value(false)) return false;

    // The energy: sign, digits with at most one point, optional exponent E
    // or D (either case) with an optionally signed integer.
    const char* e = p_;
    const char* p = p_;
    if (*p == '-' || *p == '+') ++p;
    const char* digits = p;
    while (p != end_ && is_digit(*p)) ++p;
    std::ptrdiff_t ndigits = p - digits;
    if (p != end_ && *p == '.') {
      const char* frac = ++p;
      while (p != end_ && is_digit(*p)) ++p;
      ndigits += p - frac;
    }
    if (ndigits == 0) bad_value(name_, line_, "energy", e, end_);
    bool exponent = false;
    if (p != end_ && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
      exponent = true;
      ++p;
      if (p != end_ && (*p == '-' || *p == '+')) ++p;
      const char* exp = p;
      while (p != end_ && is_digit(*p)) ++p;
      if (p == exp) bad_value(name_, line_, "energy", e, end_);
    }
    if (p != end_ && cls(*p) == kOther) bad_value(name_, line_, "energy", e, end_);
    // An energy beyond the range of a 32-bit float is an error wherever it
    // stands; only an exponent or a long row of digits can get there.
    if ((p - e > 30 || exponent) && !std::isfinite(kev_value(e, p))) bad_value(name_, line_, "energy", e, end_);
    r.e = e;
    r.e_end = p;

    // The rest of the line after the third value is skipped.
    if (p != end_ && *p == '\n') {
      p_ = p + 1;
      ++line_;
    } else if (p != end_) {
      const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end_ - p));
      p_ = nl ? static_cast<const char*>(nl) + 1 : end_;
      if (nl) ++line_;
    } else {
      p_ = p;
    }
    return true;
  }

  // Moves to the next value; false at the end of the bytes. Between two
  // values stand blanks, line ends and at most one comma; the first value of
  // a record has no comma before it.
  bool next_value(bool first) {
    bool comma = first;
    while (p_ != end_) {
      switch (cls(*p_)) {
        case kBlank:
          ++p_;
          break;
        case kLineEnd:
          ++line_;
          ++p_;
          break;
        case kComma:
          if (comma) fail(name_, line_, "an empty value between separators");
          comma = true;
          ++p_;
          break;
        default:
          return true;
      }
    }
    return false;
  }

  // An integer: optional sign and digits, ended by a separator, within the
  // range of a 32-bit integer.
  std::int32_t integer(const char* what) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-' || *p_ == '+') negative = *p_++ == '-';
    const char* digits = p_;
    std::int64_t v = 0;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; p_ != end_ && is_digit(*p_); ++p_) {
      v = v * 10 + (*p_ - '0');
      if (v > limit) bad_value(name_, line_, what, start, end_);
    }
    if (p_ == digits || (p_ != end_ && cls(*p_) == kOther)) bad_value(name_, line_, what, start, end_);
    return static_cast<std::int32_t>(negative ? -v : v);
  }

  const char* p_;
  const char* end_;
  long line_;
  std::string_view name_;
};

// Where the first block of each mass number starts.
struct Block {
  std::size_t offset;  // of the block's first record, from the start of the bytes
  long line;
  int records;
};

// What one full reading of a level file finds: its record count, whether
// more follows the read limit, and the first block of every A.
struct LevelIndex {
  int records = 0;
  bool past_limit = false;
  std::unordered_map<std::int32_t, Block> first_block;
};

bool same_a(const Record& x, const Record& y) {
  if (x.a_len && y.a_len) return x.a_len == y.a_len && std::memcmp(x.a_text, y.a_text, static_cast<std::size_t>(x.a_len)) == 0;
  return x.a() == y.a();
}

LevelIndex index_levels(std::string_view bytes, std::string_view name) {
  LevelIndex index;
  Scanner s(bytes.data(), bytes.data() + bytes.size(), 1, name);
  Record r{}, previous{};
  Block* current = nullptr;  // the block being walked, when it is the first of its A
  bool have_previous = false;
  while (index.records < kLevelRecordLimit) {
    const std::size_t offset = static_cast<std::size_t>(s.position() - bytes.data());
    const long line = s.line();
    if (!s.next(r)) break;
    ++index.records;
    if (!have_previous || !same_a(r, previous)) {
      auto [it, inserted] = index.first_block.try_emplace(r.a(), Block{offset, line, 0});
      current = inserted ? &it->second : nullptr;
    }
    if (current) ++current->records;
    previous = r;
    have_previous = true;
  }
  if (index.records == kLevelRecordLimit) index.past_limit = s.more_data();
  return index;
}

// The levels of (a, z) in the first block of a, in file order, in MeV.
void collect(std::string_view bytes, const LevelIndex& index, std::int32_t a, std::int32_t z, std::int32_t& count,
             std::array<double, kListCap>& energies, std::string_view name) {
  std::array<float, kLevelsPerNuclide> found;  // the collection list
  int nfound = 0;
  auto it = index.first_block.find(a);
  if (it != index.first_block.end()) {
    const Block& b = it->second;
    Scanner s(bytes.data() + b.offset, bytes.data() + bytes.size(), b.line, name);
    const Wanted wz(z);
    Record r{};
    for (int i = 0; i < b.records && nfound < kLevelsPerNuclide && s.next(r); ++i)
      if (wz.matches(r.z_text, r.z_len, r.z_value))
        found[static_cast<std::size_t>(nfound++)] = kev_value(r.e, r.e_end) / 1000.0f;
  }
  count = nfound;
  for (int i = 0; i < nfound; ++i) energies[static_cast<std::size_t>(i)] = found[static_cast<std::size_t>(i)];
}

}  // namespace

LevelResult parse_levels(std::string_view bytes, std::int32_t a, std::int32_t z, std::int32_t& count,
                         std::array<double, kListCap>& energies, std::string_view name) {
  const LevelIndex index = index_levels(bytes, name);
  collect(bytes, index, a, z, count, energies, name);
  return {index.records, index.past_limit};
}

void loaden(const std::filesystem::path& dir, std::int32_t a, std::int32_t z, std::int32_t& count,
            std::array<double, kListCap>& energies, std::ostream& term, bool& reported) {
  const std::filesystem::path path = dir / "level_energy.dat";
  // The file is read on every call, so each reaction sees its content of the
  // moment; when that content is byte for byte the one checked last time, its
  // index still holds and the records need not be checked again.
  static RereadFile file;
  static LevelIndex index;
  auto bytes = file.read(path);
  if (!bytes) {
    const int open_error = errno;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) || ec)
      throw run_failure("cannot read level_energy.dat: " + std::string(std::strerror(open_error)));
    // A missing level file is created empty: every nuclide then has no level.
    std::ofstream create(path);
    if (!create) throw run_failure("cannot create level_energy.dat: " + std::string(std::strerror(errno)));
    bytes.emplace();  // no records
  }
  if (!file.unchanged(*bytes)) {
    file.forget();
    index = index_levels(*bytes, "level_energy.dat");
    file.accept(*bytes);
  }
  collect(file.accepted(), index, a, z, count, energies, "level_energy.dat");
  if (index.past_limit && !reported) {
    reported = true;
    write_free(term, "level_energy.dat has more than 151688 records; only the first 151688 are read.");
  }
}

}  // namespace ferund
