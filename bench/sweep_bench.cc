// The sweep of one reaction over an angle scan, against the same reaction
// at one angle (the least a reaction costs: one solution per level).
//
// 28Si(p,t)26Si at 35 MeV with 71 residual levels, the count of 26Si in the
// public level list (70 open ones from the ground state up in steps of
// 150 keV, and one out of reach at 13.015 MeV), over 0 to 180 degrees in
// steps of 0.02 degrees: 9001 angles. The plot keeps 10000 sticks, so the
// first two levels fill it; without a stick table nothing more is stored,
// and the other levels can only still give notes. Between the two, 140
// angles: 9940 sticks, all of them stored.
//
// Exit status: 0, 1 when a benchmark failed.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/capacity.h"
#include "base/units.h"
#include "kinematics/sweep.h"
#include "ratio_reporter.h"

namespace {

using ferund::Partner;

// Atomic masses in u as the mass table holds them: excess (MeV) / 931.5 + A.
Partner nuclide(std::int32_t a, std::int32_t z, double excess) { return {a, z, excess / 931.5 + a}; }

ferund::SweepInput si28_pt(std::size_t angle_count) {
  ferund::SweepInput in;
  in.partners = {nuclide(28, 14, -21.49280), nuclide(1, 1, 7.2889711), nuclide(3, 1, 14.949811),
                 nuclide(26, 14, -7.141003)};
  in.beam_energies = {35};
  for (std::size_t i = 0; i < angle_count; ++i) in.angles.push_back(static_cast<double>(i) * 0.02 * ferund::kPi / 180);
  in.ejectile_levels = {0};
  for (int i = 0; i < 70; ++i) in.residual_levels.push_back(0.15 * i);
  in.residual_levels.push_back(13.015);
  return in;
}

void sweep_bench(benchmark::State& state, std::size_t angle_count) {
  const ferund::SweepInput in = si28_pt(angle_count);
  std::size_t sticks = 0;
  for (auto _ : state) {
    // As a plot-only run sweeps: sticks until the page is full, then the
    // cones for the notes.
    std::size_t taken = 0;
    double last = 0;
    const ferund::SweepResult out = ferund::sweep_reaction(in, [&](const ferund::Stick& s) {
      last = s.energy;
      return ++taken < static_cast<std::size_t>(ferund::kStickCapacity);
    });
    sticks = taken;
    benchmark::DoNotOptimize(last);
    benchmark::DoNotOptimize(out.residual_levels_left.data());
  }
  state.counters["sticks"] = static_cast<double>(sticks);
}

using ferund_bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("sweep/9001_angles", sweep_bench, std::size_t{9001})
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("sweep/140_angles", sweep_bench, std::size_t{140})
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("sweep/1_angle", sweep_bench, std::size_t{1})
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double scan = reporter.best("sweep/9001_angles"), one = reporter.best("sweep/1_angle");
  if (scan > 0 && one > 0) {
    char line[200];
    std::snprintf(line, sizeof line, "\n9001 angles / 1 angle: %.3f ms / %.4f ms = %.0fx\n", scan * 1e3, one * 1e3,
                  scan / one);
    std::cout << line;
  }
  return reporter.failed() ? 1 : 0;
}
