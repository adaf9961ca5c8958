#pragma once
/// Internal to the fast duplicate search: the copy of the patterns it works
/// on and the kernels that decide pairs.
///
/// A pair goes through three stages; the first two are exact lower bounds
/// that only ever rule out pairs that cannot match:
///  1. Coarse bound, many inner records per SIMD step (64 with AVX-512, 32
///     with AVX2, 16 with SSE4.1): the sums over all three channels of the
///     16 blocks of 6 x 6 pixels, cut to 8 bits (sum / q), kept feature by
///     feature for groups of 64 records.
///  2. Fine bound, one pair at a time: the channel sums of the 16 blocks of
///     6 x 6 pixels, 16 bits, kept record by record (96 bytes).
///  3. The exact comparison on the pattern's own rows in the pattern memory
///     (24 rows of 72 bytes, blue, green, red interleaved; a row
///     kPatternRowStride after the one before), or on a copy in the same
///     form where the search compares a changed pattern (brightness, turned
///     outer records).
///
/// Bounds. For two patterns the sum of a block's pixel differences is at
/// least L = sum over the channels of |block sum A - block sum B|, which in
/// turn is at least |sum of block A - sum of block B| over all channels. A
/// pair that matches has a difference of at most the trash threshold T and, as
/// no more than D pixels exceed the colour tolerance C, of at most
/// 576 C + D (765 - C). A block of n pixels whose L exceeds n C holds at
/// least (L - n C) / (765 - C) disturbed pixels; more than D in all, or
/// more than D such blocks, fail the pair. With 8-bit features f = floor(sum / q), |sum A - sum B| >=
/// q (|f A - f B| - 1), so the coarse stage works on max(|f A - f B| - 1, 0)
/// with saturating sums, which only ever weaken the bound.
///
/// A pair that passes is decided by the exact comparison: its full
/// difference must not exceed T and its disturbed pixels must not exceed D;
/// this is exactly when the row-by-row comparison accepts it, and on
/// acceptance its difference is the full sum.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "database/muster_memory.h"
#include "search/duplicate_search.h"

namespace paravis::search_detail {

inline constexpr int kPixels = 576;
inline constexpr int kBlocks = 16;  ///< 6 x 6 blocks of the fine bound
inline constexpr int kBlockPixels = 36;
inline constexpr int kFine = kBlocks * 3;  ///< 16-bit sums per record, channel by channel
inline constexpr int kCoarse = kBlocks;    ///< 8-bit features per record: block sums over all channels
/// The smallest q of the coarse features: 36 x 765 / q fits 8 bits.
inline constexpr int kCoarseMinQuant = 108;
/// The coarse features' blocks by orbit under the turns of the square by 90
/// degrees: corners, centre and two sets of edge blocks, four blocks each.
inline constexpr int kOrbitBlocks[kBlocks] = {0, 3, 15, 12, 5, 6, 10, 9, 1, 7, 14, 8, 2, 11, 13, 4};
/// The features `f` (one record's, `stride` bytes apart) sorted within the
/// orbits, to `out` (contiguous).
inline void SortWithinOrbits(const uint8_t* f, int stride, uint8_t* out) {
  for (int i = 0; i < kBlocks; ++i) out[i] = f[kOrbitBlocks[i] * stride];
  for (int o = 0; o < kBlocks; o += 4) {
    // Four values: a small sorting network.
    auto order = [&](int a, int b) {
      if (out[o + a] > out[o + b]) std::swap(out[o + a], out[o + b]);
    };
    order(0, 1);
    order(2, 3);
    order(0, 2);
    order(1, 3);
    order(1, 2);
  }
}

struct tFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using tAligned = std::unique_ptr<T[], tFree>;
/// Memory for `count` values, 64-byte aligned; large arrays are aligned to
/// 2 MB and asked for huge pages (the kernels read them at random).
template <typename T>
tAligned<T> AllocateAligned(size_t count) {
  constexpr size_t kHuge = size_t(2) << 20;
  const size_t bytes = (count * sizeof(T) + 63) / 64 * 64;
  const size_t align = bytes >= kHuge ? kHuge : 64;
  void* p = std::aligned_alloc(align, (bytes + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  if (align == kHuge) ::madvise(p, (bytes + align - 1) / align * align, MADV_HUGEPAGE);
  return tAligned<T>(static_cast<T*>(p));
}

/// The limits of a search turned into the kernels' terms.
struct tLimits {
  int32_t color = 0, trash = 0, disturbance = 0;
  int32_t quant = kCoarseMinQuant;  ///< q of the coarse features
  // Coarse bound (8 bits; 255 never rejects).
  uint8_t coarse_trash = 255;   ///< bound of the summed differences / q
  uint8_t coarse_block = 255;   ///< ceil(36 C / q): blocks above it hold a disturbed pixel
  uint8_t coarse_excess = 255;  ///< D (765 - C) / q
  // Fine bound (exact, 32 bits); disabled bounds are never exceeded.
  int64_t fine_trash = INT64_MAX;    ///< min(T, 576 C + D (765 - C))
  int32_t fine_block = 0x7FFFFFFF;   ///< 36 C
  int64_t fine_excess = INT64_MAX;   ///< D (765 - C)
  int32_t fine_blocks = 0x7FFFFFFF;  ///< D: blocks holding a disturbed pixel
  /// 765 - C, the most a disturbed pixel adds beyond C: a block whose L
  /// exceeds 36 C by e holds at least ceil(e / (765 - C)) disturbed pixels,
  /// and more than D of them in all fail the pair. 0: not counted.
  int32_t fine_pixel = 0;
  bool no_match = false;  ///< a negative trash threshold fails every pair
};
tLimits MakeLimits(int32_t color, int32_t trash, int32_t disturbance);

/// The patterns of one search in the search's order.
struct tPrepared {
  int64_t n = 0;
  /// Per record its row 0; row r lies r * row_stride bytes later. The rows
  /// are the database's pattern memory, or `own_rows` where the search
  /// compares the patterns in another form.
  std::vector<const uint8_t*> rows;
  std::ptrdiff_t row_stride = kPatternRowStride;
  tAligned<uint8_t> own_rows;  ///< n x kPatternBytes, rows in order, when needed
  /// The coarse features in groups of 64 records: feature f of record j is
  /// byte (j / 64) x 64 kCoarse + 64 f + j % 64, so that one SIMD step reads
  /// one contiguous kilobyte.
  tAligned<uint8_t> coarse;
  tAligned<uint16_t> fine;  ///< n x kFine
  /// Only when turned thumbs are compared without the grid: the coarse
  /// features sorted within their orbits under the turns of the square
  /// (kOrbitBlocks), laid out as `coarse`. A turn only exchanges blocks within an orbit, and
  /// matching sorted values gives the smallest sum of any convex function
  /// of the differences, so the coarse bound on these holds for the four
  /// turns of a pattern at once (and, against the sorted features of the
  /// mirrored pattern, for the four mirrored orientations).
  tAligned<uint8_t> coarse_sorted;
  /// Only when turned thumbs are compared without the grid: the coarse
  /// features record by record (n x kCoarse).
  tAligned<uint8_t> coarse_rows;
  const uint8_t* CoarseRow(int64_t j) const { return coarse_rows.get() + j * kCoarse; }
  const uint8_t* CoarseSorted(int64_t j) const { return coarse_sorted.get() + (j >> 6) * (64 * kCoarse) + (j & 63); }
  std::vector<uint8_t> exists;
  const uint8_t* Rows(int64_t i) const { return rows[size_t(i)]; }
  /// Feature 0 of record j; feature f follows at + 64 f.
  const uint8_t* Coarse(int64_t j) const { return coarse.get() + (j >> 6) * (64 * kCoarse) + (j & 63); }
  static size_t CoarseBytes(int64_t n) { return size_t(n / 64 + 2) * (64 * kCoarse); }
  const uint16_t* Fine(int64_t i) const { return fine.get() + i * kFine; }
};
struct tMatch {
  int32_t index;
  int32_t difference;
  uint8_t orientation = 0;  ///< with turned thumbs: the outer record's orientation
};

/// The outer record of a scan: its rows, fine sums and coarse features (a
/// record of tPrepared, or a turned copy of one).
struct tOuter {
  const uint8_t* rows = nullptr;
  std::ptrdiff_t row_stride = kPatternBytesPerRow;
  const uint16_t* fine = nullptr;
  uint8_t coarse[kCoarse] = {};
  /// Where `rows` is null, the rows are made by `make_rows(rows_context,
  /// row_stride)` when the first pair needs them (a turned outer record
  /// whose pairs mostly fail the bounds). Only the batch kernel takes such
  /// outer records.
  const uint8_t* (*make_rows)(void* context, std::ptrdiff_t& stride) = nullptr;
  void* rows_context = nullptr;
};
/// Record k of `p` as the outer record.
tOuter OuterOf(const tPrepared& p, int64_t k);

/// Appends the matches of outer record `a` among the inner records
/// [lo, hi) (existing ones only) to `out`, in ascending order.
using tScanFn = void (*)(const tPrepared& p, const tLimits& l, const tOuter& a, int64_t lo, int64_t hi,
                         std::vector<tMatch>& out, tCounters& counters);
tScanFn ScanFor(int isa);  // 0 scalar, 1 SSE4.1, 2 AVX2, 3 AVX-512 (F and BW)

/// Runs of inner records: positions [first, second).
using tRun = std::pair<int64_t, int64_t>;
/// Appends the matches of outer record `a` among the inner records of the
/// runs, run by run, each in ascending order. Null where the instruction
/// set has no such kernel; the search then scans run by run.
using tRunsScanFn = void (*)(const tPrepared& p, const tLimits& l, const tOuter& a, const tRun* runs, size_t count,
                             std::vector<tMatch>& out, tCounters& counters);
tRunsScanFn RunsScanFor(int isa);

/// A batch of at most kBatchOuters outer records against runs of inner
/// records: run i is scanned for the outer records whose bits `masks[i]`
/// sets (bit b: outers[b]); the matches of outers[b] are appended to
/// outs[b], run by run. Null where the instruction set has no such kernel.
inline constexpr int kBatchOuters = 16;
using tBatchScanFn = void (*)(const tPrepared& p, const tLimits& l, const tOuter* outers, int count, const tRun* runs,
                              const uint32_t* masks, size_t runs_count, std::vector<tMatch>* outs, tCounters& counters);
tBatchScanFn BatchScanFor(int isa);

/// The outer record in its eight orientations (`outers`, indexed by
/// orientation) against the inner records [lo, hi): appends every match of
/// every orientation, with that orientation. Null where the instruction set
/// has no such kernel; the search then scans orientation by orientation.
inline constexpr int kTurnedOrientations = 8;
/// `sorted`: the outer record's coarse features sorted within their orbits
/// (16 bytes), then those of the mirrored outer record; `p` must hold
/// coarse_sorted and coarse_rows.
using tTurnedScanFn = void (*)(const tPrepared& p, const tLimits& l, const tOuter* outers, const uint8_t* sorted,
                               int64_t lo, int64_t hi, std::vector<tMatch>& out, tCounters& counters);
tTurnedScanFn TurnedScanFor(int isa);

/// The exact decision of one pair on their rows (row r of a pattern lies r
/// times its stride after row 0); true with the full difference. One per
/// instruction set (0 scalar, 1 SSE4.1, 2 AVX2 and up), for the tests.
using tExactFn = bool (*)(const uint8_t* a, std::ptrdiff_t a_stride, const uint8_t* b, std::ptrdiff_t b_stride,
                          const tLimits& l, int32_t& difference);
tExactFn ExactFor(int isa);

}  // namespace paravis::search_detail
