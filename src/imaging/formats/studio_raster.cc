// SGI images and Wavefront RLA (both big-endian).

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

// ----- SGI -----------------------------------------------------------------

constexpr int64_t kSgiHeaderSize = 512;

// Files shorter than the 512-byte header are rejected first; then storage (raw or run-length),
// bytes per channel, the dimension count and the x, y and z sizes are read.
bool SgiHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 108);
  if (b.size() < 108 || BE16(&b[0]) != 474 || r.size() < kSgiHeaderSize) return false;
  const uint8_t storage = b[2], bpc = b[3];
  const uint16_t dimension = BE16(&b[4]);
  uint32_t x = BE16(&b[6]), y = BE16(&b[8]), z = BE16(&b[10]);
  const uint32_t colormap = BE32(&b[104]);
  if (storage > 1 || (bpc != 1 && bpc != 2) || dimension < 1 || dimension > 3 || colormap > 3) return false;
  // Unused sizes are forced to 1: a one-dimensional image is a single row, and fewer than three
  // dimensions means one channel.
  if (dimension == 1) y = 1;
  if (dimension < 3) z = 1;
  if (x == 0 || y == 0 || z == 0 || z > 4) return false;
  const int64_t planes = int64_t{y} * z;
  // Each row of each channel is one plane, and run-length files need 8 table bytes per plane. With
  // 120 rows and 3 channels that is 2880 bytes, while raw data needs 120 × 3 × 160 × 1 = 57600
  // bytes.
  const int64_t least = storage ? planes * 8 : planes * x * bpc;  // offset tables, or the raw planes
  if (r.size() < kSgiHeaderSize + least) return false;
  // Bits are bytes per channel × 8 × channels, so 1 × 8 × 3 = 24.
  d = {x, y, static_cast<uint8_t>(bpc * 8 * z)};
  return true;
}

// ----- Wavefront RLA -------------------------------------------------------

constexpr int64_t kRlaHeaderSize = 740;
// Scanline offsets checked against the file (the table follows the header).
constexpr uint32_t kRlaOffsetsChecked = 64;

bool RlaHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, kRlaHeaderSize);
  if (b.size() < kRlaHeaderSize) return false;
  // Every header number is read as a signed 16-bit value through this helper.
  auto s16 = [&](size_t at) { return static_cast<int16_t>(BE16(&b[at])); };
  const int16_t left = s16(8), right = s16(10), bottom = s16(12), top = s16(14);  // active window
  const int16_t channels = s16(20), mattes = s16(22), aux = s16(24);
  const int16_t channel_bits = s16(658), matte_bits = s16(662);
  if (right < left || top < bottom) return false;
  if (s16(2) < s16(0) || s16(6) < s16(4)) return false;  // full window
  if (channels < 1 || channels > 16 || mattes < 0 || mattes > 16 || aux < 0 || aux > 16) return false;
  if (channel_bits < 1 || channel_bits > 32 || matte_bits < 0 || matte_bits > 32) return false;
  // The text fields (gamma, primaries, white point) are NUL-padded text.
  for (size_t i = 28; i < 140; ++i)
    if (b[i] != 0 && (b[i] < 0x20 || b[i] > 0x7E)) return false;
  // Width and height are inclusive spans of the active window, so left 0 and right 159 give 160;
  // the checks above keep the difference non-negative.
  const uint32_t width = uint32_t(right - left) + 1, height = uint32_t(top - bottom) + 1;
  const int64_t table_end = kRlaHeaderSize + int64_t{4} * height;
  if (r.size() < table_end) return false;
  const uint32_t checked = height < kRlaOffsetsChecked ? height : kRlaOffsetsChecked;
  // Only the first 64 scanline offsets (fewer for short images) are read, and each must point past
  // the offset table and inside the file.
  for (uint32_t i = 0; i < checked; ++i) {
    uint8_t o[4];
    if (!r.Get(kRlaHeaderSize + 4 * int64_t{i}, o, 4)) return false;
    const int64_t offset = BE32(o);
    if (offset < table_end || offset >= r.size()) return false;
  }
  // Bits add channel bits and matte bits, so 8 bits × 3 channels with no mattes gives 24.
  d = {width, height, ClampBpp(int64_t{channel_bits} * channels + int64_t{matte_bits} * mattes)};
  return true;
}

}  // namespace

// The detection wrappers run the same full check and discard the sizes, so detection and analysis
// accept the same files.
bool IsSgi(tHeadReader& r) {
  tHeaderDims d;
  return SgiHeader(r, d);
}
bool ReadSgiHeader(tHeadReader& r, tHeaderDims& d) { return SgiHeader(r, d); }
bool IsRla(tHeadReader& r) {
  tHeaderDims d;
  return RlaHeader(r, d);
}
bool ReadRlaHeader(tHeadReader& r, tHeaderDims& d) { return RlaHeader(r, d); }

}  // namespace paravis::formats
