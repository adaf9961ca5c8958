#pragma once
/// The pixel loops of a scaling job that have vector forms: the halving
/// passes, the first one with the first automatic levels applied on the way
/// (every output byte the quarter sum of the four levelled source bytes of
/// its channel, in integers); the general (bilinear) pass; the levels alone;
/// and the test of a border line. Every vector form gives exactly the bytes
/// of its plain loop, which runs where the processor lacks AVX-512 VBMI and
/// for the rest of a row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace paravis {

using tLevelMap = std::array<std::array<uint8_t, 256>, 3>;  ///< per channel (blue, green, red)

/// Sum of four bytes divided by 4, rounded to nearest with ties to even: the
/// exact value of the bilinear sum when every weight product is 0.25.
/// Branch-free: adding 1 rounds quarters up from 0.75 and down from 0.25;
/// adding the quotient's lowest bit as well sends 0.5 to the even neighbour.
inline uint8_t QuarterSum(unsigned sum) { return static_cast<uint8_t>((sum + 1 + ((sum >> 2) & 1)) >> 2); }

/// Output row of `width` pixels from source rows `r0` and `r1` (at least
/// 2 x `width` pixels each; `source_bytes` is their length in bytes):
/// out[3x + c] = QuarterSum(map[c][r0[6x + c]] + map[c][r0[6x + 3 + c]] +
/// map[c][r1[6x + c]] + map[c][r1[6x + 3 + c]]). Uses AVX-512 VBMI where the
/// processor has it.
void HalveRowWithLevels(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
                        const tLevelMap& map);
/// The same without levels: every value stands for itself.
void HalveRow(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes);

/// Levels alone: out[3x + c] = map[c][in[3x + c]] for `pixels` pixels; `out`
/// may be `in`. Uses AVX-512 VBMI where the processor has it.
void MapPixels(const uint8_t* in, uint8_t* out, size_t pixels, const tLevelMap& map);

/// A general (bilinear) pass: per output pixel where its two neighbours lie
/// in a source row (pixel indices) and their weights, as the pass computes
/// them once for all rows.
struct tBlendColumns {
  /// Appends an output pixel.
  void Add(int32_t lower_pixel, int32_t upper_pixel, double lower_pixel_weight, double upper_pixel_weight);
  /// Fills the steps for the vector code, once every pixel is added.
  void PrepareSteps();

  std::vector<int32_t> lower, upper;
  /// Per output byte (3 per pixel): the column weights of its neighbours.
  std::vector<double> lower_weight, upper_weight;
  /// Per step of eight pixels 64 bytes of positions of the lower
  /// neighbours' bytes relative to the step's first lower neighbour, then 64
  /// of the upper ones'; and whether they all lie within 64 bytes.
  std::vector<uint8_t> step_index, step_fits;
};

/// One output row of `width` pixels of a general pass from source rows `r0`
/// (upper neighbours' row weight `row_lower`) and `r1` (`row_upper`), each
/// `source_bytes` long, read through `map` when given: per byte, in this
/// order, sum = (lw x rl) x r0[lower] + (uw x rl) x r0[upper] + (lw x ru) x
/// r1[lower] + (uw x ru) x r1[upper], rounded to the nearest integer (ties
/// to even) and limited to 0..255. In doubles without fused operations, so
/// that every machine makes the same bytes; in vectors of eight where the
/// processor has AVX-512 VBMI.
void BlendRow(const uint8_t* r0, const uint8_t* r1, size_t source_bytes, uint8_t* out, uint32_t width,
              const tBlendColumns& columns, double row_lower, double row_upper, const tLevelMap* map);

/// Per channel the sum of the bytes of a line of `pixels` pixels (blue,
/// green, red). Uses AVX-512 VBMI where the processor has it.
std::array<uint64_t, 3> ChannelSums(const uint8_t* line, size_t pixels);
/// Whether every byte of the line lies within `tolerance` of its channel's
/// `value`.
bool AllNear(const uint8_t* line, size_t pixels, const std::array<int, 3>& value, int tolerance);

namespace halving_impl {
/// `map` null: no levels.
void Plain(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t from, uint32_t width, const tLevelMap* map);
/// True when the processor runs Vector().
bool HaveVector();
/// The pixels it did (a multiple of 21); the caller does the rest plainly.
uint32_t Vector(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t width, size_t source_bytes,
                const tLevelMap* map);
/// MapPixels plainly from pixel `from` on, and as far as the vector code
/// goes (the pixels it did, a multiple of 21).
void MapPlain(const uint8_t* in, uint8_t* out, size_t from, size_t pixels, const tLevelMap& map);
size_t MapVector(const uint8_t* in, uint8_t* out, size_t pixels, const tLevelMap& map);
/// BlendRow plainly from pixel `from` on, and as far as the vector code goes
/// (the pixels it did).
void BlendPlain(const uint8_t* r0, const uint8_t* r1, uint8_t* out, uint32_t from, uint32_t width,
                const tBlendColumns& columns, double row_lower, double row_upper, const tLevelMap* map);
/// ChannelSums and AllNear plainly from pixel `from` on, and as far as the
/// vector code goes (the pixels it did, a multiple of 21).
void SumsPlain(const uint8_t* line, size_t from, size_t pixels, std::array<uint64_t, 3>& sums);
size_t SumsVector(const uint8_t* line, size_t pixels, std::array<uint64_t, 3>& sums);
bool NearPlain(const uint8_t* line, size_t from, size_t pixels, const std::array<int, 3>& value, int tolerance);
size_t NearVector(const uint8_t* line, size_t pixels, const std::array<int, 3>& value, int tolerance, bool& near);
uint32_t BlendVector(const uint8_t* r0, const uint8_t* r1, size_t source_bytes, uint8_t* out, uint32_t width,
                     const tBlendColumns& columns, double row_lower, double row_upper, const tLevelMap* map);
}  // namespace halving_impl

}  // namespace paravis
