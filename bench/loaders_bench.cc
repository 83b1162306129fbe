// Timings of the two data loaders on the full-size public data files, each
// against its floor: opening the same file, reading all of its bytes into a
// std::string and closing it again. Both loaders run on every reaction pass
// (the level file twice), so a user typing reactions waits on them; the aim
// is that each stays within 3 times its floor.
//
// The loaders take a directory and read fixed file names from it, so the
// public files are copied under those names into a temporary directory. The
// level loader gets the complete level list, longer than its read limit, so
// a full reading covers all 151688 records it may read.
//
// The loaders remember the content they checked last, so each is timed on
// the file read again unchanged, as within a run, and on content that
// differs from the previous call, as on the first reaction. The parsers on
// bytes already in memory, and the program's own whole-file read, show where
// the time goes.
//
// Besides the usual table the run ends with the ratios of the loaders to
// their floors. Exit status: 0, 1 when a benchmark failed, 77 when the data
// files are not there (the benchmark is skipped).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "nucdata/bytes.h"
#include "nucdata/levels.h"
#include "nucdata/masses.h"
#include "nucdata/wallet.h"
#include "run/records.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTarget = 3.0;  // loader time / floor time

// The directory of the public data files, given by the build.
#ifdef FERUND_SHARED_DATA
constexpr const char* kSharedData = FERUND_SHARED_DATA;
#else
constexpr const char* kSharedData = nullptr;
#endif

// The floor: what any loader must pay to get the bytes at all.
std::string read_whole(const fs::path& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<std::size_t>(size));
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    }
  }
  std::fclose(f);
  return bytes;
}

// The loaders' outputs: the mass table is large, the level list fixed-size.
ferund::masses table;
std::array<double, ferund::kListCap> energies;

// The nuclide whose levels are collected: the residual of 28Si(p,t). Which
// one it is hardly matters: a full reading checks every record, and beyond
// that only the nuclide's own block is walked.
constexpr std::int32_t kA = 26, kZ = 14;

void floor_bench(benchmark::State& state, fs::path path) {
  std::size_t size = 0;
  for (auto _ : state) {
    std::string bytes = read_whole(path);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  if (size == 0) state.SkipWithError(("cannot read " + path.string()).c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The program's own whole-file read, which both loaders use.
void read_file_bytes_bench(benchmark::State& state, fs::path path) {
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = ferund::read_file_bytes(path);
    size = bytes ? bytes->size() : 0;
    benchmark::DoNotOptimize(bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The loaders remember the content they checked last, so a file read again
// unchanged (the usual case within a run) and a file whose content differs
// from the previous call (the first reaction, or a file edited meanwhile)
// take different roads. `dirs` holds one directory for the first, two with
// files of slightly different content, taken in turn, for the second.
void loaden_bench(benchmark::State& state, std::vector<fs::path> dirs) {
  std::ostringstream term;
  bool reported = false;
  std::int32_t count = 0;
  std::size_t turn = 0;
  for (auto _ : state) {
    ferund::loaden(dirs[turn], kA, kZ, count, energies, term, reported);
    turn = (turn + 1) % dirs.size();
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
  }
  if (count == 0) state.SkipWithError("no level of 26Si found: not the expected level file");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(dirs[0] / "level_energy.dat")));
}

// The parse alone, on bytes already in memory.
void parse_levels_bench(benchmark::State& state, fs::path dir) {
  const std::string bytes = read_whole(dir / "level_energy.dat");
  std::int32_t count = 0;
  for (auto _ : state) {
    ferund::parse_levels(bytes, kA, kZ, count, energies);
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void loadmass_bench(benchmark::State& state, std::vector<fs::path> dirs) {
  std::ostringstream term;
  bool reported = false;
  std::size_t turn = 0;
  for (auto _ : state) {
    ferund::loadmass(dirs[turn], table, term, reported);
    turn = (turn + 1) % dirs.size();
    benchmark::DoNotOptimize(table.table.data());
    benchmark::ClobberMemory();
  }
  if (table.amass(28, 14) == 0.0) state.SkipWithError("no mass for 28Si: not the expected wallet file");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(dirs[0] / "wallet.dat")));
}

void parse_wallet_bench(benchmark::State& state, fs::path dir) {
  const std::string bytes = read_whole(dir / "wallet.dat");
  for (auto _ : state) {
    ferund::parse_wallet(bytes, table);
    benchmark::DoNotOptimize(table.table.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The console table as usual, plus the fastest time per iteration of every
// benchmark (over repetitions, if any), for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, fresh] = best_.emplace(run.run_name.function_name, seconds);
      if (!fresh && seconds < it->second) it->second = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool failed() const { return failed_; }

  // One line per loader; false when a ratio misses the target.
  bool ratio(std::ostream& out, const std::string& loader, const std::string& floor) const {
    auto l = best_.find(loader), f = best_.find(floor);
    if (l == best_.end() || f == best_.end() || f->second <= 0) {
      out << loader << " / " << floor << ": not measured\n";
      return true;
    }
    const double r = l->second / f->second;
    char line[256];
    std::snprintf(line, sizeof line, "%s / %s: %.3f ms / %.3f ms = %.2fx (target %.0fx: %s)\n", loader.c_str(),
                  floor.c_str(), l->second * 1e3, f->second * 1e3, r, kTarget, r <= kTarget ? "met" : "MISSED");
    out << line;
    return r <= kTarget;
  }

 private:
  std::map<std::string, double> best_;
  bool failed_ = false;
};

// A temporary directory holding copies of the data files under the names the
// loaders read, and a subdirectory "other" with copies whose content differs
// without changing what is loaded: a blank line more at the end of the level
// file (past the read limit) and a blank more at the end of the wallet's last
// line (past column 33). Removed again at the end.
struct DataDir {
  fs::path path;
  explicit DataDir(const fs::path& shared) {
    std::string templ = (fs::temp_directory_path() / "ferund-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) return;
    path = templ;
    const std::string levels = read_whole(shared / "level_energy_full.dat");
    std::string wallet = read_whole(shared / "wallet.dat");
    bool ok = !levels.empty() && !wallet.empty() && write(path / "level_energy.dat", levels) &&
              write(path / "wallet.dat", wallet) && fs::create_directory(path / "other") &&
              write(path / "other" / "level_energy.dat", levels + "\n");
    if (ok) {
      if (wallet.back() == '\n') wallet.pop_back();
      ok = write(path / "other" / "wallet.dat", wallet + " \n");
    }
    if (!ok) {
      std::cerr << "cannot set up the data files in " << path << '\n';
      std::error_code ec;
      fs::remove_all(path, ec);
      path.clear();
    }
  }
  ~DataDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }

 private:
  static bool write(const fs::path& file, const std::string& bytes) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (kSharedData == nullptr) {
    std::cout << "loaders_bench skipped: built without the public data directory (FERUND_SHARED_DATA)\n";
    return 77;
  }
  const fs::path shared = kSharedData;
  if (!fs::exists(shared / "level_energy_full.dat") || !fs::exists(shared / "wallet.dat")) {
    std::cout << "loaders_bench skipped: level_energy_full.dat or wallet.dat missing in " << shared << '\n';
    return 77;
  }
  DataDir data(shared);
  if (data.path.empty()) return 1;
  const fs::path levels = data.path / "level_energy.dat";
  const fs::path wallet = data.path / "wallet.dat";

  const std::vector<fs::path> same = {data.path}, changing = {data.path, data.path / "other"};

  auto add = [](const char* name, auto fn, const auto& arg) {
    benchmark::RegisterBenchmark(name, fn, arg)->Unit(benchmark::kMicrosecond)->UseRealTime();
  };
  add("floor/level_energy_full.dat", floor_bench, levels);
  add("read_file_bytes/level_energy_full.dat", read_file_bytes_bench, levels);
  add("parse_levels/level_energy_full.dat", parse_levels_bench, data.path);
  add("loaden/level_energy_full.dat", loaden_bench, same);
  add("loaden_changed/level_energy_full.dat", loaden_bench, changing);
  add("floor/wallet.dat", floor_bench, wallet);
  add("read_file_bytes/wallet.dat", read_file_bytes_bench, wallet);
  add("parse_wallet/wallet.dat", parse_wallet_bench, data.path);
  add("loadmass/wallet.dat", loadmass_bench, same);
  add("loadmass_changed/wallet.dat", loadmass_bench, changing);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::cout << "\nLoader time over the time of reading the file's bytes (fastest run of each);\n"
               "loaden and loadmass: the file as read last time, *_changed: new content on every call\n";
  reporter.ratio(std::cout, "loaden/level_energy_full.dat", "floor/level_energy_full.dat");
  reporter.ratio(std::cout, "loadmass/wallet.dat", "floor/wallet.dat");
  reporter.ratio(std::cout, "loaden_changed/level_energy_full.dat", "floor/level_energy_full.dat");
  reporter.ratio(std::cout, "loadmass_changed/wallet.dat", "floor/wallet.dat");
  return reporter.failed() ? 1 : 0;
}
