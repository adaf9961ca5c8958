// Decoding a 4000 x 3000 JPEG through the generic loader (detection, header
// analysis, libjpeg-turbo with DCT scaling) against libjpeg-turbo's own
// tjDecompress2 at the same scale, in the same run. Target: the loader costs
// at most 1.1 times tjDecompress2 at 1/1 and at 1/8.
//
// The photo: a sample photo of Debian's python3-skimage or opencv-doc package
// when one is installed, resized up to 4000 x 3000; otherwise a generated
// photo-like picture (smooth shading, edges and fine texture), which the
// benchmark names in its label.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "imaging/graphic_loader.h"
#include "support/streams.h"

namespace paravis {
namespace {

// Makes one 4000 x 3000 JPEG once and times decoding it from memory, through LoadGenericGraphic
// and through tjDecompress2. Photo() keeps the compressed bytes and their source name in a
// function-local static, so both benchmarks decode the same data and only the first call pays for
// making it. Each benchmark runs with the argument 0 or 3, a power-of-two shift of the output
// size.
constexpr uint32_t kWidth = 4000, kHeight = 3000;

tBitmap24 ResizeUp(const tBitmap24& src) {
  tBitmap24 out(kWidth, kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    // Maps pixel centres, then clamps to the source. With a 512-row source, y = 0 gives sy ≈
    // -0.41, so y0 = 0 and fy = 0. y = 2999 gives sy ≈ 511.4, so y0 = 511 and y1 stays 511.
    double sy = (y + 0.5) * src.height() / kHeight - 0.5;
    uint32_t y0 = sy < 0 ? 0 : uint32_t(sy), y1 = std::min(y0 + 1, src.height() - 1);
    double fy = sy < 0 ? 0 : sy - y0;
    for (uint32_t x = 0; x < kWidth; ++x) {
      double sx = (x + 0.5) * src.width() / kWidth - 0.5;
      uint32_t x0 = sx < 0 ? 0 : uint32_t(sx), x1 = std::min(x0 + 1, src.width() - 1);
      double fx = sx < 0 ? 0 : sx - x0;
      for (int c = 0; c < 3; ++c) {
        double v = (1 - fy) * ((1 - fx) * src.Pixel(x0, y0)[c] + fx * src.Pixel(x1, y0)[c]) +
                   fy * ((1 - fx) * src.Pixel(x0, y1)[c] + fx * src.Pixel(x1, y1)[c]);
        out.Pixel(x, y)[c] = uint8_t(std::lround(v));
      }
    }
  }
  return out;
}

tBitmap24 GeneratedPhoto() {
  tBitmap24 out(kWidth, kHeight);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      // Linear congruential step from a fixed seed, so every run makes the same picture.
      seed = seed * 1664525u + 1013904223u;
      // Bits 24..28 give 0..31; minus 16 gives noise in -16..15.
      double noise = ((seed >> 24) & 31) - 16.0;
      double sky = 180 - 100.0 * y / kHeight;
      double hills = 40 * std::sin(x / 230.0) * std::cos(y / 170.0);
      double texture = 25 * std::sin(x / 3.1 + y / 5.3) * std::sin(y / 2.7);
      // A disc of radius 700 centred at (2600, 1700) gets its own channel mix, giving the picture
      // hard edges.
      bool object = std::hypot(double(x) - 2600, double(y) - 1700) < 700;
      uint8_t* p = out.Pixel(x, y);
      double base = sky + hills + texture + noise;
      // Clamped before narrowing, so values outside 0..255 saturate instead of wrapping.
      p[0] = uint8_t(std::clamp(object ? base * 0.4 : base + 30, 0.0, 255.0));
      p[1] = uint8_t(std::clamp(object ? base * 0.7 : base, 0.0, 255.0));
      p[2] = uint8_t(std::clamp(object ? base + 60 : base * 0.8, 0.0, 255.0));
    }
  return out;
}

struct tPhoto {
  std::vector<uint8_t> jpeg;
  std::string source;
};

const tPhoto& Photo() {
  static const tPhoto photo = [] {
    const char* candidates[] = {
        "/usr/lib/python3/dist-packages/skimage/data/astronaut.png",
        "/usr/lib/python3/dist-packages/skimage/data/coffee.png",
        "/usr/lib/python3/dist-packages/skimage/data/chelsea.png",
        "/usr/share/doc/opencv-doc/examples/data/fruits.jpg",
        "/usr/share/doc/opencv-doc/examples/data/baboon.jpg",
        "/usr/share/doc/opencv-doc/examples/data/building.jpg",
    };
    tPhoto p;
    tBitmap24 bitmap;
    // The first candidate that exists and loads wins; the rest are not tried.
    for (const char* c : candidates) {
      if (!std::filesystem::exists(c)) continue;
      auto pic = LoadGenericGraphic(c, false);
      if (!pic) continue;
      bitmap = ResizeUp(pic->bitmap);
      p.source = std::filesystem::path(c).filename().string() + " resized up";
      break;
    }
    // Still empty here only when no candidate loaded.
    if (bitmap.empty()) {
      bitmap = GeneratedPhoto();
      p.source = "generated photo-like picture (no sample photo installed)";
    }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means rows are tightly packed; the bytes are compressed with 4:2:0 subsampling
    // at quality 90.
    tjCompress2(tj, bitmap.pixels().data(), int(kWidth), 0, int(kHeight), TJPF_BGR, &out, &size, TJSAMP_420, 90, 0);
    p.jpeg.assign(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return p;
  }();
  return photo;
}

void BM_Loader(benchmark::State& state) {
  const tPhoto& photo = Photo();
  const int scale = int(state.range(0));
  for (auto _ : state) {
    // A fresh view each iteration, so every load reads the JPEG from its start.
    tMemoryView stream(photo.jpeg.data(), photo.jpeg.size());
    auto pic = LoadGenericGraphic(stream, true, scale);
    benchmark::DoNotOptimize(pic->bitmap.pixels().data());
  }
  state.SetLabel(photo.source);
}

void BM_TjDecompress2(benchmark::State& state) {
  const tPhoto& photo = Photo();
  const int scale = int(state.range(0));
  tjhandle tj = tjInitDecompress();
  // Rounds up to the scaled size. With shift 3 this gives (4000 + 7) >> 3 = 500 by (3000 + 7) >> 3
  // = 375. tjDecompress2 picks its scaling factor from this width and height.
  const int w = int((kWidth + (1u << scale) - 1) >> scale), h = int((kHeight + (1u << scale) - 1) >> scale);
  for (auto _ : state) {
    // The destination is allocated per picture, as the loader's is.
    std::vector<uint8_t> out(size_t(w) * h * 3);
    if (tjDecompress2(tj, photo.jpeg.data(), photo.jpeg.size(), out.data(), w, 0, h, TJPF_BGR, 0) != 0)
      state.SkipWithError(tjGetErrorStr2(tj));
    benchmark::DoNotOptimize(out.data());
  }
  tjDestroy(tj);
  state.SetLabel(photo.source);
}

// Registered with the same arguments as the loader, so the rows for 1/1 and 1/8 can be compared
// pairwise.
BENCHMARK(BM_TjDecompress2)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loader)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace paravis

BENCHMARK_MAIN();
