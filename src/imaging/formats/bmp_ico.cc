// Windows bitmaps and icons.
//
// A bitmap starts with "BM"; two bytes are a weak mark, so the info header
// must also make sense (a known header size, one plane, a known bit count,
// a width and a height). Icons have no magic number at all: a directory of
// 16-byte entries, each pointing at a bitmap info header or a PNG stream
// inside the file.

#include <cstdint>
#include <cstdlib>

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

bool KnownBmpHeaderSize(uint32_t size) {
  switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

bool KnownBitCount(uint16_t bits, bool allow_zero) {
  switch (bits) {
    case 0:
      return allow_zero;
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 64:
      return true;
    default:
      return false;
  }
}

/// A bitmap info header (the part after the 14-byte file header) at `at`.
bool PlausibleInfoHeader(tHeadReader& r, int64_t at) {
  auto b = r.Bytes(at, 16);
  if (b.size() < 16) return false;
  const uint32_t size = LE32(&b[0]);
  if (!KnownBmpHeaderSize(size) || r.size() < at + size) return false;
  if (size == 12) {  // OS/2 core header: 16-bit fields
    return LE16(&b[4]) != 0 && LE16(&b[6]) != 0 && LE16(&b[8]) == 1 && KnownBitCount(LE16(&b[10]), false);
  }
  const int32_t width = static_cast<int32_t>(LE32(&b[4]));
  const int32_t height = static_cast<int32_t>(LE32(&b[8]));
  return width > 0 && height != 0 && LE16(&b[12]) == 1 && KnownBitCount(LE16(&b[14]), true);
}

struct IconEntry {
  uint32_t width, height;  // 0 in the entry means 256
  uint16_t bit_count;
  uint32_t size, offset;
};

/// Entry `index` of a directory of `count` entries, checked against the file.
bool ReadIconEntry(tHeadReader& r, uint32_t index, uint32_t count, IconEntry& e) {
  auto b = r.Bytes(6 + int64_t{16} * index, 16);
  if (b.size() < 16) return false;
  const uint8_t reserved = b[3];
  const uint16_t planes = LE16(&b[4]);
  e = {b[0] ? b[0] : 256u, b[1] ? b[1] : 256u, LE16(&b[6]), LE32(&b[8]), LE32(&b[12])};
  if ((reserved != 0 && reserved != 255) || planes > 1 || !KnownBitCount(e.bit_count, true)) return false;
  const int64_t directory_end = 6 + int64_t{16} * count;
  if (e.size < 16 || e.offset < directory_end || int64_t{e.offset} + e.size > r.size()) return false;
  return r.Matches(e.offset, kPngSignature) || PlausibleInfoHeader(r, e.offset);
}

bool IconDirectory(tHeadReader& r, uint32_t& count) {
  auto b = r.Bytes(0, 6);
  if (b.size() < 6 || LE16(&b[0]) != 0 || LE16(&b[2]) != 1 || LE16(&b[4]) == 0) return false;
  count = LE16(&b[4]);
  return r.size() >= 6 + int64_t{16} * count;
}

}  // namespace

bool IsBmp(tHeadReader& r) { return r.Matches(0, "BM") && PlausibleInfoHeader(r, 14); }

bool ReadBmpHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 30);
  if (b.size() < 30) return false;
  if (LE32(&b[14]) == 12) {
    d = {LE16(&b[18]), LE16(&b[20]), static_cast<uint8_t>(LE16(&b[24]))};
  } else {
    // Height as stored: negative for a top-down bitmap.
    d = {LE32(&b[18]), LE32(&b[22]), static_cast<uint8_t>(LE16(&b[28]) & 0xFF)};
  }
  return true;
}

bool IsIconStrict(tHeadReader& r) {
  uint32_t count = 0;
  if (!IconDirectory(r, count) || count > 1024) return false;
  IconEntry e;
  for (uint32_t i = 0; i < count; ++i)
    if (!ReadIconEntry(r, i, count, e)) return false;
  return true;
}

bool IsIconHeader(tHeadReader& r) {
  uint32_t count = 0;
  IconEntry e;
  return IconDirectory(r, count) && ReadIconEntry(r, 0, count, e);
}

bool ReadIconHeader(tHeadReader& r, tHeaderDims& d) {
  uint32_t count = 0;
  IconEntry e;
  if (!IconDirectory(r, count) || !ReadIconEntry(r, 0, count, e)) return false;
  d = {e.width, e.height, static_cast<uint8_t>(e.bit_count)};
  // The image's own header is the better source: entries of large images
  // say 0 (256) and many writers leave the entry's bit count at 0.
  if (r.Matches(e.offset, kPngSignature)) {
    tHeaderDims png;
    tMemoryView view(r.Bytes(e.offset, 64));
    tHeadReader sub(view);
    if (!ReadPngHeader(sub, png)) return false;
    d = png;
    return true;
  }
  auto h = r.Bytes(e.offset, 16);
  if (h.size() < 16) return false;
  if (LE32(&h[0]) == 12) {
    d.bits_per_pixel = static_cast<uint8_t>(LE16(&h[10]));
  } else {
    if (LE16(&h[14]) != 0) d.bits_per_pixel = static_cast<uint8_t>(LE16(&h[14]));
    const uint32_t header_width = LE32(&h[4]);
    const uint32_t header_height = static_cast<uint32_t>(std::llabs(int64_t{static_cast<int32_t>(LE32(&h[8]))}) / 2);
    if (e.width == 256 && header_width > 256) d.width = header_width;
    if (e.height == 256 && header_height > 256) d.height = header_height;
  }
  return d.bits_per_pixel != 0;
}

}  // namespace paravis::formats
