// The kernels of the fast duplicate search: bounds over 16 (AVX2), 8
// (SSE4.1) or 1 inner record at a time, then the exact decision of the
// pairs the bounds let through. The layout and the bounds are described in
// fast_kernels.h.
#include "search/fast_kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>

namespace paravis::search_detail {

tLimits MakeLimits(int32_t color, int32_t trash, int32_t disturbance) {
  tLimits l;
  l.color = color;
  l.trash = trash;
  l.disturbance = disturbance;
  // A negative disturbance tolerance fails at the first disturbed pixel,
  // exactly like 0.
  const int64_t d = std::max<int32_t>(disturbance, 0);
  if (trash >= 0) l.trash8 = uint16_t(std::min<int64_t>(trash / 8, 0xFFFF));
  if (color >= 0 && int64_t(color) * kBlockPixels < 0xFFFF) {
    l.block_color = uint16_t(color * kBlockPixels);
    l.blocks = uint16_t(std::min<int64_t>(d, 0xFFFF));
    if (color < 765) l.excess8 = uint16_t(std::min<int64_t>(d * (765 - color) / 8, 0xFFFF));
  }
  l.any_bound = l.trash8 != 0xFFFF || l.blocks < kBlocks || l.excess8 != 0xFFFF;
  return l;
}

bool ExactScalar(const uint8_t* a, const uint8_t* b, const tLimits& l, int32_t& difference) {
  int32_t sum = 0, disturbed = 0;
  for (int p = 0; p < kPixels; ++p) {
    const int32_t d = std::abs(int(a[p]) - b[p]) + std::abs(int(a[p + kPixels]) - b[p + kPixels]) +
                      std::abs(int(a[p + 2 * kPixels]) - b[p + 2 * kPixels]);
    sum += d;
    disturbed += d > l.color;
  }
  if (sum > l.trash || disturbed > l.disturbance) return false;
  difference = sum;
  return true;
}

namespace {

// ---- scalar ----

bool PassesBoundsScalar(const tPrepared& p, const tLimits& l, int64_t k, int64_t j) {
  uint32_t trash = 0, excess = 0, blocks = 0;
  for (int b = 0; b < kBlocks; ++b) {
    uint32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
      const uint16_t* f = p.Feature(b * 3 + c);
      sum += uint32_t(std::abs(int(f[k]) - int(f[j])));
    }
    trash += sum >> 3;
    const uint32_t e = sum > l.block_color ? sum - l.block_color : 0;
    excess += e >> 3;
    blocks += e != 0;
  }
  return trash <= l.trash8 && std::min<uint32_t>(excess, 0xFFFF) <= l.excess8 && blocks <= l.blocks;
}

void ScanScalar(const tPrepared& p, const tLimits& l, int64_t k, int64_t lo, int64_t hi, std::vector<tMatch>& out) {
  const uint8_t* a = p.Planes(k);
  for (int64_t j = lo; j < hi; ++j) {
    if (!p.exists[size_t(j)]) continue;
    if (l.any_bound && !PassesBoundsScalar(p, l, k, j)) continue;
    int32_t d;
    if (ExactScalar(a, p.Planes(j), l, d)) out.push_back({int32_t(j), d});
  }
}

// ---- SSE4.1 ----

[[gnu::target("sse4.1")]] inline int32_t HSum32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
  return _mm_cvtsi128_si32(v);
}

[[gnu::target("sse4.1")]] bool ExactSSE41(const uint8_t* a, const uint8_t* b, const tLimits& l,
                                          int32_t& difference) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1);
  const __m128i cv = _mm_set1_epi16(int16_t(std::clamp<int32_t>(l.color, -1, 32767)));
  __m128i sum = zero, cnt = zero;
  int32_t s = 0;
  for (int c = 0; c < kPixels / 16; ++c) {
    const int off = c * 16;
    __m128i lo = zero, hi = zero;
    for (int plane = 0; plane < 3; ++plane) {
      const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(a + plane * kPixels + off));
      const __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(b + plane * kPixels + off));
      const __m128i d = _mm_sub_epi8(_mm_max_epu8(x, y), _mm_min_epu8(x, y));
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(d, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(d, zero));
    }
    sum = _mm_add_epi32(sum, _mm_add_epi32(_mm_madd_epi16(lo, ones), _mm_madd_epi16(hi, ones)));
    cnt = _mm_sub_epi16(cnt, _mm_add_epi16(_mm_cmpgt_epi16(lo, cv), _mm_cmpgt_epi16(hi, cv)));
    if ((c & 3) == 3) {
      s = HSum32(sum);
      if (s > l.trash || HSum32(_mm_madd_epi16(cnt, ones)) > l.disturbance) return false;
    }
  }
  difference = s;
  return true;
}

[[gnu::target("sse4.1")]] void ScanSSE41(const tPrepared& p, const tLimits& l, int64_t k, int64_t lo, int64_t hi,
                                         std::vector<tMatch>& out) {
  if (lo >= hi) return;
  const uint8_t* a = p.Planes(k);
  if (!l.any_bound) {
    for (int64_t j = lo; j < hi; ++j) {
      int32_t d;
      if (p.exists[size_t(j)] && ExactSSE41(a, p.Planes(j), l, d)) out.push_back({int32_t(j), d});
    }
    return;
  }
  __m128i r[kFeatures];
  for (int f = 0; f < kFeatures; ++f) r[f] = _mm_set1_epi16(int16_t(p.Feature(f)[k]));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
  const __m128i bc = _mm_set1_epi16(int16_t(l.block_color)), t8 = _mm_set1_epi16(int16_t(l.trash8));
  const __m128i e8 = _mm_set1_epi16(int16_t(l.excess8)), nb = _mm_set1_epi16(int16_t(l.blocks));
  for (int64_t j = lo & ~int64_t(7); j < hi; j += 8) {
    __m128i tr = zero, ex = zero, cn = zero;
    for (int b = 0; b < kBlocks; ++b) {
      __m128i sum = zero;
      for (int c = 0; c < 3; ++c) {
        const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(p.Feature(b * 3 + c) + j));
        sum = _mm_add_epi16(sum, _mm_or_si128(_mm_subs_epu16(s, r[b * 3 + c]), _mm_subs_epu16(r[b * 3 + c], s)));
      }
      tr = _mm_add_epi16(tr, _mm_srli_epi16(sum, 3));
      const __m128i e = _mm_subs_epu16(sum, bc);
      ex = _mm_adds_epu16(ex, _mm_srli_epi16(e, 3));
      cn = _mm_add_epi16(cn, _mm_andnot_si128(_mm_cmpeq_epi16(e, zero), one));
    }
    const __m128i over = _mm_or_si128(_mm_or_si128(_mm_subs_epu16(tr, t8), _mm_subs_epu16(ex, e8)),
                                      _mm_subs_epu16(cn, nb));
    uint32_t mask = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(over, zero))) & 0x5555u;
    while (mask) {
      const int64_t jj = j + (__builtin_ctz(mask) >> 1);
      mask &= mask - 1;
      if (jj < lo || jj >= hi || !p.exists[size_t(jj)]) continue;
      int32_t d;
      if (ExactSSE41(a, p.Planes(jj), l, d)) out.push_back({int32_t(jj), d});
    }
  }
}

// ---- AVX2 ----

[[gnu::target("avx2")]] inline int32_t HSum32(__m256i v) {
  __m128i x = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
  x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
  return _mm_cvtsi128_si32(x);
}

[[gnu::target("avx2")]] bool ExactAVX2(const uint8_t* a, const uint8_t* b, const tLimits& l, int32_t& difference) {
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi16(1);
  const __m256i cv = _mm256_set1_epi16(int16_t(std::clamp<int32_t>(l.color, -1, 32767)));
  __m256i sum = zero, cnt = zero;
  int32_t s = 0;
  for (int c = 0; c < kPixels / 32; ++c) {
    const int off = c * 32;
    __m256i lo = zero, hi = zero;
    for (int plane = 0; plane < 3; ++plane) {
      const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(a + plane * kPixels + off));
      const __m256i y = _mm256_load_si256(reinterpret_cast<const __m256i*>(b + plane * kPixels + off));
      const __m256i d = _mm256_sub_epi8(_mm256_max_epu8(x, y), _mm256_min_epu8(x, y));
      // The same lane order for every plane: each 16-bit lane is one pixel.
      lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(d, zero));
      hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(d, zero));
    }
    sum = _mm256_add_epi32(sum, _mm256_add_epi32(_mm256_madd_epi16(lo, ones), _mm256_madd_epi16(hi, ones)));
    cnt = _mm256_sub_epi16(cnt, _mm256_add_epi16(_mm256_cmpgt_epi16(lo, cv), _mm256_cmpgt_epi16(hi, cv)));
    if (c & 1) {
      s = HSum32(sum);
      if (s > l.trash || HSum32(_mm256_madd_epi16(cnt, ones)) > l.disturbance) return false;
    }
  }
  difference = s;
  return true;
}

[[gnu::target("avx2")]] void ScanAVX2(const tPrepared& p, const tLimits& l, int64_t k, int64_t lo, int64_t hi,
                                      std::vector<tMatch>& out) {
  if (lo >= hi) return;
  const uint8_t* a = p.Planes(k);
  if (!l.any_bound) {
    for (int64_t j = lo; j < hi; ++j) {
      int32_t d;
      if (p.exists[size_t(j)] && ExactAVX2(a, p.Planes(j), l, d)) out.push_back({int32_t(j), d});
    }
    return;
  }
  __m256i r[kFeatures];
  for (int f = 0; f < kFeatures; ++f) r[f] = _mm256_set1_epi16(int16_t(p.Feature(f)[k]));
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1);
  const __m256i bc = _mm256_set1_epi16(int16_t(l.block_color)), t8 = _mm256_set1_epi16(int16_t(l.trash8));
  const __m256i e8 = _mm256_set1_epi16(int16_t(l.excess8)), nb = _mm256_set1_epi16(int16_t(l.blocks));
  for (int64_t j = lo & ~int64_t(15); j < hi; j += 16) {
    __m256i tr = zero, ex = zero, cn = zero;
    for (int b = 0; b < kBlocks; ++b) {
      __m256i sum = zero;
      for (int c = 0; c < 3; ++c) {
        const __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(p.Feature(b * 3 + c) + j));
        sum = _mm256_add_epi16(
            sum, _mm256_or_si256(_mm256_subs_epu16(s, r[b * 3 + c]), _mm256_subs_epu16(r[b * 3 + c], s)));
      }
      tr = _mm256_add_epi16(tr, _mm256_srli_epi16(sum, 3));
      const __m256i e = _mm256_subs_epu16(sum, bc);
      ex = _mm256_adds_epu16(ex, _mm256_srli_epi16(e, 3));
      cn = _mm256_add_epi16(cn, _mm256_andnot_si256(_mm256_cmpeq_epi16(e, zero), one));
    }
    const __m256i over = _mm256_or_si256(_mm256_or_si256(_mm256_subs_epu16(tr, t8), _mm256_subs_epu16(ex, e8)),
                                         _mm256_subs_epu16(cn, nb));
    uint32_t mask = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi16(over, zero))) & 0x55555555u;
    while (mask) {
      const int64_t jj = j + (__builtin_ctz(mask) >> 1);
      mask &= mask - 1;
      if (jj < lo || jj >= hi || !p.exists[size_t(jj)]) continue;
      int32_t d;
      if (ExactAVX2(a, p.Planes(jj), l, d)) out.push_back({int32_t(jj), d});
    }
  }
}

}  // namespace

tScanFn ScanFor(int isa) {
  switch (isa) {
    case 2:
      return ScanAVX2;
    case 1:
      return ScanSSE41;
    default:
      return ScanScalar;
  }
}

}  // namespace paravis::search_detail
