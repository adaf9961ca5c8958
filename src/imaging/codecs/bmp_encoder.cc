/*
 * Writes a picture as an uncompressed 24-bit BMP file. ImageSize computes the pixel data size and
 * throws if the file would not fit the format's 32-bit size fields. WriteBMPFile fills the 54-byte
 * little-endian header, then passes each padded row, bottom row first, to a callback. BMPFileAs
 * gathers those pieces into a vector or a string.
 */
#include "imaging/codecs/bmp_encoder.h"

#include <cstring>

#include "support/einfmsg.h"

namespace paravis {

namespace {

constexpr uint32_t kHeaderSize = 54;  // file header and information header

// Each row is three bytes per pixel, rounded up to a multiple of four; for example, width 5 gives
// 15 + 3 = 18, masked down to 16.
uint64_t RowSize(uint32_t width) { return (uint64_t{width} * 3 + 3) & ~uint64_t{3}; }

/// The size of the pixel data; throws when the file would be too large.
uint32_t ImageSize(const tBitmap24& bitmap) {
  const uint64_t image = RowSize(bitmap.width()) * bitmap.height();
  // The header is counted as well, because the file size stored at offset 2 must also fit in 32
  // bits.
  if (image + kHeaderSize > UINT32_MAX)
    throw EInfMsg::Fmt("A picture of %u x %u pixels is too large for a BMP file!", bitmap.width(), bitmap.height());
  return static_cast<uint32_t>(image);
}

}  // namespace

void WriteBMPFile(const tBitmap24& bitmap, uint32_t pixels_per_metre,
                  const std::function<void(const void* data, size_t n)>& put) {
  const uint32_t w = bitmap.width();
  const uint32_t h = bitmap.height();
  const uint32_t image = ImageSize(bitmap);
  uint8_t head[kHeaderSize] = {};
  auto put16 = [&](size_t at, uint16_t v) {
    head[at] = static_cast<uint8_t>(v);
    head[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) head[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  head[0] = 'B';
  head[1] = 'M';
  put32(2, kHeaderSize + image);  // file size; 6..9 reserved
  put32(10, kHeaderSize);         // offset of the pixels
  put32(14, 40);                  // information header size
  put32(18, w);
  put32(22, h);  // positive: rows bottom-up
  put16(26, 1);  // planes
  put16(28, 24);
  put32(30, 0);  // no compression
  put32(34, image);
  put32(38, pixels_per_metre);
  put32(42, pixels_per_metre);
  // colours used and important stay 0
  put(head, sizeof head);
  std::vector<uint8_t> line(RowSize(w), 0);
  // A width of 0 gives an empty row buffer, so only the header is written.
  if (line.empty()) return;
  // `y-- > 0` counts from h - 1 down to 0, which produces the bottom-up order that a positive
  // height declares.
  for (uint32_t y = h; y-- > 0;) {
    // Only the first stride bytes are overwritten on each row, so any remaining padding bytes of
    // `line` keep the zeros they were created with.
    std::memcpy(line.data(), bitmap.Row(y), bitmap.stride());
    put(line.data(), line.size());
  }
}

namespace {

template <class Bytes>
Bytes BMPFileAs(const tBitmap24& bitmap, uint32_t pixels_per_metre) {
  Bytes out;
  // Reserving the exact file size means the inserts never reallocate. ImageSize throws before
  // anything is emitted.
  out.reserve(kHeaderSize + ImageSize(bitmap));
  WriteBMPFile(bitmap, pixels_per_metre, [&](const void* data, size_t n) {
    const auto* p = static_cast<const typename Bytes::value_type*>(data);
    out.insert(out.end(), p, p + n);
  });
  return out;
}

}  // namespace

std::vector<uint8_t> BitmapToBMPFile(const tBitmap24& bitmap, uint32_t pixels_per_metre) {
  return BMPFileAs<std::vector<uint8_t>>(bitmap, pixels_per_metre);
}

std::string BitmapToBMPString(const tBitmap24& bitmap, uint32_t pixels_per_metre) {
  return BMPFileAs<std::string>(bitmap, pixels_per_metre);
}

}  // namespace paravis
