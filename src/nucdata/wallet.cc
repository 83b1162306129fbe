#include "nucdata/wallet.h"

#include <array>
#include <cstring>
#include <string>

#include "nucdata/bytes.h"
#include "nucdata/fixedfield.h"
#include "plotfile/lines.h"
#include "run/failure.h"

namespace ferund {
namespace {

// The fixed columns of a wallet record (1-based first column, width).
struct Field {
  int first, width;
  const char* what;
};
constexpr Field kA = {1, 3, "mass number A (columns 1-3)"};
constexpr Field kZ = {13, 3, "atomic number Z (columns 13-15)"};
constexpr Field kSix = {16, 6, "number in columns 16-21"};
constexpr int kExcessColumn = 24;  // the mass-excess text, columns 24-33
constexpr int kExcessText = 10;
constexpr int kSixDecimals = 3;

[[noreturn]] void bad_field(std::string_view name, int line, std::string_view what, std::string_view text) {
  throw run_failure(std::string(name) + " line " + std::to_string(line) + ": " + std::string(what) +
                    " is not a number: \"" + std::string(text) + "\"");
}

struct Record {
  long a = 0, z = 0;
  int code = 0;
  std::string_view line;
};

// Splits the bytes into lines; a last line without a line end counts, a
// carriage return before a line end is dropped.
template <typename F>
void for_each_line(std::string_view bytes, F&& f) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!f(line)) return;
    pos = end + 1;
  }
}

}  // namespace

int position_code(std::string_view t) {
  for (int k = 4; k <= 9; ++k) {
    const auto at = static_cast<std::size_t>(k - 1);
    if (at >= t.size() || t[at] == ' ') return k;
  }
  return 10;
}

WalletResult parse_wallet(std::string_view bytes, masses& table, std::string_view name) {
  static std::array<Record, kWalletCap> records;  // the width table of one load
  WalletResult result;
  int n = 0;
  // First pass: A, Z and the number in columns 16-21 checked, the position
  // code of the mass-excess text found.
  for_each_line(bytes, [&](std::string_view line) {
    if (n == kWalletCap) {
      result.truncated = true;
      return false;
    }
    Record& r = records[static_cast<std::size_t>(n)];
    const int line_no = ++n;
    auto a = fixed_integer(columns(line, kA.first, kA.width));
    if (!a) bad_field(name, line_no, kA.what, columns(line, kA.first, kA.width));
    auto z = fixed_integer(columns(line, kZ.first, kZ.width));
    if (!z) bad_field(name, line_no, kZ.what, columns(line, kZ.first, kZ.width));
    if (!fixed_real(columns(line, kSix.first, kSix.width), kSixDecimals))
      bad_field(name, line_no, kSix.what, columns(line, kSix.first, kSix.width));
    r.a = *a;
    r.z = *z;
    r.code = position_code(columns(line, kExcessColumn, kExcessText));
    r.line = line;
    return true;
  });
  // Second pass: the excess read from as many columns as its code gives:
  // the value and the blank that ends it, at most nine columns, with
  // code - 3 implied decimals (code 10 reads nine columns like code 9).
  for (int i = 0; i < n; ++i) {
    const Record& r = records[static_cast<std::size_t>(i)];
    const int width = r.code < 9 ? r.code : 9;
    const std::string_view field = columns(r.line, kExcessColumn, width);
    auto excess = fixed_real(field, width - 3);
    if (!excess) bad_field(name, i + 1, "mass excess (from column 24)", field);
    // A record outside the table's ranges is ignored.
    table.set(r.a, r.z, *excess / kWalletMeVPerU + static_cast<double>(r.a));
  }
  result.records = n;
  return result;
}

void loadmass(const std::filesystem::path& dir, masses& table, std::ostream& term, bool& reported) {
  auto bytes = read_file_bytes(dir / "wallet.dat");
  if (!bytes) throw run_failure("cannot open wallet.dat: " + std::string(std::strerror(errno)));
  WalletResult r = parse_wallet(*bytes, table);
  if (r.truncated && !reported) {
    reported = true;
    write_free(term, "wallet.dat has more than 10000 records; only the first 10000 are loaded.");
  }
}

}  // namespace ferund
