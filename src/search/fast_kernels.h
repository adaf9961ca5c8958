#pragma once
/// Internal to the fast duplicate search: the copy of the patterns it works
/// on and the kernels that decide pairs.
///
/// Layout. Every record's pattern is copied once per search into three
/// planes (blue, green, red; 576 bytes each, rows in order), 64-byte
/// aligned, so that a SIMD step takes 32 pixels of one channel. Besides, the
/// channel sums of the 16 blocks of 6 x 6 pixels are kept feature by feature
/// across all records (48 arrays of 16-bit sums), so that one SIMD step
/// bounds one outer record against 16 (AVX2) or 8 (SSE4.1) inner records.
///
/// Bounds. For two patterns the sum of a block's pixel differences is at
/// least L = sum over the channels of |block sum A - block sum B|. Hence:
///  - sum of L over the blocks > trash threshold: the pair fails;
///  - L > 36 x colour tolerance: the block holds a disturbed pixel;
///  - a block holds at least (L - 36 C) / (765 - C) disturbed pixels.
/// More disturbed pixels than the disturbance tolerance fail the pair. The
/// sums are taken in 16 bits after dropping three low bits, which only
/// weakens the bounds, never breaks them. A pair that passes is decided by
/// the exact comparison: its full difference must not exceed the trash
/// threshold and its disturbed pixels must not exceed the disturbance
/// tolerance; this is exactly when the row-by-row comparison accepts it,
/// and on acceptance its difference is the full sum.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace paravis::search_detail {

inline constexpr int kPixels = 576;
inline constexpr int kPlaneBytes = 1728;  ///< per record: blue, green, red planes
inline constexpr int kBlocks = 16;
inline constexpr int kFeatures = kBlocks * 3;
inline constexpr int kBlockPixels = 36;

struct tFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using tAligned = std::unique_ptr<T[], tFree>;
template <typename T>
tAligned<T> AllocateAligned(size_t count) {
  void* p = std::aligned_alloc(64, (count * sizeof(T) + 63) / 64 * 64);
  if (!p) throw std::bad_alloc();
  return tAligned<T>(static_cast<T*>(p));
}

/// The patterns of one search in the search's order.
struct tPrepared {
  int64_t n = 0;
  int64_t stride = 0;  ///< feature array length: n rounded up to 32, plus 32
  tAligned<uint8_t> planes;     ///< n x kPlaneBytes
  tAligned<uint16_t> features;  ///< kFeatures x stride
  std::vector<uint8_t> exists;
  const uint8_t* Planes(int64_t i) const { return planes.get() + i * kPlaneBytes; }
  const uint16_t* Feature(int f) const { return features.get() + f * stride; }
};

/// The limits of a search turned into the kernels' terms.
struct tLimits {
  int32_t color = 0, trash = 0, disturbance = 0;
  // The bounds; a disabled bound gets 0xFFFF (never exceeded).
  uint16_t block_color = 0xFFFF;  ///< 36 x C: a block sum above it holds a disturbed pixel
  uint16_t trash8 = 0xFFFF;       ///< trash threshold / 8
  uint16_t excess8 = 0xFFFF;      ///< disturbance x (765 - C) / 8
  uint16_t blocks = 0xFFFF;       ///< the disturbance tolerance as a block count
  bool any_bound = false;
};
tLimits MakeLimits(int32_t color, int32_t trash, int32_t disturbance);

struct tMatch {
  int32_t index;
  int32_t difference;
};

/// Appends the matches of outer record `k` among the inner records
/// [lo, hi) (existing ones only) to `out`, in ascending order.
using tScanFn = void (*)(const tPrepared& p, const tLimits& l, int64_t k, int64_t lo, int64_t hi,
                         std::vector<tMatch>& out);
tScanFn ScanFor(int isa);  // 0 scalar, 1 SSE4.1, 2 AVX2

/// The exact decision of one pair (scalar); true with the full difference.
bool ExactScalar(const uint8_t* a, const uint8_t* b, const tLimits& l, int32_t& difference);

}  // namespace paravis::search_detail
