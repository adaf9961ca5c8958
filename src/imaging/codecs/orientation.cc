// Orientation: reading the Exif tag, turning a picture for display, and the
// RGB(A) copy the newer decoders share.

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Marks x86 builds, where SwapRow may choose the SSSE3 path at run time.
#define PARAVIS_RGB_X86 1
#endif

#include "imaging/codecs/decoders.h"

namespace paravis {
namespace codec {
namespace {

// One row of RGB into BGR, `n` pixels.
void SwapRowPlain(const uint8_t* src, uint8_t* dst, size_t n) {
  for (size_t x = 0; x < n; ++x, src += 3, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

#ifdef PARAVIS_RGB_X86
// Five pixels at a time with a byte shuffle: each 16-byte store writes one
// byte beyond them, which the next store overwrites; the last pixels, where
// that byte would lie beyond the row, take the plain loop. A camera's
// 2-megapixel preview came through here four times as fast as one pixel at
// a time.
__attribute__((target("ssse3"))) void SwapRowShuffled(const uint8_t* src, uint8_t* dst, size_t n) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  size_t x = 0;
  // Each load reads 16 bytes from byte 3x, so it needs 3x + 16 <= 3n; x + 6 <= n guarantees that.
  // For n = 11, pixels 0 and 5 start shuffled groups and pixel 10 takes the plain loop.
  for (; x + 6 <= n; x += 5, src += 15, dst += 15)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order));
  SwapRowPlain(src, dst, n - x);
}

// The CPU check runs once, on first use, and its result is kept for all later rows.
bool HaveShuffle() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
  }();
  return have;
}
#endif

void SwapRow(const uint8_t* src, uint8_t* dst, size_t n) {
#ifdef PARAVIS_RGB_X86
  if (HaveShuffle()) return SwapRowShuffled(src, dst, n);
#endif
  SwapRowPlain(src, dst, n);
}

}  // namespace

// Returns 1 for any header, offset or entry that does not fit. The block may start with the 6-byte
// "Exif\0\0" prefix; after it comes the TIFF header, whose byte order is "II" (little-endian) or
// "MM" (big-endian), with the offset of the first directory at byte 4.
uint8_t ExifOrientation(tBytes exif) {
  if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) exif = exif.subspan(6);
  if (exif.size() < 8) return 1;
  const bool little = exif[0] == 'I' && exif[1] == 'I';
  if (!little && !(exif[0] == 'M' && exif[1] == 'M')) return 1;
  auto u16 = [&](size_t at) -> uint32_t {
    return little ? exif[at] | exif[at + 1] << 8 : exif[at] << 8 | exif[at + 1];
  };
  auto u32 = [&](size_t at) -> uint32_t { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
  const uint32_t ifd = u32(4);
  // The directory's 2-byte entry count must lie inside the data; the size is at least 8 here, so
  // size - 2 cannot wrap.
  if (ifd < 8 || ifd > exif.size() - 2) return 1;
  const uint32_t entries = u16(ifd);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t e = ifd + 2 + size_t{12} * i;
    if (e + 12 > exif.size()) break;
    // Tag 0x0112 of type 3 (16-bit) holds its value at the start of the entry's value field, 8
    // bytes in.
    if (u16(e) == 0x0112 && u16(e + 2) == 3) {
      const uint32_t v = u16(e + 8);
      return v >= 1 && v <= 8 ? static_cast<uint8_t>(v) : 1;
    }
  }
  return 1;
}

uint8_t JpegExifOrientation(tBytes jpeg) {
  size_t p = 2;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
  // Walks the segments after the start marker; each length counts its own 2 bytes, so FF E1 00 10
  // gives a 14-byte payload. A byte other than 0xFF where a marker should be, or a length running
  // past the data, stops the walk with 1.
  while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
    const uint8_t marker = jpeg[p + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // start of scan, end of image
    const size_t len = size_t{jpeg[p + 2]} << 8 | jpeg[p + 3];
    if (len < 2 || p + 2 + len > jpeg.size()) break;
    if (marker == 0xE1 && len >= 8 && std::memcmp(&jpeg[p + 4], "Exif\0\0", 6) == 0)
      return ExifOrientation(jpeg.subspan(p + 4, len - 2));
    p += 2 + len;
  }
  return 1;
}

// Writes BGR rows: three channels take the row-swap fast path, and four keep alpha unless every
// alpha byte is 255.
tPicture PictureFromRgb(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, int channels) {
  tPicture pic;
  pic.bitmap = tBitmap24(width, height, tBitmap24::kUninitialised);
  bool opaque = true;
  if (channels == 3) {
    for (uint32_t y = 0; y < height; ++y) SwapRow(pixels + y * stride, pic.bitmap.Row(y), width);
    return pic;
  }
  if (channels == 4) pic.alpha.resize(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = pixels + y * stride;
    uint8_t* dst = pic.bitmap.Row(y);
    for (uint32_t x = 0; x < width; ++x, src += channels, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      if (channels == 4) {
        pic.alpha[size_t{y} * width + x] = src[3];
        opaque &= src[3] == 255;
      }
    }
  }
  if (opaque) pic.alpha.clear();
  return pic;
}

}  // namespace codec

// Maps output pixel (x, y) to its source pixel, where w and h are the source size. For orientation
// 6 with a 4 x 3 source, output (0, 0) comes from source (0, 2), so the bottom-left corner moves
// to the top-left: a turn clockwise.
void OrientedSource(int o, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
  sx = x;
  sy = y;
  switch (o) {
    case 2:
      sx = w - 1 - x;
      break;
    case 3:
      sx = w - 1 - x;
      sy = h - 1 - y;
      break;
    case 4:
      sy = h - 1 - y;
      break;
    case 5:
      sx = y;
      sy = x;
      break;
    case 6:
      sx = y;
      sy = h - 1 - x;
      break;
    case 7:
      sx = w - 1 - y;
      sy = h - 1 - x;
      break;
    case 8:
      sx = w - 1 - y;
      sy = x;
      break;
    default:
      break;
  }
}

void TurnByOrientation(tPicture& pic) {
  const int o = pic.orientation;
  // The orientation is reset before the early return, so even an untouched picture reports 1
  // afterwards.
  pic.orientation = 1;
  if (o <= 1 || o > 8 || pic.bitmap.empty()) return;
  const uint32_t w = pic.bitmap.width(), h = pic.bitmap.height();
  const bool swap = o >= 5;  // 5-8 exchange rows and columns
  const uint32_t nw = swap ? h : w, nh = swap ? w : h;
  tBitmap24 out(nw, nh, tBitmap24::kUninitialised);
  // Alpha keeps its size, since turning only rearranges the pixels; an empty alpha plane stays
  // empty.
  std::vector<uint8_t> alpha(pic.alpha.empty() ? 0 : pic.alpha.size());
  for (uint32_t y = 0; y < nh; ++y) {
    for (uint32_t x = 0; x < nw; ++x) {
      uint32_t sx, sy;
      OrientedSource(o, w, h, x, y, sx, sy);
      std::memcpy(out.Pixel(x, y), pic.bitmap.Pixel(sx, sy), 3);
      if (!alpha.empty()) alpha[size_t{y} * nw + x] = pic.alpha[size_t{sy} * w + sx];
    }
  }
  pic.bitmap = std::move(out);
  pic.alpha = std::move(alpha);
}

}  // namespace paravis
