// Thumbs per second against bare JPEG decoding, in the same run.
//
// The pictures are photo-like 4000 x 3000 JPEGs made from a fixed seed (the
// pictures of make_photos). The bare loops decode them from memory with
// libjpeg-turbo into a preallocated BGR buffer, at full size and at 1/8. The
// thumb loops run whole scaling jobs (CRC, detection, decoding, levels,
// borders, scaling, BMP result) with the settings a scan uses, exact and with
// the fast JPEG path. Targets: exact >= 0.6 x bare full-size, fast >= 0.8 x
// bare 1/8. Each benchmark runs with 1 and with 2 threads; at the end the
// ratios are printed: of items per second (wall clock, the target) and of
// the process's CPU time per item, which a busy machine disturbs less.
#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>
// clang-format on

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bare_decode.h"
#include "engine/testing/photo_maker.h"
#include "engine/thread_zoomwell.h"
#include "imaging/auto_level.h"

namespace {

using namespace paravis;

constexpr int kPhotos = 4;

// PARAVIS_BENCH_PHOTOS names a folder of real photos (every *.jpg) to take
// instead of the generated ones.
const std::vector<std::vector<uint8_t>>& Photos() {
  static const std::vector<std::vector<uint8_t>> photos = [] {
    std::vector<std::vector<uint8_t>> v;
    if (const char* dir = std::getenv("PARAVIS_BENCH_PHOTOS"); dir && *dir) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".jpg") files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        v.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      if (!v.empty()) return v;
    }
    for (int i = 0; i < kPhotos; ++i) v.push_back(testing::MakePhotoLikeJPEG(4000, 3000, 20070404ull + i));
    return v;
  }();
  return photos;
}

double ProcessCpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

/// Measures the process's CPU time over the loop of thread 0 as the counter
/// "cpu_ms" (per item of all threads); the other threads add nothing.
class tCpuCounter {
 public:
  explicit tCpuCounter(benchmark::State& state)
      : state_(state), start_(state.thread_index() == 0 ? ProcessCpuMs() : 0) {}
  ~tCpuCounter() {
    if (state_.thread_index() != 0 || state_.iterations() == 0) return;
    state_.counters["cpu_ms"] =
        (ProcessCpuMs() - start_) / static_cast<double>(state_.iterations() * static_cast<uint64_t>(state_.threads()));
  }

 private:
  benchmark::State& state_;
  double start_;
};

void BM_BareDecode(benchmark::State& state) {
  const auto& photos = Photos();
  const int denom = static_cast<int>(state.range(0));
  std::vector<uint8_t> buffer(size_t{4000} * 3000 * 3);
  size_t i = static_cast<size_t>(state.thread_index());
  tCpuCounter cpu(state);
  for (auto _ : state) {
    BareDecode(photos[i++ % photos.size()], denom, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Thumb(benchmark::State& state) {
  const auto& photos = Photos();
  tZoomwellSettings scan;
  scan.max_x = scan.max_y = 24;
  scan.priority_boost = true;  // the bare loops run at nice 0 too
  scan.fast_decode = state.range(0) != 0;
  size_t i = static_cast<size_t>(state.thread_index());
  tCpuCounter cpu(state);
  for (auto _ : state) {
    const tZoomwellResult r = RunZoomwellJob(photos[i++ % photos.size()], scan);
    if (r.failed()) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r.bmp_file.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareDecode)
    ->Arg(1)
    ->ArgName("denom")
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumb)->Arg(0)->ArgName("fast")->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDecode)
    ->Arg(8)
    ->ArgName("denom")
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumb)->Arg(1)->ArgName("fast")->Threads(1)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The first histogram as the job counts it: each photo decoded at full size,
// every 32 rows counted while they are in the cache, with nothing counted
// (count:0), with the four counter sets of tAutoLevel::FeedData (count:1),
// and in pairs of bytes (tPairCounter, count:2). The differences to count:0
// are the counts' costs.
void BM_DecodeAndCount(benchmark::State& state) {
  const auto& photos = Photos();
  const int how = static_cast<int>(state.range(0));
  std::vector<uint8_t> buffer;
  size_t i = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& file = photos[i++ % photos.size()];
    tAutoLevel levels;
    tPairCounter pairs;
    unsigned counted = 0;
    auto count = [&](const jpeg_decompress_struct& cinfo) {
      const unsigned rows = cinfo.output_scanline;
      if (rows - counted < 32 && rows < cinfo.output_height) return;
      const size_t width = cinfo.output_width;
      const uint8_t* first = buffer.data() + counted * width * 3;
      if (how == 1) levels.FeedData(first, width * (rows - counted));
      if (how == 2) pairs.Feed(first, width * (rows - counted));
      counted = rows;
    };
    BareDecode(file.data(), file.size(), 1, buffer, count);
    pairs.AddTo(levels);
    benchmark::DoNotOptimize(levels.histogram(0, 0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndCount)->DenseRange(0, 2)->ArgName("count")->Unit(benchmark::kMillisecond);

/// Console output plus the items per second of every run, for the ratios.
class tRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it != r.counters.end() && r.run_type == Run::RT_Iteration) rate_[r.benchmark_name()] = it->second.value;
      auto cpu = r.counters.find("cpu_ms");
      if (cpu != r.counters.end() && r.run_type == Run::RT_Iteration) cpu_[r.benchmark_name()] = cpu->second.value;
    }
  }
  void PrintRatios() const {
    std::printf("\nRatios (target exact >= 0.60, fast >= 0.80):\n");
    for (const char* threads : {"threads:1", "threads:2"}) {
      auto ratio = [&](const std::string& thumb, const std::string& bare) {
        auto a = rate_.find(thumb + "/real_time/" + threads), b = rate_.find(bare + "/real_time/" + threads);
        return a != rate_.end() && b != rate_.end() && b->second > 0 ? a->second / b->second : 0.0;
      };
      // CPU time per item: bare over thumb, so that both ratios read the same way.
      auto cpu_ratio = [&](const std::string& thumb, const std::string& bare) {
        auto a = cpu_.find(thumb + "/real_time/" + threads), b = cpu_.find(bare + "/real_time/" + threads);
        return a != cpu_.end() && b != cpu_.end() && a->second > 0 ? b->second / a->second : 0.0;
      };
      std::printf(
          "  %s  exact / bare full size %.2f (cpu %.2f)   fast / bare 1/8 %.2f (cpu %.2f)\n", threads,
          ratio("BM_Thumb/fast:0", "BM_BareDecode/denom:1"), cpu_ratio("BM_Thumb/fast:0", "BM_BareDecode/denom:1"),
          ratio("BM_Thumb/fast:1", "BM_BareDecode/denom:8"), cpu_ratio("BM_Thumb/fast:1", "BM_BareDecode/denom:8"));
    }
  }

 private:
  std::map<std::string, double> rate_;
  std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Photos();                 // made before any timing
  KeepHeapMemoryForJobs();  // as the engine server and the scaler do
  tRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
