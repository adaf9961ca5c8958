// JPEG: the frame header is found by walking the markers from the start of
// image and seeking over every segment by its length, so that a large file
// costs a few small reads however much metadata comes before the frame.

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

// Bytes between markers that are tolerated (a damaged or padded file) before
// the walk gives up.
constexpr int64_t kMaxStrayBytes = 64 * 1024;

bool IsFrameMarker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

bool IsStandaloneMarker(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD8); }

}  // namespace

bool IsJpegMagic(tHeadReader& r) { return r.Matches(0, "\xFF\xD8\xFF"); }
bool IsJpegSoi(tHeadReader& r) { return r.Matches(0, "\xFF\xD8"); }

bool ReadJpegHeader(tHeadReader& r, tHeaderDims& d) {
  if (!IsJpegSoi(r)) return false;
  int64_t pos = 2;
  int64_t stray = 0;
  for (;;) {
    // Find the next 0xFF, then skip fill bytes up to the marker code.
    auto b = r.Bytes(pos, 2);
    if (b.size() < 2) return false;
    if (b[0] != 0xFF) {
      if (++stray > kMaxStrayBytes) return false;
      ++pos;
      continue;
    }
    const uint8_t m = b[1];
    if (m == 0xFF) {
      ++pos;
      continue;
    }
    pos += 2;
    if (m == 0x00) continue;  // a stuffed zero is no marker
    if (IsStandaloneMarker(m)) continue;
    if (m == 0xD9 || m == 0xDA) return false;  // end of image or scan before any frame header
    auto seg = r.Bytes(pos, 8);
    if (seg.size() < 2) return false;
    const uint16_t length = BE16(&seg[0]);
    if (length < 2) return false;
    if (IsFrameMarker(m)) {
      if (seg.size() < 8 || length < 8) return false;
      const uint32_t height = BE16(&seg[3]);
      const uint32_t width = BE16(&seg[5]);
      const uint8_t components = seg[7];
      if (width == 0) return false;
      uint8_t bits;
      switch (components) {
        case 1:
          bits = 8;
          break;
        case 2:
        case 3:
          bits = 24;
          break;
        case 4:
        case 5:
          bits = 32;
          break;
        default:
          return false;
      }
      d = {width, height, bits};
      return true;
    }
    pos += length;
  }
}

}  // namespace paravis::formats
