#include "nucdata/wallet.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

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

[[noreturn]] void bad_field(std::string_view name, int line, std::string_view what, std::string_view text) {
  throw run_failure(std::string(name) + " line " + std::to_string(line) + ": " + std::string(what) +
                    " is not a number: \"" + std::string(text) + "\"");
}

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

namespace {

// One mass as a record gives it, in file order.
struct Store {
  long a, z;
  double u;
};

// Reads every record; the masses go to `stores` in file order, for the
// caller to set in the table.
WalletResult read_wallet(std::string_view bytes, std::string_view name, std::vector<Store>& stores) {
  stores.clear();
  WalletResult result;
  int n = 0;
  // The file's layout asks for two passes: the first checks A, Z and the
  // number in columns 16-21 of every record and finds the position code of
  // each mass-excess text; the second reads each excess from as many
  // columns as its code gives (the value and the blank that ends it, at most
  // nine columns, code - 3 implied decimals; code 10 reads nine columns like
  // code 9). Both are done in one walk here: a bad excess is held back until
  // every record has passed the first checks, so the error reported is the
  // one the two passes would report.
  long bad_excess_line = 0;
  std::string bad_excess_text;
  char pad[kExcessColumn - 1 + kExcessText];
  for_each_line(bytes, [&](std::string_view line) {
    if (n == kWalletCap) {
      result.truncated = true;
      return false;
    }
    const int line_no = ++n;
    // Columns 1-33 with a short line continued by blanks.
    const char* buf = line.data();
    if (line.size() < sizeof pad) {
      std::memcpy(pad, line.data(), line.size());
      std::memset(pad + line.size(), ' ', sizeof pad - line.size());
      buf = pad;
    }
    const std::string_view padded(buf, sizeof pad);

    auto a = fixed_integer(columns(padded, kA.first, kA.width));
    if (!a) bad_field(name, line_no, kA.what, columns(line, kA.first, kA.width));
    auto z = fixed_integer(columns(padded, kZ.first, kZ.width));
    if (!z) bad_field(name, line_no, kZ.what, columns(line, kZ.first, kZ.width));
    if (!fixed_real_valid(columns(padded, kSix.first, kSix.width)))
      bad_field(name, line_no, kSix.what, columns(line, kSix.first, kSix.width));

    if (bad_excess_line != 0) return true;  // only the first checks still matter
    const int code = position_code(columns(padded, kExcessColumn, kExcessText));
    const int width = code < 9 ? code : 9;
    const std::string_view field = columns(padded, kExcessColumn, width);
    auto excess = fixed_real(field, width - 3);
    if (!excess) {
      bad_excess_line = line_no;
      bad_excess_text.assign(field);
      return true;
    }
    stores.push_back({*a, *z, *excess / kWalletMeVPerU + static_cast<double>(*a)});
    return true;
  });
  if (bad_excess_line != 0)
    bad_field(name, static_cast<int>(bad_excess_line), "mass excess (from column 24)", bad_excess_text);
  result.records = n;
  return result;
}

// Later records replace earlier ones; a record outside the table's ranges
// is ignored.
void set_masses(const std::vector<Store>& stores, masses& table) {
  for (const Store& s : stores) table.set(s.a, s.z, s.u);
}

}  // namespace

WalletResult parse_wallet(std::string_view bytes, masses& table, std::string_view name) {
  std::vector<Store> stores;
  stores.reserve(kWalletCap);
  WalletResult r = read_wallet(bytes, name, stores);
  set_masses(stores, table);
  return r;
}

void loadmass(const std::filesystem::path& dir, masses& table, std::ostream& term, bool& reported) {
  // The file is read on every reaction, so each one sees its content of the
  // moment; when that content is byte for byte the one read last time, the
  // masses it gives are already known.
  static RereadFile file;
  static std::vector<Store> stores;
  static WalletResult r;
  auto bytes = file.read(dir / "wallet.dat");
  if (!bytes) throw run_failure("cannot open wallet.dat: " + std::string(std::strerror(errno)));
  if (!file.unchanged(*bytes)) {
    file.forget();
    stores.reserve(kWalletCap);
    r = read_wallet(*bytes, "wallet.dat", stores);
    file.accept(*bytes);
  }
  set_masses(stores, table);
  if (r.truncated && !reported) {
    reported = true;
    write_free(term, "wallet.dat has more than 10000 records; only the first 10000 are loaded.");
  }
}

}  // namespace ferund
