// The kernels of the fast duplicate search: the coarse bound over 64
// (AVX-512), 32 (AVX2), 16 (SSE4.1) or 1 inner record at a time, the fine bound and the
// exact decision of the pairs that pass it. The layout and the bounds are
// described in fast_kernels.h.
#include "search/fast_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace paravis::search_detail {

tLimits MakeLimits(int32_t color, int32_t trash, int32_t disturbance) {
  tLimits l;
  l.color = color;
  l.trash = trash;
  // A negative disturbance tolerance fails at the first disturbed pixel,
  // exactly like 0.
  l.disturbance = std::max<int32_t>(disturbance, 0);
  if (trash < 0) {
    l.no_match = true;  // the first pixel's sum already exceeds it
    return l;
  }
  const int64_t d = std::min<int64_t>(l.disturbance, kPixels);
  const bool color_bounds = color >= 0 && color < 765;
  int64_t bound = trash;
  if (color_bounds) bound = std::min<int64_t>(bound, int64_t(kPixels) * color + d * (765 - color));
  l.fine_trash = bound;
  if (bound < trash) {
    // The summed difference of a pair within the excess bound is at most
    // 576 C + D (765 - C) < T: the total bound would add nothing, and the
    // finest features make the excess bound sharpest.
    l.quant = kCoarseMinQuant;
    l.coarse_trash = 255;
  } else {
    l.quant = int32_t(std::max<int64_t>(kCoarseMinQuant, bound / 255 + 1));
    l.coarse_trash = uint8_t(std::min<int64_t>(bound / l.quant, 255));
  }
  if (color_bounds) {
    l.fine_block = kBlockPixels * color;
    l.fine_excess = d * (765 - color);
    l.fine_blocks = int32_t(d);
    l.fine_pixel = 765 - color;
    l.coarse_block = uint8_t(std::min<int64_t>((int64_t(kBlockPixels) * color + l.quant - 1) / l.quant, 255));
    l.coarse_excess = uint8_t(std::min<int64_t>(d * (765 - color) / l.quant, 255));
  }
  return l;
}

namespace {

/// The inner records of a step of `width` from `j` that lie in [lo, hi).
inline uint64_t RangeMask(int64_t j, int width, int64_t lo, int64_t hi) {
  uint64_t mask = width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
  if (j < lo) mask &= ~uint64_t(0) << (lo - j);
  if (hi - j < width) mask &= (uint64_t(1) << (hi - j)) - 1;
  return mask;
}

// ---- scalar ----

bool ExactScalar(const uint8_t* a, std::ptrdiff_t a_stride, const uint8_t* b, std::ptrdiff_t b_stride, const tLimits& l,
                 int32_t& difference) {
  int32_t sum = 0, disturbed = 0;
  for (int row = 0; row < kPatternRows; ++row) {
    const uint8_t* x = a + row * a_stride;
    const uint8_t* y = b + row * b_stride;
    for (int i = 0; i < kPatternBytesPerRow; i += 3) {
      const int32_t d =
          std::abs(int(x[i]) - y[i]) + std::abs(int(x[i + 1]) - y[i + 1]) + std::abs(int(x[i + 2]) - y[i + 2]);
      sum += d;
      disturbed += d > l.color;
    }
  }
  if (sum > l.trash || disturbed > l.disturbance) return false;
  difference = sum;
  return true;
}

bool PassesCoarseScalar(const tPrepared& p, const tLimits& l, const tOuter& o, int64_t j) {
  uint32_t total = 0, excess = 0;
  for (int b = 0; b < kCoarse; ++b) {
    const uint32_t u = uint32_t(std::max(std::abs(int(o.coarse[b]) - int(p.Coarse(j)[b * 64])) - 1, 0));
    total += u;
    excess += u > l.coarse_block ? u - l.coarse_block : 0;
  }
  return total <= l.coarse_trash && excess <= l.coarse_excess;
}

bool PassesFineScalar(const uint16_t* a, const uint16_t* b, const tLimits& l) {
  int64_t total = 0, excess = 0, disturbed = 0;
  int32_t blocks = 0;
  for (int blk = 0; blk < kBlocks; ++blk) {
    int32_t sum = 0;
    for (int c = 0; c < 3; ++c) sum += std::abs(int(a[c * kBlocks + blk]) - int(b[c * kBlocks + blk]));
    total += sum;
    if (sum > l.fine_block) {
      excess += sum - l.fine_block;
      ++blocks;
      if (l.fine_pixel) disturbed += (sum - l.fine_block + l.fine_pixel - 1) / l.fine_pixel;
    }
  }
  return total <= l.fine_trash && excess <= l.fine_excess && blocks <= l.fine_blocks && disturbed <= l.fine_blocks;
}

void ScanScalar(const tPrepared& p, const tLimits& l, const tOuter& o, int64_t lo, int64_t hi, std::vector<tMatch>& out,
                tCounters& counters) {
  if (lo >= hi || l.no_match) return;
  counters.pairs += hi - lo;
  for (int64_t j = lo; j < hi; ++j) {
    if (!p.exists[size_t(j)] || !PassesCoarseScalar(p, l, o, j)) continue;
    ++counters.coarse;
    if (!PassesFineScalar(o.fine, p.Fine(j), l)) continue;
    ++counters.fine;
    int32_t d;
    if (ExactScalar(o.rows, o.row_stride, p.Rows(j), p.row_stride, l, d)) {
      out.push_back({int32_t(j), d});
      ++counters.matches;
    }
  }
}

// ---- SSE4.1 ----

[[gnu::target("sse4.1")]] inline int32_t HSum32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
  return _mm_cvtsi128_si32(v);
}

/// Bytes 0..11 of each 128-bit lane as four pixels of three bytes, each
/// widened to four bytes (a zero after its three): pairs of bytes summed to
/// words, and pairs of words to dwords, give the pixels' summed differences.
inline constexpr int8_t kPixelBytes[16] = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1};
/// The same for bytes 4..15.
inline constexpr int8_t kPixelBytesHigh[16] = {4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1};

/// The summed differences of the four pixels of 16 bytes at `x` and `y`
/// (those that `shuffle` picks).
[[gnu::target("sse4.1")]] inline __m128i PixelsSSE41(const uint8_t* x, const uint8_t* y, __m128i shuffle) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  const __m128i d = _mm_shuffle_epi8(_mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b)), shuffle);
  return _mm_madd_epi16(_mm_maddubs_epi16(d, _mm_set1_epi8(1)), _mm_set1_epi16(1));
}

[[gnu::target("sse4.1")]] bool ExactSSE41(const uint8_t* a, std::ptrdiff_t a_stride, const uint8_t* b,
                                          std::ptrdiff_t b_stride, const tLimits& l, int32_t& difference) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPixelBytes));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPixelBytesHigh));
  const __m128i cv = _mm_set1_epi32(l.color);
  __m128i sum = _mm_setzero_si128(), cnt = _mm_setzero_si128();
  int32_t s = 0;
  for (int row = 0; row < kPatternRows; ++row) {
    const uint8_t* x = a + row * a_stride;
    const uint8_t* y = b + row * b_stride;
    // Pixels 0..19 from bytes 0..59 in steps of 12, pixels 20..23 from the
    // row's last 16 bytes.
    for (int off = 0; off < 60; off += 12) {
      const __m128i px = PixelsSSE41(x + off, y + off, low);
      sum = _mm_add_epi32(sum, px);
      cnt = _mm_sub_epi32(cnt, _mm_cmpgt_epi32(px, cv));
    }
    const __m128i px = PixelsSSE41(x + 56, y + 56, high);
    sum = _mm_add_epi32(sum, px);
    cnt = _mm_sub_epi32(cnt, _mm_cmpgt_epi32(px, cv));
    if (row & 1) {
      s = HSum32(sum);
      if (s > l.trash || HSum32(cnt) > l.disturbance) return false;
    }
  }
  difference = s;
  return true;
}

[[gnu::target("sse4.1")]] void ScanSSE41(const tPrepared& p, const tLimits& l, const tOuter& o, int64_t lo, int64_t hi,
                                         std::vector<tMatch>& out, tCounters& counters) {
  if (lo >= hi || l.no_match) return;
  counters.pairs += hi - lo;
  __m128i r[kCoarse];
  for (int f = 0; f < kCoarse; ++f) r[f] = _mm_set1_epi8(char(o.coarse[f]));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  const __m128i ct = _mm_set1_epi8(char(l.coarse_trash)), cb = _mm_set1_epi8(char(l.coarse_block));
  const __m128i ce = _mm_set1_epi8(char(l.coarse_excess));
  for (int64_t j = lo & ~int64_t(15); j < hi; j += 16) {
    __m128i total = zero, excess = zero;
    const uint8_t* step_features = p.Coarse(j);
    for (int b = 0; b < kCoarse; ++b) {
      const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(step_features + b * 64));
      const __m128i d = _mm_or_si128(_mm_subs_epu8(s, r[b]), _mm_subs_epu8(r[b], s));
      const __m128i u = _mm_subs_epu8(d, one);
      total = _mm_adds_epu8(total, u);
      excess = _mm_adds_epu8(excess, _mm_subs_epu8(u, cb));
    }
    const __m128i over = _mm_or_si128(_mm_subs_epu8(total, ct), _mm_subs_epu8(excess, ce));
    uint64_t mask = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(over, zero))) & RangeMask(j, 16, lo, hi);
    while (mask) {
      const int64_t jj = j + __builtin_ctzll(mask);
      mask &= mask - 1;
      if (!p.exists[size_t(jj)]) continue;
      ++counters.coarse;
      if (!PassesFineScalar(o.fine, p.Fine(jj), l)) continue;
      ++counters.fine;
      int32_t d;
      if (ExactSSE41(o.rows, o.row_stride, p.Rows(jj), p.row_stride, l, d)) {
        out.push_back({int32_t(jj), d});
        ++counters.matches;
      }
    }
  }
}

// ---- AVX2 ----

/// Pairs that passed the fine bound wait in a small batch for the exact
/// comparison, so that their patterns are fetched from memory in parallel.
constexpr int kPending = 128;

/// Fetches the first rows of a pattern (an early exit seldom reads more).
inline void PrefetchFirstRows(const uint8_t* rows, std::ptrdiff_t stride) {
  for (int row = 0; row < 2; ++row) {
    const char* r = reinterpret_cast<const char*>(rows + row * stride);
    _mm_prefetch(r, _MM_HINT_T0);
    _mm_prefetch(r + kPatternBytesPerRow - 1, _MM_HINT_T0);
  }
}

/// The rows of the inner pattern lie far apart, so the hardware does not
/// fetch them ahead: while row r is compared, row r + 4 is fetched.
inline void PrefetchRowAhead(const uint8_t* row, std::ptrdiff_t stride) {
  const char* ahead = reinterpret_cast<const char*>(row + 4 * stride);
  _mm_prefetch(ahead, _MM_HINT_T0);
  _mm_prefetch(ahead + kPatternBytesPerRow - 1, _MM_HINT_T0);
}

[[gnu::target("avx2")]] inline int32_t HSum32(__m256i v) {
  __m128i x = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
  x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
  return _mm_cvtsi128_si32(x);
}

/// The summed differences of the eight pixels of 32 bytes at `x` and `y`:
/// the byte differences, their dwords `lanes` spread so that each 128-bit
/// lane holds four pixels in bytes 0..11, then summed pixel by pixel.
[[gnu::target("avx2")]] inline __m256i PixelsAVX2(const uint8_t* x, const uint8_t* y, __m256i lanes, __m256i shuffle) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
  __m256i d = _mm256_sub_epi8(_mm256_max_epu8(a, b), _mm256_min_epu8(a, b));
  d = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(d, lanes), shuffle);
  return _mm256_madd_epi16(_mm256_maddubs_epi16(d, _mm256_set1_epi8(1)), _mm256_set1_epi16(1));
}

[[gnu::target("avx2")]] bool ExactAVX2(const uint8_t* a, std::ptrdiff_t a_stride, const uint8_t* b,
                                       std::ptrdiff_t b_stride, const tLimits& l, int32_t& difference) {
  // Bytes 0..23 of a load (dwords 0..5) and bytes 8..31 (dwords 2..7).
  const __m256i first = _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5);
  const __m256i last = _mm256_setr_epi32(2, 3, 4, 4, 5, 6, 7, 7);
  const __m256i shuffle = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kPixelBytes)));
  const __m256i cv = _mm256_set1_epi32(l.color);
  __m256i sum = _mm256_setzero_si256(), cnt = _mm256_setzero_si256();
  int32_t s = 0;
  for (int row = 0; row < kPatternRows; ++row) {
    const uint8_t* x = a + row * a_stride;
    const uint8_t* y = b + row * b_stride;
    PrefetchRowAhead(y, b_stride);
    // Pixels 0..7 from bytes 0..23, 8..15 from 24..47, 16..23 from 48..71
    // (the load of bytes 40..71).
    const __m256i p0 = PixelsAVX2(x, y, first, shuffle);
    const __m256i p1 = PixelsAVX2(x + 24, y + 24, first, shuffle);
    const __m256i p2 = PixelsAVX2(x + 40, y + 40, last, shuffle);
    sum = _mm256_add_epi32(sum, _mm256_add_epi32(p0, _mm256_add_epi32(p1, p2)));
    cnt = _mm256_sub_epi32(cnt,
                           _mm256_add_epi32(_mm256_cmpgt_epi32(p0, cv),
                                            _mm256_add_epi32(_mm256_cmpgt_epi32(p1, cv), _mm256_cmpgt_epi32(p2, cv))));
    if (row & 1) {
      s = HSum32(sum);
      if (s > l.trash || HSum32(cnt) > l.disturbance) return false;
    }
  }
  difference = s;
  return true;
}

/// The summed differences of sixteen pixels from byte differences `d` that
/// hold four pixels (12 bytes) at the start of each 128-bit lane, widened
/// and summed as in PixelsAVX2.
[[gnu::target("avx512f,avx512bw")]] inline __m512i SumPixelsAVX512(__m512i d, __m512i shuffle) {
  d = _mm512_shuffle_epi8(d, shuffle);
  return _mm512_madd_epi16(_mm512_maddubs_epi16(d, _mm512_set1_epi8(1)), _mm512_set1_epi16(1));
}

[[gnu::target("avx512f,avx512bw")]] inline __m512i AbsDiffAVX512(const uint8_t* x, const uint8_t* y) {
  const __m512i a = _mm512_loadu_si512(x), b = _mm512_loadu_si512(y);
  return _mm512_sub_epi8(_mm512_max_epu8(a, b), _mm512_min_epu8(a, b));
}

/// Two rows per step: pixels 0..15 of each from its bytes 0..47, and pixels
/// 16..23 of both from their bytes 48..71 (loads of bytes 8..71).
[[gnu::target("avx512f,avx512bw,avx2")]] bool ExactAVX512(const uint8_t* a, std::ptrdiff_t a_stride, const uint8_t* b,
                                                          std::ptrdiff_t b_stride, const tLimits& l,
                                                          int32_t& difference) {
  const __m512i head = _mm512_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11);
  const __m512i tails = _mm512_setr_epi32(10, 11, 12, 12, 13, 14, 15, 15, 26, 27, 28, 28, 29, 30, 31, 31);
  const __m512i shuffle =
      _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPixelBytes)));
  const __m512i cv = _mm512_set1_epi32(l.color);
  __m512i sum = _mm512_setzero_si512();
  int32_t s = 0, disturbed = 0;
  for (int row = 0; row < kPatternRows; row += 2) {
    const uint8_t* x = a + row * a_stride;
    const uint8_t* y = b + row * b_stride;
    PrefetchRowAhead(y, b_stride);
    PrefetchRowAhead(y + b_stride, b_stride);
    const __m512i p0 = SumPixelsAVX512(_mm512_maskz_permutexvar_epi32(0xFFFF, head, AbsDiffAVX512(x, y)), shuffle);
    const __m512i p1 = SumPixelsAVX512(
        _mm512_maskz_permutexvar_epi32(0xFFFF, head, AbsDiffAVX512(x + a_stride, y + b_stride)), shuffle);
    const __m512i p2 = SumPixelsAVX512(_mm512_permutex2var_epi32(AbsDiffAVX512(x + 8, y + 8), tails,
                                                                 AbsDiffAVX512(x + a_stride + 8, y + b_stride + 8)),
                                       shuffle);
    sum = _mm512_add_epi32(sum, _mm512_add_epi32(p0, _mm512_add_epi32(p1, p2)));
    disturbed += __builtin_popcount(uint32_t(_mm512_cmpgt_epi32_mask(p0, cv))) +
                 __builtin_popcount(uint32_t(_mm512_cmpgt_epi32_mask(p1, cv))) +
                 __builtin_popcount(uint32_t(_mm512_cmpgt_epi32_mask(p2, cv)));
    // (The masked forms of the intrinsics: GCC 12 warns of the unmasked
    // ones' undefined pass-through.)
    const __m256i zero = _mm256_setzero_si256();
    s = HSum32(_mm256_add_epi32(_mm512_mask_extracti64x4_epi64(zero, 0xF, sum, 0),
                                _mm512_mask_extracti64x4_epi64(zero, 0xF, sum, 1)));
    if (s > l.trash || disturbed > l.disturbance) return false;
  }
  difference = s;
  return true;
}

/// The fine bound of one pair; `a` holds the outer record's sums, channel
/// by channel (16 blocks each).
[[gnu::target("avx2")]] inline bool PassesFineAVX2(const __m256i a[3], const uint16_t* fb, const __m256i block,
                                                   const tLimits& l) {
  __m256i sum = _mm256_setzero_si256();
  for (int c = 0; c < 3; ++c) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fb + c * kBlocks));
    sum = _mm256_add_epi16(sum, _mm256_or_si256(_mm256_subs_epu16(a[c], b), _mm256_subs_epu16(b, a[c])));
  }
  // Block sums are at most 3 x 36 x 255 = 27540: 16 bits, also as signed.
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i e = _mm256_subs_epu16(sum, block);
  const __m256i t2 = _mm256_hadd_epi32(_mm256_madd_epi16(sum, ones), _mm256_madd_epi16(e, ones));
  __m128i t = _mm_add_epi32(_mm256_castsi256_si128(t2), _mm256_extracti128_si256(t2, 1));
  t = _mm_hadd_epi32(t, t);  // total, excess, total, excess
  const int64_t total = _mm_cvtsi128_si32(t), excess = _mm_extract_epi32(t, 1);
  int blocks = __builtin_popcount(~uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi16(e, _mm256_setzero_si256())))) / 2;
  if (total > l.fine_trash || excess > l.fine_excess || blocks > l.fine_blocks) return false;
  if (!l.fine_pixel) return true;
  // The disturbed pixels per block, ceil(e / (765 - C)), counted as the
  // multiples of 765 - C below e (e < 32768: signed compares).
  for (int32_t below = l.fine_pixel; below < 32768; below += l.fine_pixel) {
    const uint32_t more = uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi16(e, _mm256_set1_epi16(int16_t(below)))));
    if (!more) break;
    blocks += __builtin_popcount(more) / 2;
    if (blocks > l.fine_blocks) return false;
  }
  return true;
}

[[gnu::target("avx2")]] void ScanAVX2(const tPrepared& p, const tLimits& l, const tOuter& o, int64_t lo, int64_t hi,
                                      std::vector<tMatch>& out, tCounters& counters) {
  if (lo >= hi || l.no_match) return;
  counters.pairs += hi - lo;
  // max(|s - r| - 1, 0) = subs(s, r + 1) | subs(r - 1, s), both saturated.
  __m256i rp[kCoarse], rm[kCoarse];
  for (int f = 0; f < kCoarse; ++f) {
    const int r = o.coarse[f];
    rp[f] = _mm256_set1_epi8(char(std::min(r + 1, 255)));
    rm[f] = _mm256_set1_epi8(char(std::max(r - 1, 0)));
  }
  __m256i fa[3];
  for (int c = 0; c < 3; ++c) fa[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o.fine + c * kBlocks));
  const __m256i fblock = _mm256_set1_epi16(int16_t(std::min<int32_t>(l.fine_block, 0xFFFF)));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ct = _mm256_set1_epi8(char(l.coarse_trash)), cb = _mm256_set1_epi8(char(l.coarse_block));
  const __m256i ce = _mm256_set1_epi8(char(l.coarse_excess));
  constexpr int step = 32;
  int64_t exact[kPending];
  int pending = 0;
  for (int64_t j = lo & ~int64_t(31); j < hi; j += step) {
    __m256i total = zero, excess = zero;
    const uint8_t* step_features = p.Coarse(j);
    for (int b = 0; b < kCoarse; ++b) {
      const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(step_features + b * 64));
      const __m256i u = _mm256_or_si256(_mm256_subs_epu8(s, rp[b]), _mm256_subs_epu8(rm[b], s));
      total = _mm256_adds_epu8(total, u);
      excess = _mm256_adds_epu8(excess, _mm256_subs_epu8(u, cb));
    }
    const __m256i over = _mm256_or_si256(_mm256_subs_epu8(total, ct), _mm256_subs_epu8(excess, ce));
    uint64_t mask = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(over, zero))) & RangeMask(j, 32, lo, hi);
    // The fine sums of all records that passed are fetched together, and so
    // are the first pixels of those that pass the fine bound.
    for (uint64_t m = mask; m; m &= m - 1)
      _mm_prefetch(reinterpret_cast<const char*>(p.Fine(j + __builtin_ctzll(m))), _MM_HINT_T0);
    while (mask) {
      const int64_t jj = j + __builtin_ctzll(mask);
      mask &= mask - 1;
      if (!p.exists[size_t(jj)]) continue;
      ++counters.coarse;
      if (!PassesFineAVX2(fa, p.Fine(jj), fblock, l)) continue;
      ++counters.fine;
      PrefetchFirstRows(p.Rows(jj), p.row_stride);
      exact[pending++] = jj;
    }
    if (pending >= kPending - 64 || (pending && j + step >= hi)) {
      for (int i = 0; i < pending; ++i) {
        int32_t d;
        if (ExactAVX2(o.rows, o.row_stride, p.Rows(exact[i]), p.row_stride, l, d)) {
          out.push_back({int32_t(exact[i]), d});
          ++counters.matches;
        }
      }
      pending = 0;
    }
  }
}

// ---- AVX2, the outer record in all eight orientations ----

/// The coarse bound on the features sorted within their orbits holds for
/// every orientation at once (see tPrepared::coarse_sorted); a pair that
/// passes it meets the fine bound and the exact comparison orientation by
/// orientation. Matches carry their orientation; an inner record may appear
/// once per orientation.
/// What every inner record that passes the sorted bound meets: the coarse
/// bound of each orientation (all eight in four registers, in exact sums),
/// then its fine bound and the exact comparison.
struct tTurnedChecks {
  __m256i fa[kTurnedOrientations][3];
  __m256i oa[kTurnedOrientations / 2];  ///< the outer features, two orientations to a register
  __m256i trash_limit, excess_limit;    ///< 64-bit lanes; 255 never rejects (as with saturated sums)
  __m256i fblock, cb;

  [[gnu::target("avx2")]] void Set(const tLimits& l, const tOuter* outers) {
    alignas(32) uint8_t features[kTurnedOrientations][kCoarse];
    for (int o = 0; o < kTurnedOrientations; ++o) {
      for (int c = 0; c < 3; ++c)
        fa[o][c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(outers[o].fine + c * kBlocks));
      std::memcpy(features[o], outers[o].coarse, kCoarse);
    }
    for (int q = 0; q < kTurnedOrientations / 2; ++q)
      oa[q] = _mm256_load_si256(reinterpret_cast<const __m256i*>(features[2 * q]));
    trash_limit = _mm256_set1_epi64x(l.coarse_trash == 255 ? INT64_MAX : l.coarse_trash);
    excess_limit = _mm256_set1_epi64x(l.coarse_excess == 255 ? INT64_MAX : l.coarse_excess);
    fblock = _mm256_set1_epi16(int16_t(std::min<int32_t>(l.fine_block, 0xFFFF)));
    cb = _mm256_set1_epi8(char(l.coarse_block));
  }

  /// Inner record jj against the orientations in `classes` (bit o).
  [[gnu::target("avx2")]] inline void Check(const tPrepared& p, const tLimits& l, const tOuter* outers, int64_t jj,
                                            uint32_t classes, std::vector<tMatch>& out, tCounters& counters) const {
    const __m256i b = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p.CoarseRow(jj))));
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
    uint32_t passing = 0;
    for (int q = 0; q < kTurnedOrientations / 2; ++q) {
      if (!((classes >> (2 * q)) & 3)) continue;  // a class whose sorted bound failed
      const __m256i u = _mm256_subs_epu8(_mm256_or_si256(_mm256_subs_epu8(oa[q], b), _mm256_subs_epu8(b, oa[q])), one);
      __m256i t = _mm256_sad_epu8(u, zero), e = _mm256_sad_epu8(_mm256_subs_epu8(u, cb), zero);
      // Each orientation's two halves added: its sums in both of its lanes.
      t = _mm256_add_epi64(t, _mm256_shuffle_epi32(t, 0x4E));
      e = _mm256_add_epi64(e, _mm256_shuffle_epi32(e, 0x4E));
      const __m256i fail = _mm256_or_si256(_mm256_cmpgt_epi64(t, trash_limit), _mm256_cmpgt_epi64(e, excess_limit));
      const uint32_t f = uint32_t(_mm256_movemask_pd(_mm256_castsi256_pd(fail)));
      passing |= ((~f & 1u) | ((~f >> 1) & 2u)) << (2 * q);
    }
    passing &= classes;
    const uint16_t* fine = p.Fine(jj);
    for (; passing; passing &= passing - 1) {
      const int o = __builtin_ctz(passing);
      if (!PassesFineAVX2(fa[o], fine, fblock, l)) continue;
      ++counters.fine;
      int32_t d;
      if (ExactAVX2(outers[o].rows, outers[o].row_stride, p.Rows(jj), p.row_stride, l, d)) {
        out.push_back({int32_t(jj), d, uint8_t(o)});
        ++counters.matches;
      }
    }
  }
};

/// The orientations of the classes whose bound lane `bit` passed: turned
/// 0..3, mirrored 4..7.
inline uint32_t Classes(const uint64_t class_mask[2], int bit) {
  return ((class_mask[0] >> bit) & 1 ? 0x0Fu : 0u) | ((class_mask[1] >> bit) & 1 ? 0xF0u : 0u);
}

[[gnu::target("avx2")]] void ScanTurnedAVX2(const tPrepared& p, const tLimits& l, const tOuter* outers,
                                            const uint8_t* sorted, int64_t lo, int64_t hi, std::vector<tMatch>& out,
                                            tCounters& counters) {
  if (lo >= hi || l.no_match) return;
  counters.pairs += hi - lo;
  // The sorted features of the turned and of the mirrored class.
  __m256i rp[2][kCoarse], rm[2][kCoarse];
  for (int c = 0; c < 2; ++c)
    for (int f = 0; f < kCoarse; ++f) {
      const int r = sorted[c * kCoarse + f];
      rp[c][f] = _mm256_set1_epi8(char(std::min(r + 1, 255)));
      rm[c][f] = _mm256_set1_epi8(char(std::max(r - 1, 0)));
    }
  tTurnedChecks checks;
  checks.Set(l, outers);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ct = _mm256_set1_epi8(char(l.coarse_trash)), cb = _mm256_set1_epi8(char(l.coarse_block));
  const __m256i ce = _mm256_set1_epi8(char(l.coarse_excess));
  constexpr int step = 32;
  for (int64_t j = lo & ~int64_t(31); j < hi; j += step) {
    __m256i total[2] = {zero, zero}, excess[2] = {zero, zero};
    const uint8_t* step_features = p.CoarseSorted(j);
    for (int b = 0; b < kCoarse; ++b) {
      const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(step_features + b * 64));
      for (int c = 0; c < 2; ++c) {
        const __m256i u = _mm256_or_si256(_mm256_subs_epu8(s, rp[c][b]), _mm256_subs_epu8(rm[c][b], s));
        total[c] = _mm256_adds_epu8(total[c], u);
        excess[c] = _mm256_adds_epu8(excess[c], _mm256_subs_epu8(u, cb));
      }
    }
    const uint64_t range = RangeMask(j, 32, lo, hi);
    uint64_t class_mask[2];
    for (int c = 0; c < 2; ++c) {
      const __m256i over = _mm256_or_si256(_mm256_subs_epu8(total[c], ct), _mm256_subs_epu8(excess[c], ce));
      class_mask[c] = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(over, zero))) & range;
    }
    for (uint64_t mask = class_mask[0] | class_mask[1]; mask; mask &= mask - 1) {
      const int bit = __builtin_ctzll(mask);
      if (!p.exists[size_t(j + bit)]) continue;
      ++counters.coarse;
      checks.Check(p, l, outers, j + bit, Classes(class_mask, bit), out, counters);
    }
  }
}

/// The same with the sorted bound over 64 records per step.
[[gnu::target("avx512f,avx512bw,avx2")]] void ScanTurnedAVX512(const tPrepared& p, const tLimits& l,
                                                               const tOuter* outers, const uint8_t* sorted, int64_t lo,
                                                               int64_t hi, std::vector<tMatch>& out,
                                                               tCounters& counters) {
  if (lo >= hi || l.no_match) return;
  counters.pairs += hi - lo;
  __m512i rp[2][kCoarse], rm[2][kCoarse];
  for (int c = 0; c < 2; ++c)
    for (int f = 0; f < kCoarse; ++f) {
      const int r = sorted[c * kCoarse + f];
      rp[c][f] = _mm512_set1_epi8(char(std::min(r + 1, 255)));
      rm[c][f] = _mm512_set1_epi8(char(std::max(r - 1, 0)));
    }
  tTurnedChecks checks;
  checks.Set(l, outers);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i ct = _mm512_set1_epi8(char(l.coarse_trash)), cb = _mm512_set1_epi8(char(l.coarse_block));
  const __m512i ce = _mm512_set1_epi8(char(l.coarse_excess));
  constexpr int step = 64;
  for (int64_t j = lo & ~int64_t(63); j < hi; j += step) {
    __m512i total[2] = {zero, zero}, excess[2] = {zero, zero};
    const uint8_t* step_features = p.CoarseSorted(j);
    for (int b = 0; b < kCoarse; ++b) {
      const __m512i s = _mm512_load_si512(step_features + b * 64);
      for (int c = 0; c < 2; ++c) {
        const __m512i u = _mm512_or_si512(_mm512_subs_epu8(s, rp[c][b]), _mm512_subs_epu8(rm[c][b], s));
        total[c] = _mm512_adds_epu8(total[c], u);
        excess[c] = _mm512_adds_epu8(excess[c], _mm512_subs_epu8(u, cb));
      }
    }
    const uint64_t range = RangeMask(j, 64, lo, hi);
    uint64_t class_mask[2];
    for (int c = 0; c < 2; ++c) {
      const __m512i over = _mm512_or_si512(_mm512_subs_epu8(total[c], ct), _mm512_subs_epu8(excess[c], ce));
      class_mask[c] = uint64_t(_mm512_cmpeq_epi8_mask(over, zero)) & range;
    }
    for (uint64_t mask = class_mask[0] | class_mask[1]; mask; mask &= mask - 1) {
      const int bit = __builtin_ctzll(mask);
      if (!p.exists[size_t(j + bit)]) continue;
      ++counters.coarse;
      checks.Check(p, l, outers, j + bit, Classes(class_mask, bit), out, counters);
    }
  }
}

// ---- AVX-512 (coarse bound over 64 records per step) ----

/// What ScanRunsAVX512 keeps between its steps for one outer record.
struct tRunState {
  static constexpr int kCandidates = 128;
  const uint8_t* a = nullptr;  ///< null until made by make_rows
  std::ptrdiff_t a_stride = 0;
  const uint8_t* (*make_rows)(void* context, std::ptrdiff_t& stride) = nullptr;
  void* rows_context = nullptr;
  const tLimits* l = nullptr;
  __m256i fa[3];
  __m256i fblock;
  std::vector<tMatch>* out = nullptr;
  tCounters* counters = nullptr;
  int64_t candidates[kCandidates] = {};
  int waiting = 0;
  int64_t exact[kPending] = {};
  int pending = 0;
};

[[gnu::target("avx2")]] void StartRunState(tRunState& st, const tOuter& o, const tLimits& l, std::vector<tMatch>& out,
                                           tCounters& counters) {
  st.a = o.rows;
  st.a_stride = o.row_stride;
  st.make_rows = o.make_rows;
  st.rows_context = o.rows_context;
  st.l = &l;
  for (int c = 0; c < 3; ++c) st.fa[c] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o.fine + c * kBlocks));
  st.fblock = _mm256_set1_epi16(int16_t(std::min<int32_t>(l.fine_block, 0xFFFF)));
  st.out = &out;
  st.counters = &counters;
  st.waiting = st.pending = 0;
}

[[gnu::target("avx512f,avx512bw,avx2")]] void DecideExact(const tPrepared& p, tRunState& st) {
  if (st.pending && !st.a) st.a = st.make_rows(st.rows_context, st.a_stride);
  for (int i = 0; i < st.pending; ++i) {
    int32_t d;
    if (ExactAVX512(st.a, st.a_stride, p.Rows(st.exact[i]), p.row_stride, *st.l, d)) {
      st.out->push_back({int32_t(st.exact[i]), d});
      ++st.counters->matches;
    }
  }
  st.pending = 0;
}

[[gnu::target("avx2")]] void DecideFine(const tPrepared& p, tRunState& st) {
  for (int i = 0; i < st.waiting; ++i) {
    const int64_t jj = st.candidates[i];
    if (!p.exists[size_t(jj)]) continue;
    ++st.counters->coarse;
    if (!PassesFineAVX2(st.fa, p.Fine(jj), st.fblock, *st.l)) continue;
    ++st.counters->fine;
    PrefetchFirstRows(p.Rows(jj), p.row_stride);
    st.exact[st.pending++] = jj;
    if (st.pending == kPending) DecideExact(p, st);
  }
  st.waiting = 0;
}

/// Fetches the coarse features of the 64-record step that holds record j.
inline void FetchCoarse(const tPrepared& p, int64_t j) {
  const uint8_t* features = p.Coarse(j & ~int64_t(63));
  for (int b = 0; b < kCoarse; ++b) _mm_prefetch(reinterpret_cast<const char*>(features + b * 64), _MM_HINT_T0);
}

/// Fetches the coarse features of the steps of a list of runs a fixed
/// number of steps ahead of the scan, whatever the runs' lengths (the runs
/// the grid leaves are a step or two long, scattered over the features).
class tFetchAhead {
 public:
  static constexpr int kSteps = 8;
  tFetchAhead(const tPrepared& p, const tRun* runs, size_t count) : p_(p), runs_(runs), count_(count) {
    if (count_) next_ = runs_[0].first & ~int64_t(63);
    for (int i = 0; i < kSteps; ++i) Next();
  }
  /// Fetches the next step.
  void Next() {
    while (r_ < count_ && next_ >= runs_[r_].second)
      if (++r_ < count_) next_ = runs_[r_].first & ~int64_t(63);
    if (r_ == count_) return;
    FetchCoarse(p_, next_);
    next_ += 64;
  }

 private:
  const tPrepared& p_;
  const tRun* runs_;
  size_t count_, r_ = 0;
  int64_t next_ = 0;
};

/// Queues the records of the step at j that `mask` names for the fine
/// bound, fetching their fine sums; decides the queue when it is long
/// enough for the first of them to have arrived.
[[gnu::target("avx2")]] inline void QueueCandidates(const tPrepared& p, tRunState& st, int64_t j, uint64_t mask) {
  constexpr int kFetched = 48;
  if (st.waiting + __builtin_popcountll(mask) > tRunState::kCandidates) DecideFine(p, st);
  for (; mask; mask &= mask - 1) {
    const int64_t jj = j + __builtin_ctzll(mask);
    const char* fine = reinterpret_cast<const char*>(p.Fine(jj));
    _mm_prefetch(fine, _MM_HINT_T0);
    _mm_prefetch(fine + kFine * 2 - 1, _MM_HINT_T0);
    st.candidates[st.waiting++] = jj;
  }
  if (st.waiting >= kFetched) DecideFine(p, st);
}

/// The runs of inner records [runs[i].first, runs[i].second) one after the
/// other, with the outer record's registers set up once.
[[gnu::target("avx512f,avx512bw,avx2")]] void ScanRunsAVX512(const tPrepared& p, const tLimits& l, const tOuter& o,
                                                             const tRun* runs, size_t count, std::vector<tMatch>& out,
                                                             tCounters& counters) {
  if (l.no_match) return;
  __m512i rp[kCoarse], rm[kCoarse];
  for (int f = 0; f < kCoarse; ++f) {
    const int r = o.coarse[f];
    rp[f] = _mm512_set1_epi8(char(std::min(r + 1, 255)));
    rm[f] = _mm512_set1_epi8(char(std::max(r - 1, 0)));
  }
  const __m512i zero = _mm512_setzero_si512();
  const __m512i ct = _mm512_set1_epi8(char(l.coarse_trash)), cb = _mm512_set1_epi8(char(l.coarse_block));
  const __m512i ce = _mm512_set1_epi8(char(l.coarse_excess));
  constexpr int step = 64;
  // Records that pass the coarse bound wait in the state's queue until their
  // fine sums, fetched when they passed, have arrived; those that pass the
  // fine bound wait for their first pixels. (The steps are functions of
  // their own: lambdas do not take the function's instruction set.)
  tRunState st;
  StartRunState(st, o, l, out, counters);
  // The coarse features of the steps ahead are fetched while this one is
  // scanned.
  tFetchAhead ahead(p, runs, count);
  for (size_t r = 0; r < count; ++r) {
    const int64_t lo = runs[r].first, hi = runs[r].second;
    if (lo >= hi) continue;
    counters.pairs += hi - lo;
    for (int64_t j = lo & ~int64_t(63); j < hi; j += step) {
      ahead.Next();
      __m512i total = zero, excess = zero;
      const uint8_t* step_features = p.Coarse(j);
      for (int b = 0; b < kCoarse; ++b) {
        const __m512i s = _mm512_load_si512(step_features + b * 64);
        const __m512i u = _mm512_or_si512(_mm512_subs_epu8(s, rp[b]), _mm512_subs_epu8(rm[b], s));
        total = _mm512_adds_epu8(total, u);
        excess = _mm512_adds_epu8(excess, _mm512_subs_epu8(u, cb));
      }
      const __m512i over = _mm512_or_si512(_mm512_subs_epu8(total, ct), _mm512_subs_epu8(excess, ce));
      QueueCandidates(p, st, j, uint64_t(_mm512_cmpeq_epi8_mask(over, zero)) & RangeMask(j, 64, lo, hi));
    }
  }
  DecideFine(p, st);
  DecideExact(p, st);
}

/// ScanRunsAVX512 for a batch of outer records: each run's coarse features
/// are read once for all outer records its mask names. Only the excess
/// bound is applied: per feature max(|f A - f B| - 1 - b, 0) is
/// max(f B - (f A + 1 + b), 0) | max((f A - 1 - b) - f B, 0), saturating.
/// (The total bound only ever rules out pairs the later stages rule out.)
[[gnu::target("avx512f,avx512bw,avx2")]] void ScanBatchAVX512(const tPrepared& p, const tLimits& l,
                                                              const tOuter* outers, int count, const tRun* runs,
                                                              const uint32_t* masks, size_t runs_count,
                                                              std::vector<tMatch>* outs, tCounters& counters) {
  if (l.no_match || count <= 0) return;
  count = std::min(count, kBatchOuters);
  struct alignas(64) tBounds {
    __m512i above[kCoarse], below[kCoarse];
  };
  std::unique_ptr<tBounds[]> bounds(new tBounds[size_t(count)]);
  std::unique_ptr<tRunState[]> states(new tRunState[size_t(count)]);
  for (int o = 0; o < count; ++o) {
    for (int f = 0; f < kCoarse; ++f) {
      const int r = outers[o].coarse[f];
      bounds[size_t(o)].above[f] = _mm512_set1_epi8(char(std::min(r + 1 + l.coarse_block, 255)));
      bounds[size_t(o)].below[f] = _mm512_set1_epi8(char(std::max(r - 1 - l.coarse_block, 0)));
    }
    StartRunState(states[size_t(o)], outers[o], l, outs[o], counters);
  }
  const __m512i zero = _mm512_setzero_si512();
  const __m512i ce = _mm512_set1_epi8(char(l.coarse_excess));
  tFetchAhead ahead(p, runs, runs_count);
  for (size_t r = 0; r < runs_count; ++r) {
    const int64_t lo = runs[r].first, hi = runs[r].second;
    const uint32_t run_mask = masks[r] & ((uint32_t(1) << count) - 1);
    if (lo >= hi || !run_mask) continue;
    counters.pairs += (hi - lo) * __builtin_popcount(run_mask);
    for (int64_t j = lo & ~int64_t(63); j < hi; j += 64) {
      ahead.Next();
      const uint8_t* step_features = p.Coarse(j);
      const uint64_t range = RangeMask(j, 64, lo, hi);
      for (uint32_t om = run_mask; om; om &= om - 1) {
        const int o = __builtin_ctz(om);
        const tBounds& bo = bounds[size_t(o)];
        __m512i excess = zero;
#pragma GCC unroll 16
        for (int b = 0; b < kCoarse; ++b) {
          const __m512i s = _mm512_load_si512(step_features + b * 64);
          excess = _mm512_adds_epu8(
              excess, _mm512_or_si512(_mm512_subs_epu8(s, bo.above[b]), _mm512_subs_epu8(bo.below[b], s)));
        }
        const uint64_t mask = uint64_t(_mm512_cmpeq_epi8_mask(_mm512_subs_epu8(excess, ce), zero)) & range;
        if (mask) QueueCandidates(p, states[size_t(o)], j, mask);
      }
    }
  }
  for (int o = 0; o < count; ++o) {
    DecideFine(p, states[size_t(o)]);
    DecideExact(p, states[size_t(o)]);
  }
}

[[gnu::target("avx512f,avx512bw,avx2")]] void ScanAVX512(const tPrepared& p, const tLimits& l, const tOuter& o,
                                                         int64_t lo, int64_t hi, std::vector<tMatch>& out,
                                                         tCounters& counters) {
  const tRun run{lo, hi};
  ScanRunsAVX512(p, l, o, &run, 1, out, counters);
}

}  // namespace

tOuter OuterOf(const tPrepared& p, int64_t k) {
  tOuter o;
  o.rows = p.Rows(k);
  o.row_stride = p.row_stride;
  o.fine = p.Fine(k);
  for (int f = 0; f < kCoarse; ++f) o.coarse[f] = p.Coarse(k)[f * 64];
  return o;
}

tTurnedScanFn TurnedScanFor(int isa) {
  switch (isa) {
    case 3:
      return ScanTurnedAVX512;
    case 2:
      return ScanTurnedAVX2;
    default:
      return nullptr;
  }
}

tRunsScanFn RunsScanFor(int isa) { return isa == 3 ? ScanRunsAVX512 : nullptr; }

tBatchScanFn BatchScanFor(int isa) { return isa == 3 ? ScanBatchAVX512 : nullptr; }

tExactFn ExactFor(int isa) {
  return isa <= 0 ? ExactScalar : isa == 1 ? ExactSSE41 : isa == 2 ? ExactAVX2 : ExactAVX512;
}

tScanFn ScanFor(int isa) {
  switch (isa) {
    case 3:
      return ScanAVX512;
    case 2:
      return ScanAVX2;
    case 1:
      return ScanSSE41;
    default:
      return ScanScalar;
  }
}

}  // namespace paravis::search_detail
