/*
 * Halves, blends and level-maps rows of packed 3-byte pixels, and sums or range-checks a row's
 * channels. Each public entry point first runs the AVX-512 VBMI path when HaveVector reports the
 * needed CPU features. That path handles whole blocks of pixels and returns how many it did, and a
 * plain loop continues from that pixel to the end, so both paths must give the same bytes for any
 * pixel. Blending takes its column positions and weights from a tBlendColumns, which must be
 * filled with Add and then prepared with PrepareSteps before the vector path can use it.
 */
#include "engine/halving.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdlib>

namespace paravis {

// Output pixel x averages the 2x2 block made of source pixels 2x and 2x+1 in rows r0 and r1. The
// byte offset of pixel 2x is x*6, so for x = 5 the block starts at byte 30. With `levels`, each of
// the four bytes goes through its channel's table before the sum.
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

// `from` and `pixels` count pixels; the loop runs over bytes from*3 up to pixels*3.
void halving_impl::MapPlain(const uint8_t* in, uint8_t* out, size_t from, size_t pixels, const tLevelMap& map) {
  for (size_t i = from * 3; i < pixels * 3; i += 3)
    out[i] = map[0][in[i]], out[i + 1] = map[1][in[i + 1]], out[i + 2] = map[2][in[i + 2]];
}

namespace {
// Adding and subtracting 1.5 x 2^52 rounds a double in 0..2^51 to an integer,
// to nearest with ties to even.
constexpr double kRoundingMagic = 6755399441055744.0;

// Rounds to the nearest integer with ties to even, then clamps to 0..255. For example, 127.5 gives
// 128, 126.5 gives 126 and 300.2 gives 255.
inline uint8_t BlendByte(double sum) {
  const double r = (sum + kRoundingMagic) - kRoundingMagic;
  return static_cast<uint8_t>(r <= 0.0 ? 0.0 : r >= 255.0 ? 255.0 : r);
}
}  // namespace

// Bilinear blend: output pixel x mixes source pixels lower[x] and upper[x] of both rows. Column
// weights are stored per byte (index x*3+c) and row weights are per call. The four products are
// formed and added in the same grouping and order as in BlendVectorVBMI, so both paths round
// alike.
void halving_impl::BlendPlain(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t from, uint32_t width,
                              const tBlendColumns& columns, double row_lower, double row_upper, const tLevelMap* map) {
  for (uint32_t x = from; x < width; ++x) {
    const size_t lower = size_t(columns.lower[x]) * 3, upper = size_t(columns.upper[x]) * 3;
    for (uint32_t c = 0; c < 3; ++c) {
      const size_t k = size_t{x} * 3 + c;
      const double lw = columns.lower_weight[k], uw = columns.upper_weight[k];
      unsigned a00 = r0[lower + c], a01 = r0[upper + c], a10 = r1[lower + c], a11 = r1[upper + c];
      if (map) {
        const auto& value = (*map)[c];
        a00 = value[a00], a01 = value[a01], a10 = value[a10], a11 = value[a11];
      }
      double sum = (lw * row_lower) * a00;
      sum += (uw * row_lower) * a01;
      sum += (lw * row_upper) * a10;
      sum += (uw * row_upper) * a11;
      out[k] = BlendByte(sum);
    }
  }
}

// Adds to `sums` rather than resetting it, so the totals from the vector part carry over into the
// tail.
void halving_impl::SumsPlain(const uint8_t* line, size_t from, size_t pixels, std::array<uint64_t, 3>& sums) {
  for (size_t i = from * 3; i < pixels * 3; i += 3) sums[0] += line[i], sums[1] += line[i + 1], sums[2] += line[i + 2];
}

// True when every channel of every pixel from `from` on is within `tolerance` of `value`. An empty
// range gives true.
bool halving_impl::NearPlain(const uint8_t* line, size_t from, size_t pixels, const std::array<int, 3>& value,
                             int tolerance) {
  for (size_t i = from * 3; i < pixels * 3; i += 3)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(line[i + c] - value[c]) > tolerance) return false;
  return true;
}

// Tested once and cached. All three extensions are required, since the byte permutes and table
// lookups use AVX-512 VBMI and BW instructions.
bool halving_impl::HaveVector() {
  static const bool have =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return have;
}

namespace {

// Compiles the marked functions for AVX-512 VBMI while the rest of the file keeps the default
// target. They run only behind HaveVector.
#define PARAVIS_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One channel's table as four vectors of 64 entries.
struct tTable {
  __m512i t[4];
};

// Reads 256 entries of each channel's table, 64 per vector.
PARAVIS_VBMI inline void LoadTables(const tLevelMap& map, tTable (&tables)[3]) {
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k) tables[c].t[k] = _mm512_loadu_si512(map[c].data() + 64 * k);
}

// Lanes 0-62 hold 21 pixels; lane j is channel j % 3.
PARAVIS_VBMI inline __mmask64 ChannelLanes(int channel) {
  // Sets every third bit from `channel` up to lane 62. For channel 1 that is bits 1, 4, ..., 61;
  // lane 63 is never set.
  __mmask64 m = 0;
  for (int j = channel; j < 63; j += 3) m |= __mmask64{1} << j;
  return m;
}

PARAVIS_VBMI inline __m512i Lookup(const tTable& table, __m512i v) {
  // Bit 6 of each index picks the first or second vector of a pair, bit 7
  // the pair.
  const __m512i low = _mm512_permutex2var_epi8(table.t[0], v, table.t[1]);
  const __m512i high = _mm512_permutex2var_epi8(table.t[2], v, table.t[3]);
  // The sign bit of each index byte selects the t[2]/t[3] pair. For example, index 200 has bit 7
  // set and low seven bits 72, so it takes entry 8 of t[3], which is table entry 200.
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// Output lane j holds channel j % 3 of pixel j / 3: the three tables
// blended by lane.
PARAVIS_VBMI inline __m512i LookupChannels(const tTable* tables, __mmask64 second, __mmask64 third, __m512i v) {
  // Every lane is looked up in all three tables, and the masks keep the result matching the lane's
  // channel.
  __m512i r = Lookup(tables[0], v);
  r = _mm512_mask_blend_epi8(second, r, Lookup(tables[1], v));
  return _mm512_mask_blend_epi8(third, r, Lookup(tables[2], v));
}

// The zero-masked forms throughout: GCC 12 warns about the unmasked ones
// (their "undefined" operand).
template <int kHalf>
PARAVIS_VBMI inline __m512i Widen(__m512i v) {
  // kHalf 0 zero-extends bytes 0-31 to 16 bits, and kHalf 1 does the same for bytes 32-63.
  return _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xFF, v, kHalf));
}

template <int kHalf>
PARAVIS_VBMI inline __m512i Sum(__m512i a, __m512i b, __m512i c, __m512i d) {
  // Four bytes add up to at most 1020, which fits in 16 bits.
  return _mm512_add_epi16(_mm512_add_epi16(Widen<kHalf>(a), Widen<kHalf>(b)),
                          _mm512_add_epi16(Widen<kHalf>(c), Widen<kHalf>(d)));
}

// Divides by 4, rounding to nearest with ties to even: (sum + 1 + bit 2 of sum) >> 2. For example,
// 6 gives (6+1+1)>>2 = 2 for 1.5, 10 gives (10+1+0)>>2 = 2 for 2.5, and 7 gives 2 for 1.75.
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

// Each step makes 21 output pixels (63 bytes) from 42 source pixels (126 bytes) of each row. The
// bound x*6 + 128 <= source_bytes keeps both 64-byte loads inside the row. Returns the number of
// pixels done, a multiple of 21, and Plain finishes the rest.
template <bool kLevels>
PARAVIS_VBMI uint32_t VectorRow(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
                                const tLevelMap* map) {
  tTable tables[3];
  if constexpr (kLevels) LoadTables(*map, tables);
  alignas(64) uint8_t first[64], second_index[64];
  __mmask64 second = 0, third = 0;
  for (int j = 0; j < 64; ++j) {
    const int lane = j < 63 ? j : 62;  // the 64th lane is not stored
    // Lane j takes channel j%3 of the left source pixel 2*(j/3): for example, lane 4 reads byte 7,
    // and `second_index` reads byte 10 of the right pixel.
    first[j] = static_cast<uint8_t>(6 * (lane / 3) + lane % 3);
    second_index[j] = static_cast<uint8_t>(first[j] + 3);
    if (lane % 3 == 1) second |= __mmask64{1} << j;
    if (lane % 3 == 2) third |= __mmask64{1} << j;
  }
  const __m512i index_a = _mm512_load_si512(first);
  const __m512i index_b = _mm512_load_si512(second_index);
  // Stores 63 bytes, so the duplicated lane 63 never reaches `out`.
  const __mmask64 store = ~__mmask64{0} >> 1;

  uint32_t x = 0;
  for (; x + 21 <= width && size_t{x} * 6 + 128 <= source_bytes; x += 21) {
    const size_t s = size_t{x} * 6;
    const __m512i a_lo = _mm512_loadu_si512(r0 + s), a_hi = _mm512_loadu_si512(r0 + s + 64);
    const __m512i b_lo = _mm512_loadu_si512(r1 + s), b_hi = _mm512_loadu_si512(r1 + s + 64);
    // The index's seven low bits address the 128 bytes of the two loads as one table.
    const __m512i p00 = Level<kLevels>(tables, second, third, _mm512_permutex2var_epi8(a_lo, index_a, a_hi));
    const __m512i p01 = Level<kLevels>(tables, second, third, _mm512_permutex2var_epi8(a_lo, index_b, a_hi));
    const __m512i p10 = Level<kLevels>(tables, second, third, _mm512_permutex2var_epi8(b_lo, index_a, b_hi));
    const __m512i p11 = Level<kLevels>(tables, second, third, _mm512_permutex2var_epi8(b_lo, index_b, b_hi));
    // The sums of bytes 0-31 become result bytes 0-31, and those of bytes 32-63 become bytes
    // 32-63.
    const __m512i low = _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), Quarter(Sum<0>(p00, p01, p10, p11)), 0);
    const __m512i result = _mm512_maskz_inserti64x4(0xFF, low, Quarter(Sum<1>(p00, p01, p10, p11)), 1);
    _mm512_mask_storeu_epi8(out + size_t{x} * 3, store, result);
  }
  return x;
}

}  // namespace

uint32_t halving_impl::Vector(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
                              const tLevelMap* map) {
  // Separate instances keep the table lookups out of the loop when there is no level map.
  return map ? VectorRow<true>(r0, r1, out, width, source_bytes, map)
             : VectorRow<false>(r0, r1, out, width, source_bytes, nullptr);
}

namespace {
// The levels of 21 pixels (63 bytes) a step; lane j holds channel j % 3.
PARAVIS_VBMI size_t MapVectorVBMI(const uint8_t* in, uint8_t* out, size_t pixels, const tLevelMap& map) {
  tTable tables[3];
  LoadTables(map, tables);
  const __mmask64 second = ChannelLanes(1), third = ChannelLanes(2);
  const __mmask64 bytes = ~__mmask64{0} >> 1;
  size_t x = 0;
  for (; x + 21 <= pixels; x += 21) {
    const __m512i v = _mm512_maskz_loadu_epi8(bytes, in + x * 3);
    _mm512_mask_storeu_epi8(out + x * 3, bytes, LookupChannels(tables, second, third, v));
  }
  return x;
}
}  // namespace

// GCC 12 takes the "undefined" operand of the unmasked intrinsics for an
// uninitialised value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
namespace {
// Eight output pixels (24 bytes) a step: the source pixels of a step lie
// within 21 pixels of its first lower neighbour (a general pass reduces by
// less than half), so one 64-byte load of each row holds them; byte
// permutations put each neighbour's bytes in output order, and the doubles
// are computed per third of a step.
PARAVIS_VBMI uint32_t BlendVectorVBMI(const uint8_t* r0, const uint8_t* r1, size_t source_bytes, uint8_t* out,
                                      uint32_t width, const tBlendColumns& columns, double row_lower, double row_upper,
                                      const tLevelMap* map) {
  // Without a step_fits entry for each full step (PrepareSteps not run on these columns), it does
  // nothing and BlendRow's plain loop handles the whole row.
  if (columns.step_fits.size() < width / 8) return 0;
  tTable tables[3];
  if (map) LoadTables(*map, tables);
  const __mmask64 second = ChannelLanes(1), third = ChannelLanes(2);
  const __m512d rl = _mm512_set1_pd(row_lower), ru = _mm512_set1_pd(row_upper);
  const __m512d magic = _mm512_set1_pd(kRoundingMagic), zero = _mm512_setzero_pd(), top = _mm512_set1_pd(255.0);
  uint32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const int64_t base = columns.lower[x];
    // Each step has 128 index bytes: 64 for the lower neighbours and 64 for the upper ones, of
    // which the first 24 are used.
    const uint8_t* index = columns.step_index.data() + size_t{x} / 8 * 128;
    // Columns spreading beyond 21 pixels from the step's first lower neighbour don't fit one load,
    // so these eight pixels are done the plain way.
    if (!columns.step_fits[x / 8]) {
      halving_impl::BlendPlain(r0, r1, out, x, x + 8, columns, row_lower, row_upper, map);
      continue;
    }
    const size_t at = static_cast<size_t>(base) * 3;
    const size_t left = source_bytes - at;
    // The load stops at source_bytes: with 30 bytes left the mask keeps bits 0-29, and the other
    // lanes read as zero.
    const __mmask64 load = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const __m512i s0 = _mm512_maskz_loadu_epi8(load, r0 + at), s1 = _mm512_maskz_loadu_epi8(load, r1 + at);
    const __m512i li = _mm512_loadu_si512(index), ui = _mm512_loadu_si512(index + 64);
    const __mmask64 all = ~__mmask64{0};
    // Holds the lower and upper neighbours of row r0, then those of row r1, in output byte order
    // (a00, a01, a10, a11).
    __m512i a[4] = {_mm512_maskz_permutexvar_epi8(all, li, s0), _mm512_maskz_permutexvar_epi8(all, ui, s0),
                    _mm512_maskz_permutexvar_epi8(all, li, s1), _mm512_maskz_permutexvar_epi8(all, ui, s1)};
    if (map)
      for (__m512i& v : a) v = LookupChannels(tables, second, third, v);
    // Bytes 0-15 and 16-23 widened to 32 bits.
    __m512i wide[4][2];
    for (int n = 0; n < 4; ++n) {
      // Widens bytes 0-15 and bytes 16-31 to 32 bits; only 16-23 of the second group are used.
      wide[n][0] = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_castsi512_si128(a[n]));
      wide[n][1] = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm512_maskz_extracti32x4_epi32(0xF, a[n], 1));
    }
    __m512i result[2];
    for (int part = 0; part < 3; ++part) {
      // Part 0 covers bytes 0-7, part 1 bytes 8-15 (the upper half of wide[][0]) and part 2 bytes
      // 16-23 (wide[][1]). The weights of those bytes start at x*3 + part*8.
      const size_t k = size_t{x} * 3 + size_t(part) * 8;
      const __m512d lw = _mm512_loadu_pd(columns.lower_weight.data() + k);
      const __m512d uw = _mm512_loadu_pd(columns.upper_weight.data() + k);
      __m512d v[4];
      for (int n = 0; n < 4; ++n) {
        const __m512i& w = wide[n][part / 2];
        v[n] = _mm512_maskz_cvtepi32_pd(
            0xFF, part == 1 ? _mm512_maskz_extracti64x4_epi64(0xF, w, 1) : _mm512_castsi512_si256(w));
      }
      __m512d sum = _mm512_mul_pd(_mm512_mul_pd(lw, rl), v[0]);
      sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_mul_pd(uw, rl), v[1]));
      sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_mul_pd(lw, ru), v[2]));
      sum = _mm512_add_pd(sum, _mm512_mul_pd(_mm512_mul_pd(uw, ru), v[3]));
      // The same rounding and clamping as BlendByte. The truncating conversion then meets integers
      // already, so it changes nothing.
      __m512d r = _mm512_sub_pd(_mm512_add_pd(sum, magic), magic);
      r = _mm512_min_pd(_mm512_max_pd(r, zero), top);
      const __m256i bytes = _mm512_maskz_cvttpd_epi32(0xFF, r);
      if (part == 0)
        result[0] = _mm512_castsi256_si512(bytes);
      else if (part == 1)
        result[0] = _mm512_inserti64x4(result[0], bytes, 1);
      else
        result[1] = _mm512_castsi256_si512(bytes);
    }
    // Writes exactly 24 bytes, 16 from result[0] and the low 8 from result[1], so nothing past
    // pixel x+7 is touched.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t{x} * 3), _mm512_maskz_cvtepi32_epi8(0xFFFF, result[0]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t{x} * 3 + 16),
                     _mm512_maskz_cvtepi32_epi8(0xFFFF, result[1]));
  }
  return x;
}
}  // namespace
#pragma GCC diagnostic pop

namespace {
// Sums of absolute differences against zero add each group of eight bytes into a 64-bit lane.
// Masking the other channels to zero first makes each total a single channel's. Returns pixels
// done; the totals are added to `sums`, so Plain can continue them.
PARAVIS_VBMI size_t SumsVBMI(const uint8_t* line, size_t pixels, std::array<uint64_t, 3>& sums) {
  const __mmask64 lanes[3] = {ChannelLanes(0), ChannelLanes(1), ChannelLanes(2)};
  __m512i total[3] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
  size_t x = 0;
  for (; x + 21 <= pixels; x += 21) {
    const __m512i v = _mm512_maskz_loadu_epi8(lanes[0] | lanes[1] | lanes[2], line + x * 3);
    for (int c = 0; c < 3; ++c)
      total[c] =
          _mm512_add_epi64(total[c], _mm512_sad_epu8(_mm512_maskz_mov_epi8(lanes[c], v), _mm512_setzero_si512()));
  }
  for (int c = 0; c < 3; ++c) {
    alignas(64) uint64_t parts[8];
    _mm512_store_si512(parts, total[c]);
    for (uint64_t part : parts) sums[c] += part;
  }
  return x;
}

// Compares 63 bytes a step against the repeating value[0], value[1], value[2] pattern, taking the
// unsigned distance as max minus min. On the first miss it sets `near` to false and stops.
PARAVIS_VBMI size_t NearVBMI(const uint8_t* line, size_t pixels, const std::array<int, 3>& value, int tolerance,
                             bool& near) {
  alignas(64) uint8_t expected[64] = {};
  for (int j = 0; j < 63; ++j) expected[j] = static_cast<uint8_t>(value[j % 3]);
  const __m512i e = _mm512_load_si512(expected), t = _mm512_set1_epi8(static_cast<char>(tolerance));
  const __mmask64 bytes = ~__mmask64{0} >> 1;
  near = true;
  size_t x = 0;
  for (; x + 21 <= pixels; x += 21) {
    const __m512i v = _mm512_maskz_loadu_epi8(bytes, line + x * 3);
    const __m512i distance = _mm512_sub_epi8(_mm512_max_epu8(v, e), _mm512_min_epu8(v, e));
    if (_mm512_mask_cmpgt_epu8_mask(bytes, distance, t)) {
      near = false;
      break;
    }
  }
  return x;
}
}  // namespace

size_t halving_impl::SumsVector(const uint8_t* line, size_t pixels, std::array<uint64_t, 3>& sums) {
  return SumsVBMI(line, pixels, sums);
}

size_t halving_impl::NearVector(const uint8_t* line, size_t pixels, const std::array<int, 3>& value, int tolerance,
                                bool& near) {
  return NearVBMI(line, pixels, value, tolerance, near);
}

// The vector part sums whole blocks of 21 pixels, and SumsPlain adds the pixels after them.
std::array<uint64_t, 3> ChannelSums(const uint8_t* line, size_t pixels) {
  std::array<uint64_t, 3> sums{};
  size_t done = 0;
  if (halving_impl::HaveVector()) done = halving_impl::SumsVector(line, pixels, sums);
  halving_impl::SumsPlain(line, done, pixels, sums);
  return sums;
}

// A miss in the vector part decides the answer; otherwise only the pixels after the vector blocks
// remain to check.
bool AllNear(const uint8_t* line, size_t pixels, const std::array<int, 3>& value, int tolerance) {
  size_t done = 0;
  if (halving_impl::HaveVector()) {
    bool near = true;
    done = halving_impl::NearVector(line, pixels, value, tolerance, near);
    if (!near) return false;
  }
  return halving_impl::NearPlain(line, done, pixels, value, tolerance);
}

size_t halving_impl::MapVector(const uint8_t* in, uint8_t* out, size_t pixels, const tLevelMap& map) {
  return MapVectorVBMI(in, out, pixels, map);
}

uint32_t halving_impl::BlendVector(const uint8_t* r0, const uint8_t* r1, size_t source_bytes, uint8_t* out,
                                   uint32_t width, const tBlendColumns& columns, double row_lower, double row_upper,
                                   const tLevelMap* map) {
  return BlendVectorVBMI(r0, r1, source_bytes, out, width, columns, row_lower, row_upper, map);
}

// Adds one output pixel. Its weights are repeated for each of the three bytes so both blend paths
// read them at x*3+c, and the vector path can load eight consecutive doubles.
void tBlendColumns::Add(int32_t lower_pixel, int32_t upper_pixel, double lower_pixel_weight,
                        double upper_pixel_weight) {
  lower.push_back(lower_pixel);
  upper.push_back(upper_pixel);
  lower_weight.insert(lower_weight.end(), 3, lower_pixel_weight);
  upper_weight.insert(upper_weight.end(), 3, upper_pixel_weight);
}

// Must run after the last Add and before blending. A trailing partial step of fewer than eight
// pixels gets no entry and is always blended the plain way.
void tBlendColumns::PrepareSteps() {
  const size_t steps = lower.size() / 8;
  step_index.assign(steps * 128, 0);
  step_fits.assign(steps, 1);
  for (size_t step = 0; step < steps; ++step) {
    const int64_t base = lower[step * 8];
    uint8_t* index = step_index.data() + step * 128;
    for (size_t i = 0; i < 8; ++i) {
      const int64_t l = lower[step * 8 + i] - base, u = upper[step * 8 + i] - base;
      // A step fits when every neighbour lies 0..20 pixels after its first lower neighbour: 21
      // pixels are 63 bytes, within one 64-byte load. For example, with base 10 an upper column of
      // 31 gives u = 21, and the step does not fit.
      if (l < 0 || u < 0 || l > 20 || u > 20) step_fits[step] = 0;
      for (size_t c = 0; c < 3; ++c) {
        // The byte offset within the load; for example, l = 4 and c = 2 give 14.
        index[i * 3 + c] = static_cast<uint8_t>(l * 3 + int64_t(c));
        index[64 + i * 3 + c] = static_cast<uint8_t>(u * 3 + int64_t(c));
      }
    }
  }
}

void BlendRow(const uint8_t* r0, const uint8_t* r1, size_t source_bytes, uint8_t* out, uint32_t width,
              const tBlendColumns& columns, double row_lower, double row_upper, const tLevelMap* map) {
  uint32_t done = 0;
  if (halving_impl::HaveVector())
    done = halving_impl::BlendVector(r0, r1, source_bytes, out, width, columns, row_lower, row_upper, map);
  halving_impl::BlendPlain(r0, r1, out, done, width, columns, row_lower, row_upper, map);
}

void MapPixels(const uint8_t* in, uint8_t* out, size_t pixels, const tLevelMap& map) {
  size_t done = 0;
  if (halving_impl::HaveVector()) done = halving_impl::MapVector(in, out, pixels, map);
  halving_impl::MapPlain(in, out, done, pixels, map);
}

namespace {
// `source_bytes` only bounds the vector loads. Plain reads bytes up to width*6 of each row, which
// callers must provide.
void Halve(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
           const tLevelMap* map) {
  uint32_t done = 0;
  if (halving_impl::HaveVector()) done = halving_impl::Vector(r0, r1, out, width, source_bytes, map);
  halving_impl::Plain(r0, r1, out, done, width, map);
}
}  // namespace

// Each of the `width` output pixels reads two source pixels from each row, with their bytes passed
// through `map`.
void HalveRowWithLevels(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
                        const tLevelMap& map) {
  Halve(r0, r1, out, width, source_bytes, &map);
}

void HalveRow(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes) {
  Halve(r0, r1, out, width, source_bytes, nullptr);
}

}  // namespace paravis
