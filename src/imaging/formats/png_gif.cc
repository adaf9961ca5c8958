// PNG (signature, then the IHDR chunk) and GIF (signature, then the logical
// screen descriptor).

#include "imaging/formats/head_reader.h"

namespace paravis::formats {

// Matches the fixed eight-byte PNG signature at offset zero; shorter input cannot match.
bool IsPng(tHeadReader& r) { return r.Matches(0, std::string_view("\x89PNG\r\n\x1a\n", 8)); }

bool ReadPngHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 29);
  // The 29 bytes cover the signature, the chunk length (which must be 13), the IHDR type and its
  // 13 data bytes; the chunk CRC is not read.
  if (b.size() < 29 || !IsPng(r) || BE32(&b[8]) != 13 || !r.Matches(12, "IHDR")) return false;
  b = r.Bytes(0, 29);
  const uint32_t width = BE32(&b[16]), height = BE32(&b[20]);
  const uint8_t depth = b[24], colour = b[25];
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
  unsigned channels;
  bool depth_ok;
  // Each colour type fixes its channel count and the depths the PNG standard allows for it; for
  // example, type 2 at depth 8 yields 3 × 8 = 24 bits.
  switch (colour) {
    case 0:
      channels = 1;
      depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case 3:
      channels = 1;
      depth_ok = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 2:
      channels = 3;
      depth_ok = depth == 8 || depth == 16;
      break;
    case 4:
      channels = 2;
      depth_ok = depth == 8 || depth == 16;
      break;
    case 6:
      channels = 4;
      depth_ok = depth == 8 || depth == 16;
      break;
    default:
      return false;
  }
  if (!depth_ok) return false;
  d = {width, height, ClampBpp(uint64_t{channels} * depth)};
  return true;
}

bool IsGif(tHeadReader& r) { return r.Matches(0, "GIF87a") || r.Matches(0, "GIF89a"); }

bool ReadGifHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 11);
  if (b.size() < 11) return false;
  // The signature is not checked here, and in detection this runs only after IsGif matched; the
  // low three bits of byte 10 plus one give the bits, so 6 gives 7.
  d = {LE16(&b[6]), LE16(&b[8]), static_cast<uint8_t>((b[10] & 7) + 1)};
  return true;
}

}  // namespace paravis::formats
