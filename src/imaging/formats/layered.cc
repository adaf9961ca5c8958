// Layered editor files: Photoshop documents and Paint Shop Pro images. Only
// the file header (Photoshop) or the general image attributes block (Paint
// Shop Pro) is read.

#include <cstring>

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

// ----- Photoshop -----------------------------------------------------------

bool PsdHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 26);
  if (b.size() < 26 || !r.Matches(0, "8BPS")) return false;
  b = r.Bytes(0, 26);
  const uint16_t version = BE16(&b[4]);
  if (version != 1 && version != 2) return false;
  for (int i = 6; i < 12; ++i)
    if (b[i] != 0) return false;
  const uint16_t channels = BE16(&b[12]);
  const uint32_t height = BE32(&b[14]), width = BE32(&b[18]);
  const uint16_t depth = BE16(&b[22]), mode = BE16(&b[24]);
  const uint32_t max_side = version == 1 ? 30000 : 300000;
  if (channels < 1 || channels > 56) return false;
  if (width < 1 || height < 1 || width > max_side || height > max_side) return false;
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) return false;
  switch (mode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
      break;
    default:
      return false;
  }
  // Colour channels plus one alpha channel at most; spot channels do not
  // make the picture deeper.
  const unsigned counted = channels < 4 ? channels : 4;
  d = {width, height, ClampBpp(uint64_t{counted} * depth)};
  return true;
}

// ----- Paint Shop Pro ------------------------------------------------------

constexpr std::string_view kPspSignature("Paint Shop Pro Image File\n\x1a\0\0\0\0\0", 32);
constexpr std::string_view kPspBlockMark("~BK\0", 4);
constexpr uint16_t kPspImageAttributesBlock = 0;
constexpr int kPspBlocksSearched = 16;

bool PspHeader(tHeadReader& r, tHeaderDims& d) {
  auto v = r.Bytes(32, 4);
  if (!r.Matches(0, kPspSignature) || v.size() < 4) return false;
  const uint16_t major = LE16(&v[0]);
  if (major < 3) return false;
  // Version 3 block headers carry an initial chunk length before the total
  // length; later versions only the total length.
  const int64_t block_header = major <= 3 ? 14 : 10;
  int64_t at = 36;
  for (int i = 0; i < kPspBlocksSearched; ++i) {
    auto h = r.Bytes(at, block_header);
    if (h.size() < static_cast<size_t>(block_header) || std::memcmp(h.data(), kPspBlockMark.data(), 4) != 0)
      return false;
    const uint16_t id = LE16(&h[4]);
    const uint32_t total = LE32(&h[block_header - 4]);
    const int64_t content = at + block_header;
    if (id != kPspImageAttributesBlock) {
      at = content + total;
      continue;
    }
    // From version 4 on, the block starts with its chunk size.
    auto a = r.Bytes(content + (major >= 4 ? 4 : 0), 21);
    if (a.size() < 21) return false;
    const int32_t width = static_cast<int32_t>(LE32(&a[0]));
    const int32_t height = static_cast<int32_t>(LE32(&a[4]));
    const uint16_t depth = LE16(&a[19]);
    if (width <= 0 || height <= 0) return false;
    switch (depth) {
      case 1:
      case 4:
      case 8:
      case 16:
      case 24:
      case 32:
      case 48:
      case 64:
        break;
      default:
        return false;
    }
    d = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint8_t>(depth)};
    return true;
  }
  return false;
}

}  // namespace

bool IsPsd(tHeadReader& r) {
  tHeaderDims d;
  return PsdHeader(r, d);
}
bool ReadPsdHeader(tHeadReader& r, tHeaderDims& d) { return PsdHeader(r, d); }
bool IsPsp(tHeadReader& r) { return r.Matches(0, kPspSignature); }
bool ReadPspHeader(tHeadReader& r, tHeaderDims& d) { return PspHeader(r, d); }

}  // namespace paravis::formats
