// CPU is the whole process (the fast search works in two threads).
// The duplicate search on thumbs made by the scaling job from windows of
// photo-like pictures (2 % near duplicates): the fast search against the
// plain loop, and the exact-copy search. The thumbs are made once and kept
// in /tmp (paravis-bench-search-*.bin); a million records reuse the 100,000
// thumbs mirrored, turned and with exchanged channels.
//
//   bench_search --benchmark_filter='Fast/small/100000|Reference/small/20000'
//
// Moving the tolerance over a result searched "up to" a preset: each step
// regroups the kept pairs at the next of ten positions of both sliders
// between nothing and the preset (the search itself is not timed):
//
//   bench_search --benchmark_filter='LiveTolerance'
//
// The comparison in the eight orientations and on brightness against the
// plain fast search, in one run (peak_MB: memory the search took beyond what
// the process held before it):
//
//   bench_search --benchmark_filter='Fast_small(_orientations|_brightness)?/100000/'
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "database/pvi.h"
#include "search/duplicate_search.h"
#include "search/live_tolerance.h"
#include "search/testing/search_thumbs.h"
#include "search/tolerance.h"
#include "support/einfmsg.h"

namespace paravis {
namespace {

constexpr uint64_t kSeed = 20261212;

const std::vector<testing::tSearchThumb>& BaseThumbs() {
  static const auto thumbs = testing::CachedSearchThumbs(100000, kSeed, "/tmp/paravis-bench-search-100000.bin");
  return thumbs;
}

/// A database of the first `n` thumbs (expanded beyond 100,000), spread
/// over folders of 500 pictures, with CRC and size equal for about 1 % of
/// the records (exact copies).
tPVI& Database(int n) {
  // Never freed: the records must not outlive the process-wide pattern
  // memory, which static destruction would free first.
  static auto* dbs = new std::map<int, std::pair<std::string, std::unique_ptr<tPVI>>>;
  auto& slot = (*dbs)[n];
  if (!slot.second) {
    const auto thumbs = n <= 100000 ? BaseThumbs() : testing::ExpandSearchThumbs(BaseThumbs(), n);
    slot.first = StrFormat("/tmp/paravis-bench-search-%d-%d.pvi", n, int(::getpid()));
    std::remove(slot.first.c_str());
    auto db = std::make_unique<tPVI>(slot.first, tPVIOptions{.skip_existence_check = true});
    for (int i = 0; i < n; ++i) testing::WriteSearchBenchRecord(*db, thumbs[size_t(i) % thumbs.size()].thumb, i);
    std::remove(slot.first.c_str());  // the open database keeps its records in memory
    slot.second = std::move(db);
  }
  return *slot.second;
}

tSearchParams Preset(const char* name) {
  tToleranceControls t;
  t.ApplyPreset(FindPresetByName(name)->tag);
  tSearchParams p;
  p.color_tolerance = t.Color();
  p.disturbance_tolerance = t.Disturbance();
  p.trash_threshold = t.Trash();
  return p;
}

/// A line of /proc/self/status in MB ("VmHWM", "VmRSS").
double StatusMB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return 0;
}

void Run(benchmark::State& state, const char* preset, tSearchMethod method, bool orientations = false,
         bool brightness = false, search_detail::tIndexUse index = search_detail::tIndexUse::Auto) {
  search_detail::SetIndexUse(index);
  tPVI& db = Database(int(state.range(0)));
  tSearchParams params = Preset(preset);
  params.orientations = orientations;
  params.ignore_colour = brightness;
  int64_t matches = 0;
  // The peak from here on is the search's.
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = StatusMB("VmRSS");
  for (auto _ : state) {
    TGroupedThumbList list;
    std::string message;
    DuplikateSuchen(db, list, params, message, {}, method);
    matches = list.Count();
    state.SetLabel(message);
  }
  const double n = double(state.range(0));
  state.counters["rows"] = double(matches);
  state.counters["peak_MB"] = StatusMB("VmHWM") - before;
  if (method == tSearchMethod::Fast) {
    // Pairs that got through each stage of the fast search.
    const auto c = search_detail::LastCounters();
    state.counters["coarse%"] = c.pairs ? 100.0 * double(c.coarse) / double(c.pairs) : 0.0;
    state.counters["fine%"] = c.pairs ? 100.0 * double(c.fine) / double(c.pairs) : 0.0;
    state.counters["matches"] = double(c.matches);
    // Pairs the grid let through to the kernels.
    state.counters["kernels%"] = 100.0 * double(c.pairs) / (n * (n - 1) / 2);
    state.counters["grid"] = c.indexed;
  }
  search_detail::SetIndexUse(search_detail::tIndexUse::Auto);
  state.counters["pairs/s"] = benchmark::Counter(n * (n - 1) / 2, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Reference_small(benchmark::State& s) { Run(s, "small", tSearchMethod::Reference); }
void BM_Reference_normal(benchmark::State& s) { Run(s, "normal", tSearchMethod::Reference); }
void BM_Fast_small(benchmark::State& s) { Run(s, "small", tSearchMethod::Fast); }
void BM_Fast_normal(benchmark::State& s) { Run(s, "normal", tSearchMethod::Fast); }
void BM_Fast_general(benchmark::State& s) { Run(s, "general", tSearchMethod::Fast); }
// Every later record scanned, without the grid (the search as it was).
void BM_Scan_small(benchmark::State& s) {
  Run(s, "small", tSearchMethod::Fast, false, false, search_detail::tIndexUse::Never);
}
void BM_Scan_normal(benchmark::State& s) {
  Run(s, "normal", tSearchMethod::Fast, false, false, search_detail::tIndexUse::Never);
}
void BM_Fast_small_orientations(benchmark::State& s) { Run(s, "small", tSearchMethod::Fast, true); }
void BM_Fast_small_brightness(benchmark::State& s) { Run(s, "small", tSearchMethod::Fast, false, true); }

/// One run, in seconds of the whole process's CPU time.
void OneRun(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime(); }

BENCHMARK(BM_Reference_small)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_Reference_normal)->Arg(20000)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
// Also 300,000 records: beyond 100,000 the coarse features leave the cache
// and the database holds turned copies, as at a million.
BENCHMARK(BM_Fast_small)->Arg(20000)->Arg(100000)->Arg(300000)->Apply(OneRun);
BENCHMARK(BM_Fast_normal)->Arg(20000)->Arg(100000)->Arg(300000)->Apply(OneRun);
BENCHMARK(BM_Fast_general)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_Fast_small_orientations)->Arg(20000)->Arg(100000)->Arg(300000)->Apply(OneRun);
BENCHMARK(BM_Fast_small_brightness)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Scan_small)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(BM_Scan_normal)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
// A million records: the grid against the scan of every later record.
BENCHMARK(BM_Fast_small)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Name("BM_Fast_small_1M");
BENCHMARK(BM_Fast_normal)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Name("BM_Fast_normal_1M");
BENCHMARK(BM_Fast_small_orientations)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Name("BM_Fast_small_orientations_1M");
BENCHMARK(BM_Fast_small_brightness)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Name("BM_Fast_small_brightness_1M");
BENCHMARK(BM_Scan_small)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Name("BM_Scan_small_1M");
BENCHMARK(BM_Scan_normal)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->Name("BM_Scan_normal_1M");

void LiveTolerance(benchmark::State& state, const char* up_to, bool orientations = false) {
  tPVI& db = Database(int(state.range(0)));
  tSearchParams params = Preset(up_to);
  params.orientations = orientations;
  std::unique_ptr<tLiveSearch> live;
  try {
    live = tLiveSearch::Run(db, params);
  } catch (const tTooManyPairs& e) {
    // Past the bound the search refuses, as the window and the command line do.
    state.SkipWithError(e.what());
    return;
  }
  constexpr int kSteps = 10;
  int step = 0;
  int64_t rows = 0;
  for (auto _ : state) {
    const int at = step++ % (kSteps + 1);
    TGroupedThumbList list;
    std::string message;
    live->Regroup(db, live->MaxColor() * at / kSteps, live->MaxDisturbance() * at / kSteps, list, message);
    rows += list.Count();
  }
  state.counters["kept_pairs"] = double(live->Pairs().size());
  state.counters["rows/step"] = double(rows) / double(state.iterations());
}
void BM_LiveTolerance_higher(benchmark::State& s) { LiveTolerance(s, "higher"); }
void BM_LiveTolerance_general(benchmark::State& s) { LiveTolerance(s, "general"); }
void BM_LiveTolerance_disturbance(benchmark::State& s) { LiveTolerance(s, "disturbance"); }
void BM_LiveTolerance_higher_orientations(benchmark::State& s) { LiveTolerance(s, "higher", true); }
BENCHMARK(BM_LiveTolerance_higher)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(22);
BENCHMARK(BM_LiveTolerance_general)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(22);
BENCHMARK(BM_LiveTolerance_disturbance)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(22);
BENCHMARK(BM_LiveTolerance_higher_orientations)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(22);

void BM_ExactCopies(benchmark::State& state) {
  tPVI& db = Database(int(state.range(0)));
  for (auto _ : state) {
    db.SetNeedsSort(true);  // the sort is part of the search
    TGroupedThumbList list;
    std::string message;
    markCRC(db, list, message);
    state.SetLabel(message);
  }
}
BENCHMARK(BM_ExactCopies)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace paravis

BENCHMARK_MAIN();
