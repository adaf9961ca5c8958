#include "engine/halving.h"

#include <immintrin.h>

#include <cstddef>

namespace paravis {

void halving_impl::Plain(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t from, uint32_t width,
                         const tLevelMap* levels) {
  if (!levels) {
    for (uint32_t x = from; x < width; ++x) {
      const size_t i = size_t{x} * 6;
      for (int c = 0; c < 3; ++c)
        out[x * 3 + c] = QuarterSum(unsigned{r0[i + c]} + r0[i + 3 + c] + r1[i + c] + r1[i + 3 + c]);
    }
    return;
  }
  const tLevelMap& map = *levels;
  for (uint32_t x = from; x < width; ++x) {
    const size_t i = size_t{x} * 6;
    for (int c = 0; c < 3; ++c)
      out[x * 3 + c] =
          QuarterSum(unsigned{map[c][r0[i + c]]} + map[c][r0[i + 3 + c]] + map[c][r1[i + c]] + map[c][r1[i + 3 + c]]);
  }
}

void halving_impl::MapPlain(const uint8_t* in, uint8_t* out, size_t from, size_t pixels, const tLevelMap& map) {
  for (size_t i = from * 3; i < pixels * 3; i += 3)
    out[i] = map[0][in[i]], out[i + 1] = map[1][in[i + 1]], out[i + 2] = map[2][in[i + 2]];
}

bool halving_impl::HaveVector() {
  static const bool have =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return have;
}

namespace {

#define PARAVIS_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One channel's table as four vectors of 64 entries.
struct tTable {
  __m512i t[4];
};

PARAVIS_VBMI inline __m512i Lookup(const tTable& table, __m512i v) {
  // Bit 6 of each index picks the first or second vector of a pair, bit 7
  // the pair.
  const __m512i low = _mm512_permutex2var_epi8(table.t[0], v, table.t[1]);
  const __m512i high = _mm512_permutex2var_epi8(table.t[2], v, table.t[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// Output lane j holds channel j % 3 of pixel j / 3: the three tables
// blended by lane.
PARAVIS_VBMI inline __m512i LookupChannels(const tTable* tables, __mmask64 second, __mmask64 third, __m512i v) {
  __m512i r = Lookup(tables[0], v);
  r = _mm512_mask_blend_epi8(second, r, Lookup(tables[1], v));
  return _mm512_mask_blend_epi8(third, r, Lookup(tables[2], v));
}

// The zero-masked forms throughout: GCC 12 warns about the unmasked ones
// (their "undefined" operand).
template <int kHalf>
PARAVIS_VBMI inline __m512i Widen(__m512i v) {
  return _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xFF, v, kHalf));
}

template <int kHalf>
PARAVIS_VBMI inline __m512i Sum(__m512i a, __m512i b, __m512i c, __m512i d) {
  return _mm512_add_epi16(_mm512_add_epi16(Widen<kHalf>(a), Widen<kHalf>(b)),
                          _mm512_add_epi16(Widen<kHalf>(c), Widen<kHalf>(d)));
}

PARAVIS_VBMI inline __m256i Quarter(__m512i sum) {
  const __m512i one = _mm512_set1_epi16(1);
  const __m512i odd = _mm512_and_si512(_mm512_srli_epi16(sum, 2), one);
  return _mm512_maskz_cvtepi16_epi8(~__mmask32{0},
                                    _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(sum, one), odd), 2));
}

}  // namespace

namespace {

// Blocks of 21 pixels: 63 output bytes from 126 source bytes of each row,
// which two 64-byte loads cover.
// The levels of each lane's channel, or the values as they are.
template <bool kLevels>
PARAVIS_VBMI inline __m512i Level(const tTable* tables, __mmask64 second, __mmask64 third, __m512i v) {
  if constexpr (kLevels)
    return LookupChannels(tables, second, third, v);
  else
    return v;
}

template <bool kLevels>
PARAVIS_VBMI uint32_t VectorRow(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
                                const tLevelMap* map) {
  tTable tables[3];
  if constexpr (kLevels)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 4; ++k) tables[c].t[k] = _mm512_loadu_si512((*map)[c].data() + 64 * k);
  alignas(64) uint8_t first[64], second_index[64];
  __mmask64 second = 0, third = 0;
  for (int j = 0; j < 64; ++j) {
    const int lane = j < 63 ? j : 62;  // the 64th lane is not stored
    first[j] = static_cast<uint8_t>(6 * (lane / 3) + lane % 3);
    second_index[j] = static_cast<uint8_t>(first[j] + 3);
    if (lane % 3 == 1) second |= __mmask64{1} << j;
    if (lane % 3 == 2) third |= __mmask64{1} << j;
  }
  const __m512i index_a = _mm512_load_si512(first);
  const __m512i index_b = _mm512_load_si512(second_index);
  const __mmask64 store = ~__mmask64{0} >> 1;

  uint32_t x = 0;
  for (; x + 21 <= width && size_t{x} * 6 + 128 <= source_bytes; x += 21) {
    const size_t s = size_t{x} * 6;
    const __m512i a_lo = _mm512_loadu_si512(r0 + s), a_hi = _mm512_loadu_si512(r0 + s + 64);
    const __m512i b_lo = _mm512_loadu_si512(r1 + s), b_hi = _mm512_loadu_si512(r1 + s + 64);
    const __m512i p00 = Level<kLevels>(tables, second, third, _mm512_permutex2var_epi8(a_lo, index_a, a_hi));
    const __m512i p01 = Level<kLevels>(tables, second, third, _mm512_permutex2var_epi8(a_lo, index_b, a_hi));
    const __m512i p10 = Level<kLevels>(tables, second, third, _mm512_permutex2var_epi8(b_lo, index_a, b_hi));
    const __m512i p11 = Level<kLevels>(tables, second, third, _mm512_permutex2var_epi8(b_lo, index_b, b_hi));
    const __m512i low = _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), Quarter(Sum<0>(p00, p01, p10, p11)), 0);
    const __m512i result = _mm512_maskz_inserti64x4(0xFF, low, Quarter(Sum<1>(p00, p01, p10, p11)), 1);
    _mm512_mask_storeu_epi8(out + size_t{x} * 3, store, result);
  }
  return x;
}

}  // namespace

uint32_t halving_impl::Vector(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
                              const tLevelMap* map) {
  return map ? VectorRow<true>(r0, r1, out, width, source_bytes, map)
             : VectorRow<false>(r0, r1, out, width, source_bytes, nullptr);
}

namespace {
// The levels of 21 pixels (63 bytes) a step; lane j holds channel j % 3.
PARAVIS_VBMI size_t MapVectorVBMI(const uint8_t* in, uint8_t* out, size_t pixels, const tLevelMap& map) {
  tTable tables[3];
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k) tables[c].t[k] = _mm512_loadu_si512(map[c].data() + 64 * k);
  __mmask64 second = 0, third = 0;
  for (int j = 0; j < 63; ++j) {
    if (j % 3 == 1) second |= __mmask64{1} << j;
    if (j % 3 == 2) third |= __mmask64{1} << j;
  }
  const __mmask64 bytes = ~__mmask64{0} >> 1;
  size_t x = 0;
  for (; x + 21 <= pixels; x += 21) {
    const __m512i v = _mm512_maskz_loadu_epi8(bytes, in + x * 3);
    _mm512_mask_storeu_epi8(out + x * 3, bytes, LookupChannels(tables, second, third, v));
  }
  return x;
}
}  // namespace

size_t halving_impl::MapVector(const uint8_t* in, uint8_t* out, size_t pixels, const tLevelMap& map) {
  return MapVectorVBMI(in, out, pixels, map);
}

void MapPixels(const uint8_t* in, uint8_t* out, size_t pixels, const tLevelMap& map) {
  size_t done = 0;
  if (halving_impl::HaveVector()) done = halving_impl::MapVector(in, out, pixels, map);
  halving_impl::MapPlain(in, out, done, pixels, map);
}

namespace {
void Halve(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
           const tLevelMap* map) {
  uint32_t done = 0;
  if (halving_impl::HaveVector()) done = halving_impl::Vector(r0, r1, out, width, source_bytes, map);
  halving_impl::Plain(r0, r1, out, done, width, map);
}
}  // namespace

void HalveRowWithLevels(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
                        const tLevelMap& map) {
  Halve(r0, r1, out, width, source_bytes, &map);
}

void HalveRow(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes) {
  Halve(r0, r1, out, width, source_bytes, nullptr);
}

}  // namespace paravis
