// Automatic levels and Lanczos resampling of a 4000 x 3000 picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "imaging/auto_level.h"
#include "imaging/bitmap.h"
#include "imaging/bmp_utils.h"
#include "imaging/resize.h"

namespace paravis {
namespace {

constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

/// Smooth gradients with noise, so that neither the histograms nor the
/// filters see a degenerate picture.
const tBitmap24& Photo() {
  // Built once, on the first call, and shared by all three benchmarks; the fixed seed gives the
  // same picture on every run.
  static const tBitmap24 photo = [] {
    tBitmap24 bmp(kWidth, kHeight);
    std::mt19937 rng(42);
    for (uint32_t y = 0; y < kHeight; ++y) {
      uint8_t* row = bmp.Row(y);
      for (uint32_t x = 0; x < kWidth; ++x) {
        const uint32_t noise = rng() & 31;
        // No channel wraps past 255: at most 40 + 149 + 31 = 220 here, 30 + 169 + 31 = 230 in the
        // next byte, and 60 + 119 + 31 = 210 in the last.
        row[x * 3] = static_cast<uint8_t>(40 + x * 150 / kWidth + noise);
        row[x * 3 + 1] = static_cast<uint8_t>(30 + y * 170 / kHeight + noise);
        row[x * 3 + 2] = static_cast<uint8_t>(60 + (x + y) * 120 / (kWidth + kHeight) + noise);
      }
    }
    return bmp;
  }();
  return photo;
}

void BM_DoAutoLeveling(benchmark::State& state) {
  // A copy, so that the shared Photo() is not touched by the leveling.
  tBitmap24 bmp = Photo();
  for (auto _ : state) {
    DoAutoLeveling(bmp);
    benchmark::DoNotOptimize(bmp.pixels().data());
  }
  // Each pass counts 4000 * 3000 * 3 = 36,000,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bmp.pixels().size());
}
BENCHMARK(BM_DoAutoLeveling)->Unit(benchmark::kMillisecond);

// What a scaling job does on its final bitmap: count, fingerprint, map.
void BM_AutoLevelWithFingerprint(benchmark::State& state) {
  tBitmap24 bmp = Photo();
  for (auto _ : state) {
    tAutoLevel al;
    al.FeedData(bmp);
    tHisID id = al.GetHisID();
    benchmark::DoNotOptimize(id.data());
    al.Calculate(1);
    al.ModifyData(bmp);
    benchmark::DoNotOptimize(bmp.pixels().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bmp.pixels().size());
}
BENCHMARK(BM_AutoLevelWithFingerprint)->Unit(benchmark::kMillisecond);

void BM_LanczosResize(benchmark::State& state) {
  const auto w = static_cast<uint32_t>(state.range(0));
  const auto h = static_cast<uint32_t>(state.range(1));
  for (auto _ : state) {
    // The copy is made outside the timing, so that each resize starts again from the full 4000 x
    // 3000 picture.
    state.PauseTiming();
    tBitmap24 bmp = Photo();
    state.ResumeTiming();
    BetterResizeFunction(bmp, w, h);
    benchmark::DoNotOptimize(bmp.pixels().data());
  }
  // Throughput is counted on the source picture, so shrinking and enlarging runs compare by the
  // same input bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Photo().pixels().size());
}
// Width and height: a quarter, a 24 x 24 thumb, three quarters, and one and a half times the
// source.
BENCHMARK(BM_LanczosResize)
    ->Args({1000, 750})
    ->Args({24, 24})
    ->Args({3000, 2250})
    ->Args({6000, 4500})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paravis

BENCHMARK_MAIN();
