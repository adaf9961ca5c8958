#include "imaging/resize.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "support/einfmsg.h"

namespace paravis {
namespace {

// Weights are fixed point with kBits fraction bits. With |weights| summing to
// well below 2 per target sample, 255 * 2 * 2^20 stays far inside int32.
constexpr int kBits = 20;
constexpr int32_t kOne = int32_t{1} << kBits;
constexpr double kRadius = 3.0;

double Lanczos3(double x) {
  if (x == 0.0) return 1.0;
  if (x <= -kRadius || x >= kRadius) return 0.0;
  const double px = std::numbers::pi * x;
  return kRadius * std::sin(px) * std::sin(px / kRadius) / (px * px);
}

/// Rounds a fixed-point sum to the nearest integer, ties to even, limited to a byte.
inline uint8_t RoundFixed(int32_t v) {
  int32_t q = v >> kBits;  // floor
  const int32_t r = v & (kOne - 1);
  constexpr int32_t kHalf = kOne >> 1;
  if (r > kHalf || (r == kHalf && (q & 1))) ++q;
  return static_cast<uint8_t>(std::clamp(q, 0, 255));
}

/// For every target index: the source taps and their fixed-point weights,
/// which sum to exactly kOne (so a constant line stays constant).
struct tTaps {
  std::vector<uint32_t> first;   ///< first source index
  std::vector<uint32_t> count;   ///< number of taps
  std::vector<uint32_t> offset;  ///< into `weights`
  std::vector<int32_t> weights;
};

tTaps ComputeTaps(uint32_t src, uint32_t dst) {
  tTaps taps;
  taps.first.resize(dst);
  taps.count.resize(dst);
  taps.offset.resize(dst);
  const double ratio = static_cast<double>(src) / static_cast<double>(dst);
  const double widen = std::max(1.0, ratio);  // the filter stretches over the pixels merged
  const double support = kRadius * widen;
  std::vector<double> w;
  for (uint32_t i = 0; i < dst; ++i) {
    // Pixel centres sit at index + 0.5 in both grids.
    const double center = (i + 0.5) * ratio;
    const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::floor(center - support)));
    const int64_t hi = std::min<int64_t>(src - 1, static_cast<int64_t>(std::ceil(center + support)));
    w.clear();
    double sum = 0.0;
    for (int64_t j = lo; j <= hi; ++j) {
      const double v = Lanczos3((static_cast<double>(j) + 0.5 - center) / widen);
      w.push_back(v);
      sum += v;
    }
    // Quantise the normalised weights; the rounding remainder goes to the
    // largest weight so that the sum is exact.
    std::vector<int32_t> q(w.size());
    int64_t qsum = 0;
    size_t largest = 0;
    for (size_t k = 0; k < w.size(); ++k) {
      q[k] = static_cast<int32_t>(std::nearbyint(w[k] / sum * kOne));
      qsum += q[k];
      if (q[k] > q[largest]) largest = k;
    }
    q[largest] += static_cast<int32_t>(kOne - qsum);
    // Drop zero taps at both ends (at the same size only the centre tap remains).
    size_t b = 0, e = q.size();
    while (b < e && q[b] == 0) ++b;
    while (e > b && q[e - 1] == 0) --e;
    taps.first[i] = static_cast<uint32_t>(lo + static_cast<int64_t>(b));
    taps.count[i] = static_cast<uint32_t>(e - b);
    taps.offset[i] = static_cast<uint32_t>(taps.weights.size());
    taps.weights.insert(taps.weights.end(), q.begin() + b, q.begin() + e);
  }
  return taps;
}

/// Resamples every row of a sw x h picture to dw pixels.
void HorizontalPass(const uint8_t* src, uint32_t sw, uint32_t h, uint8_t* dst, uint32_t dw) {
  const tTaps taps = ComputeTaps(sw, dw);
  const size_t src_stride = size_t{sw} * 3;
  const size_t dst_stride = size_t{dw} * 3;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* in = src + y * src_stride;
    uint8_t* out = dst + y * dst_stride;
    for (uint32_t x = 0; x < dw; ++x) {
      const int32_t* wt = taps.weights.data() + taps.offset[x];
      const uint8_t* p = in + size_t{taps.first[x]} * 3;
      int32_t b = 0, g = 0, r = 0;
      for (uint32_t t = 0; t < taps.count[x]; ++t, p += 3) {
        b += wt[t] * p[0];
        g += wt[t] * p[1];
        r += wt[t] * p[2];
      }
      out[x * 3] = RoundFixed(b);
      out[x * 3 + 1] = RoundFixed(g);
      out[x * 3 + 2] = RoundFixed(r);
    }
  }
}

/// Resamples every column of a w x sh picture to dh pixels, a whole row at a
/// time (this loop is the one that vectorises).
void VerticalPass(const uint8_t* src, uint32_t w, uint32_t sh, uint8_t* dst, uint32_t dh) {
  const tTaps taps = ComputeTaps(sh, dh);
  const size_t stride = size_t{w} * 3;
  std::vector<int32_t> acc(stride);
  for (uint32_t y = 0; y < dh; ++y) {
    std::fill(acc.begin(), acc.end(), 0);
    const int32_t* wt = taps.weights.data() + taps.offset[y];
    for (uint32_t t = 0; t < taps.count[y]; ++t) {
      const uint8_t* in = src + (size_t{taps.first[y]} + t) * stride;
      const int32_t weight = wt[t];
      for (size_t k = 0; k < stride; ++k) acc[k] += weight * in[k];
    }
    uint8_t* out = dst + y * stride;
    for (size_t k = 0; k < stride; ++k) out[k] = RoundFixed(acc[k]);
  }
}

std::atomic<tResizeFunction> g_resize_function{&BetterResizeFunction};

}  // namespace

void BetterResizeFunction(tBitmap24& bitmap, uint32_t width, uint32_t height) {
  tBitmap24 result(width, height);  // checks the pixel limit
  if (!result.empty()) {
    const uint32_t sw = bitmap.width();
    const uint32_t sh = bitmap.height();
    if (bitmap.empty())
      throw std::invalid_argument(
          StrFormat("BetterResizeFunction: cannot resample a %ux%u bitmap to %ux%u", sw, sh, width, height));
    // Columns first: that pass runs along whole rows and vectorises well.
    // Rows first only when columns first would build an intermediate picture
    // larger than both source and target (taller and narrower); the
    // intermediate never exceeds the larger of the two.
    if (!(height > sh && width < sw)) {
      std::vector<uint8_t> mid(size_t{sw} * height * 3);
      VerticalPass(bitmap.pixels().data(), sw, sh, mid.data(), height);
      HorizontalPass(mid.data(), sw, height, result.pixels().data(), width);
    } else {
      std::vector<uint8_t> mid(size_t{width} * sh * 3);
      HorizontalPass(bitmap.pixels().data(), sw, sh, mid.data(), width);
      VerticalPass(mid.data(), width, sh, result.pixels().data(), height);
    }
  }
  bitmap = std::move(result);
}

tResizeFunction GetResizeFunction() { return g_resize_function.load(std::memory_order_acquire); }

void SetResizeFunction(tResizeFunction function) {
  g_resize_function.store(function ? function : &BetterResizeFunction, std::memory_order_release);
}

void ResizeBitmap(tBitmap24& bitmap, uint32_t width, uint32_t height) { GetResizeFunction()(bitmap, width, height); }

}  // namespace paravis
