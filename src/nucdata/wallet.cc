#include "nucdata/wallet.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/capacity.h"
#include "base/failure.h"
#include "nucdata/fixedfield.h"

namespace ferund {
namespace {

// The fixed columns of a wallet record (1-based first column, width).
struct Field {
  int first, width;
  const char* what;
};
constexpr Field kA = {1, 3, "mass number A (columns 1-3)"};
constexpr Field kZ = {13, 3, "atomic number Z (columns 13-15)"};
// Columns 16-21 hold a number that is checked but not used.
constexpr Field kCheckedNumber = {16, 6, "number in columns 16-21"};
constexpr int kExcessColumn = 24;  // the mass-excess text, columns 24-33
constexpr int kExcessText = 10;

[[noreturn]] void bad_field(std::string_view name, int line, std::string_view what, std::string_view text) {
  throw RunFailure(std::string(name) + " line " + std::to_string(line) + ": " + std::string(what) +
                   " is not a number: \"" + std::string(text) + "\"");
}

// Columns 1-33 of a line, a short line continued by blanks.
struct Padded {
  char pad[kExcessColumn - 1 + kExcessText];
  std::string_view of(std::string_view line) {
    if (line.size() >= sizeof pad) return line.substr(0, sizeof pad);
    std::memcpy(pad, line.data(), line.size());
    std::memset(pad + line.size(), ' ', sizeof pad - line.size());
    return std::string_view(pad, sizeof pad);
  }
};

// The excess field of a padded line: as many columns as its position code
// gives (code 10 reads nine columns like code 9).
std::string_view excess_field(std::string_view padded, int& width) {
  const int code = excess_position_code(columns(padded, kExcessColumn, kExcessText));
  width = code < 9 ? code : 9;
  return columns(padded, kExcessColumn, width);
}

// Eight bytes at a time: the high bit of each byte that passes a test,
// gathered into the low eight bits.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL, kLow = 0x7f7f7f7f7f7f7f7fULL;
inline std::uint64_t equal_bytes(std::uint64_t w, unsigned char c) {
  const std::uint64_t t = w ^ (kOnes * c);
  return ~(((t & kLow) + kLow) | t) & kHigh;
}
inline std::uint64_t digit_bytes(std::uint64_t w) {
  const std::uint64_t low = w & kLow;
  return (low + kOnes * (0x80 - '0')) & ~(low + kOnes * (0x80 - ('9' + 1))) & ~w & kHigh;
}
inline unsigned gather(std::uint64_t high_bits) {
  return static_cast<unsigned>(((high_bits >> 7) * 0x0102040810204080ULL) >> 56);
}

// A three-column integer of blanks then digits (blanks alone read 0).
inline bool quick_integer3(const unsigned char* f, long& v) {
  const unsigned d0 = f[0] - 48u, d1 = f[1] - 48u, d2 = f[2] - 48u;
  const bool b0 = f[0] == ' ', b1 = f[1] == ' ', b2 = f[2] == ' ';
  const bool ok = ((d0 < 10) | b0) & ((d1 < 10) | (b1 & b0)) & ((d2 < 10) | (b2 & b1 & b0));
  v = static_cast<long>((b0 ? 0 : d0) * 100 + (b1 ? 0 : d1) * 10 + (b2 ? 0 : d2));
  return ok;
}

inline std::uint64_t load8(const char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, 8);
  return w;
}

// The fields of a line of the commonest shape (see wallet_line_common): the
// excess is numerator / 10^scale, rounded once.
struct CommonLine {
  long a, z;
  double numerator;
  int scale;
};

// Reads the first 32 bytes at `at`, columns 1-32 of a line at least that long.
[[gnu::always_inline]] inline bool read_common(const char* at, CommonLine& out) {
  static_assert(std::endian::native == std::endian::little, "the byte masks take the first byte as the lowest");
  // Columns 1-8, 9-16, 17-24 and 25-32.
  const std::uint64_t w0 = load8(at), w1 = load8(at + 8), w2 = load8(at + 16), w3 = load8(at + 24);

  // A (bytes 0-2) and Z (bytes 4-6) side by side, zero digits between and
  // after them. Setting bit 4 turns a blank into a zero digit, and so it
  // would '!' to ')': those have bit 4 clear as a blank does, but a low half
  // that is not zero. A blank after a digit is no shape read here.
  const std::uint64_t az = (w0 & 0xffffffULL) | (w1 & 0x00ffffff00000000ULL) | 0x3000000030000000ULL;
  const std::uint64_t az_digits = az | (kOnes * 0x10);
  const std::uint64_t az_blanks = ~az & 0x0010101000101010ULL;
  const std::uint64_t az_bad = (((az & 0x000f0f0f000f0f0fULL) + 0x000f0f0f000f0f0fULL) & az_blanks) |
                               (az_blanks & ~(az_blanks << 8) & 0x0010100000101000ULL);

  // Columns 16-21 blank.
  const std::uint64_t six = (((w1 >> 56) | (w2 << 8)) & 0xffffffffffffULL) ^ 0x202020202020ULL;

  // The excess, columns 24-32: a digit or a sign (first - '+' is 0 for '+',
  // 2 for '-' and 5 to 14 for the digits), then digits and one point.
  const unsigned first = static_cast<unsigned>(w2 >> 56), lead = first - '+';
  const bool lead_ok = ((0x7fe5u >> (lead & 15)) & 1u) != 0 && lead < 15;
  const std::uint64_t points = equal_bytes(w3, '.');
  const std::uint64_t digits = digit_bytes(az_digits) & digit_bytes(w3 + (points >> 6));  // the point read as '0'
  const bool ok = digits == kHigh && (az_bad | six) == 0 && lead_ok && points != 0 && (points & (points - 1)) == 0;
  if (!ok) return false;

  // A and Z: pairs of digits, then the three digits.
  const std::uint64_t az_values = az_digits & 0x0f0f0f0f0f0f0f0fULL;
  const std::uint64_t pairs = az_values * 10 + (az_values >> 8);
  const long a = static_cast<long>((pairs & 0xff) * 10 + ((az_values >> 16) & 0xff));
  const long z = static_cast<long>(((pairs >> 32) & 0xff) * 10 + ((az_values >> 48) & 0xff));
  // The excess digits without the point, the first one (or a zero for the
  // sign) in front: eight digits in text order, read two, four, then eight
  // at a time.
  const std::uint64_t before_point = (points >> 7) - 1, values = w3 & 0x0f0f0f0f0f0f0f0fULL;
  std::uint64_t m = (values & before_point) | ((values >> 8) & ~before_point);
  m = (m << 8) | (lead >= 5 ? lead - 5 : 0);
  m = m * 10 + (m >> 8);
  m = (((m & 0x000000ff000000ffULL) * (100 + (1000000ULL << 32))) +
       (((m >> 16) & 0x000000ff000000ffULL) * (1 + (10000ULL << 32)))) >>
      32;
  const double mantissa = static_cast<double>(static_cast<std::int64_t>(m & 0xffffffffULL));
  out = {a, z, first == '-' ? -mantissa : mantissa, 7 - std::countr_zero(points) / 8};  // the digits after the point
  return true;
}

}  // namespace

namespace detail {

FixedLineStatus wallet_line_full(std::string_view line, FixedLine& out) {
  Padded pad;
  const std::string_view padded = pad.of(line);
  const auto a = fixed_integer(columns(padded, kA.first, kA.width));
  if (!a) return FixedLineStatus::kBadA;
  const auto z = fixed_integer(columns(padded, kZ.first, kZ.width));
  if (!z) return FixedLineStatus::kBadZ;
  if (!fixed_real_valid(columns(padded, kCheckedNumber.first, kCheckedNumber.width)))
    return FixedLineStatus::kBadCheckedNumber;
  out.a = *a;
  out.z = *z;
  int width = 0;
  const std::string_view field = excess_field(padded, width);
  const auto excess = fixed_real(field, width - 3);
  if (!excess) return FixedLineStatus::kBadExcess;
  out.excess = *excess;
  return FixedLineStatus::kOk;
}

bool wallet_line_quick(std::string_view line, FixedLine& out) {
  if (line.size() < static_cast<std::size_t>(kExcessColumn - 1 + kExcessText)) return false;
  const auto* q = reinterpret_cast<const unsigned char*>(line.data());
  long a = 0, z = 0;
  const bool a_read = quick_integer3(q, a), z_read = quick_integer3(q + kZ.first - 1, z);
  bool ok = a_read && z_read;
  // Columns 16-21: blanks, digits and at most one point, with a digit unless
  // all are blanks.
  {
    std::uint64_t w;
    std::memcpy(&w, q + kCheckedNumber.first - 1, 8);
    const unsigned six = 0x3f;
    const unsigned digits = gather(digit_bytes(w)) & six, points = gather(equal_bytes(w, '.')) & six;
    const unsigned blanks = gather(equal_bytes(w, ' ')) & six;
    ok &= (digits | points | blanks) == six && (points & (points - 1)) == 0 && (digits != 0 || points == 0);
  }
  // The excess text, columns 24-33, as ten mask bits.
  std::uint64_t w0, w1;
  std::memcpy(&w0, q + kExcessColumn - 1, 8);
  std::memcpy(&w1, q + kExcessColumn + 1, 8);  // columns 26-33
  const unsigned blanks = gather(equal_bytes(w0, ' ')) | gather(equal_bytes(w1, ' ')) << 2;
  const unsigned digits = gather(digit_bytes(w0)) | gather(digit_bytes(w1)) << 2;
  const unsigned points = gather(equal_bytes(w0, '.')) | gather(equal_bytes(w1, '.')) << 2;
  const unsigned signs =
      gather(equal_bytes(w0, '-') | equal_bytes(w0, '+')) | gather(equal_bytes(w1, '-') | equal_bytes(w1, '+')) << 2;
  // The position code: the first blank among characters 4 to 9, or 10.
  const unsigned candidates = (blanks >> 3) & 0x3f;
  const int code = candidates != 0 ? std::countr_zero(candidates) + 4 : 10;
  const int width = code < 9 ? code : 9;
  const unsigned field = (1u << width) - 1;
  // Blanks, an optional sign, digits and points, blanks.
  const int lead = std::countr_zero((~blanks & field) | (1u << width));
  const bool sign = ((signs & field) >> lead) & 1;
  const int start = lead + sign;
  const unsigned value = (digits | points) & field;
  const int stop = start + std::countr_zero(~(value >> start));
  const unsigned in_value = (field >> start << start) & ~(field >> stop << stop);
  const unsigned point = points & in_value;
  const unsigned lead_sign = sign ? 1u << lead : 0u;
  ok &= (field & ~(blanks | value | lead_sign)) == 0 && stop <= width && ((field >> stop << stop) & ~blanks) == 0 &&
        (point & (point - 1)) == 0;
  if (!ok) return false;
  if (lead == width) {  // a blank field reads 0
    out = {a, z, 0.0};
    return true;
  }
  if ((digits & in_value) == 0) return false;
  std::int64_t m = 0;
  for (int k = start; k < stop; ++k) {
    const unsigned d = q[kExcessColumn - 1 + k] - 48u;
    m = d < 10 ? m * 10 + d : m;
  }
  const int scale = point != 0 ? stop - 1 - std::countr_zero(point) : width - 3;
  const double v = static_cast<double>(m) / kPow10[scale];
  out = {a, z, q[kExcessColumn - 1 + lead] == '-' ? -v : v};
  return true;
}

bool wallet_line_common(std::string_view line, FixedLine& out) {
  CommonLine c;
  if (line.size() < 32 || !read_common(line.data(), c)) return false;
  out = {c.a, c.z, c.numerator / kPow10[c.scale]};
  return true;
}

}  // namespace detail

namespace {

// Reads every line into `out` (its memory reused). The file's layout asks
// for two passes: the first checks A, Z and the number in columns 16-21 of
// every record and finds the position code of each mass-excess text; the
// second reads each excess from as many columns as its code gives (the value
// and the blank that ends it, at most nine columns, code - 3 implied
// decimals; code 10 reads nine columns like code 9). Both are done in one
// walk here: a bad excess is held back until every record has passed the
// first checks, so the error reported is the one the two passes would report.
// The commonest shape of a line is read from its first 32 columns at once,
// other common shapes by the quick reader, every other line by the complete
// rule.
// The first of the lines that are read longer than any mass-table line can
// be: a file that is no mass table (or an endless one) is refused there.
long first_overlong_line(std::string_view bytes) {
  std::size_t pos = 0;
  for (long line = 1; line <= kWalletRecordCapacity && pos < bytes.size(); ++line) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    if (end - pos > kWalletLineLimit) return line;
    pos = end + 1;
  }
  return 0;
}

void read_wallet(std::string_view bytes, std::string_view name, WalletContents& out) {
  if (const long line = first_overlong_line(bytes))
    throw RunFailure(std::string(name) + " line " + std::to_string(line) + ": longer than " +
                     std::to_string(kWalletLineLimit) + " characters, which no mass-table line is");
  out.entries.clear();
  out.lines_read = 0;
  out.truncated = false;

  // Room for the lines of a file of lines the usual length, so that the
  // entries hardly ever grow while read.
  const std::size_t expected = bytes.size() / 40 + 1;
  out.entries.reserve(expected < kWalletRecordCapacity ? expected : kWalletRecordCapacity);

  int n = 0;
  int bad_excess_line = 0;
  std::string bad_excess_text;  // as read: a short line continued by blanks
  const char* pos = bytes.data();
  const char* const stop = pos + bytes.size();
  while (pos < stop) {
    if (n == kWalletRecordCapacity) {
      out.truncated = true;
      break;
    }
    const int line_no = ++n;
    // A last line without a line end counts; a carriage return before a
    // line end is dropped.
    const void* found = std::memchr(pos, '\n', static_cast<std::size_t>(stop - pos));
    const char* end = found != nullptr ? static_cast<const char*>(found) : stop;
    std::string_view line(pos, static_cast<std::size_t>(end - pos));
    pos = found != nullptr ? end + 1 : stop;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    CommonLine c;
    if (line.size() < 32 || !read_common(line.data(), c)) {
      FixedLine f;
      if (!detail::wallet_line_quick(line, f)) {
        switch (detail::wallet_line_full(line, f)) {
          case FixedLineStatus::kOk:
            break;
          case FixedLineStatus::kBadA:
            bad_field(name, line_no, kA.what, columns(line, kA.first, kA.width));
          case FixedLineStatus::kBadZ:
            bad_field(name, line_no, kZ.what, columns(line, kZ.first, kZ.width));
          case FixedLineStatus::kBadCheckedNumber:
            bad_field(name, line_no, kCheckedNumber.what, columns(line, kCheckedNumber.first, kCheckedNumber.width));
          case FixedLineStatus::kBadExcess:
            if (bad_excess_line == 0) {
              Padded pad;
              int width = 0;
              bad_excess_line = line_no;
              bad_excess_text.assign(excess_field(pad.of(line), width));
            }
            continue;
        }
      }
      c = {f.a, f.z, f.excess, 0};  // divided by 10^0, exactly itself
    }
    if (bad_excess_line != 0) continue;  // only the first checks still matter
    const double excess = c.numerator / detail::kPow10[c.scale];
    out.entries.push_back({c.a, c.z, excess / kWalletMeVPerU + static_cast<double>(c.a)});
  }
  if (bad_excess_line != 0) bad_field(name, bad_excess_line, "mass excess (from column 24)", bad_excess_text);
  out.lines_read = n;
}

}  // namespace

int excess_position_code(std::string_view t) {
  for (int k = 4; k <= 9; ++k) {
    const auto at = static_cast<std::size_t>(k - 1);
    if (at >= t.size() || t[at] == ' ') return k;
  }
  return 10;
}

WalletContents parse_wallet(std::string_view bytes, std::string_view name) {
  WalletContents contents;
  read_wallet(bytes, name, contents);
  return contents;
}

void set_masses(const WalletContents& contents, MassTable& table) {
  for (const WalletEntry& e : contents.entries) table.set(e.a, e.z, e.mass_u);
}

const WalletContents& WalletCache::take(std::string_view name) {
  // The file is read again on every reaction, so each one sees its content
  // of the moment; when that content is byte for byte the one read last
  // time, what it gives is already known.
  if (have_accepted_ && fresh_ == accepted_) return contents_;
  have_accepted_ = false;
  read_wallet(fresh_, name, contents_);
  fresh_.swap(accepted_);
  std::string().swap(fresh_);  // one copy of the file is kept, not two
  have_accepted_ = true;
  return contents_;
}

}  // namespace ferund
