// TIFF and BigTIFF: the first image file directory gives width, length,
// bits per sample and samples per pixel.

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

// Only these four directory tags are read; every other tag is skipped.
enum Tag : uint16_t { kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258, kSamplesPerPixel = 277 };
// These field types have byte widths 1, 2, 4 and 8; any other type makes FirstValue fail.
enum FieldType : uint16_t { kByte = 1, kShort = 3, kLong = 4, kLong8 = 16 };

// Holds the byte order and the classic or BigTIFF choice, both fixed from the header. Entries are
// 12 or 20 bytes, with a 4- or 8-byte inline value field.
struct Layout {
  bool little;
  bool big_tiff;
  uint16_t U16(const uint8_t* p) const { return little ? LE16(p) : BE16(p); }
  uint32_t U32(const uint8_t* p) const { return little ? LE32(p) : BE32(p); }
  uint64_t U64(const uint8_t* p) const { return little ? LE64(p) : BE64(p); }
  size_t EntrySize() const { return big_tiff ? 20 : 12; }
  size_t InlineSize() const { return big_tiff ? 8 : 4; }
};

/// The first value of a directory entry, inline or at its offset.
bool FirstValue(tHeadReader& r, const Layout& l, const uint8_t* entry, uint64_t& value) {
  const uint16_t type = l.U16(entry + 2);
  const uint64_t count = l.big_tiff ? l.U64(entry + 4) : l.U32(entry + 4);
  const uint8_t* field = entry + (l.big_tiff ? 12 : 8);
  size_t unit;
  switch (type) {
    case kByte:
      unit = 1;
      break;
    case kShort:
      unit = 2;
      break;
    case kLong:
      unit = 4;
      break;
    case kLong8:
      unit = 8;
      break;
    default:
      return false;
  }
  if (count == 0) return false;
  uint8_t at_offset[8];
  const uint8_t* p = field;
  // The value lies inline when count × unit fits the field; otherwise the field holds an offset. A
  // classic SHORT with count 3 (bits per sample 8,8,8) exceeds 4 / 2 = 2 and is read at its
  // offset, and a classic LONG8 never fits inline.
  if (count > l.InlineSize() / unit) {
    const uint64_t offset = l.big_tiff ? l.U64(field) : l.U32(field);
    // An offset past the end, or a read that fails there, rejects the whole file.
    if (offset > static_cast<uint64_t>(r.size()) || !r.Get(static_cast<int64_t>(offset), at_offset, unit)) return false;
    p = at_offset;
  }
  value = unit == 1 ? p[0] : unit == 2 ? l.U16(p) : unit == 4 ? l.U32(p) : l.U64(p);
  return true;
}

}  // namespace

bool IsTiff(tHeadReader& r) {
  return r.Matches(0, std::string_view("II*\0", 4)) || r.Matches(0, std::string_view("MM\0*", 4)) ||
         r.Matches(0, std::string_view("II+\0", 4)) || r.Matches(0, std::string_view("MM\0+", 4));
}

bool ReadTiffHeader(tHeadReader& r, tHeaderDims& d) {
  if (!IsTiff(r)) return false;
  auto h = r.Bytes(0, 16);
  if (h.size() < 8) return false;
  // The first byte picks the byte order. Version 43 marks BigTIFF, which must declare 8-byte
  // offsets and a zero reserved word before its 8-byte directory offset.
  Layout l{h[0] == 'I', false};
  l.big_tiff = l.U16(&h[2]) == 43;
  uint64_t ifd;
  if (l.big_tiff) {
    if (h.size() < 16 || l.U16(&h[4]) != 8 || l.U16(&h[6]) != 0) return false;
    ifd = l.U64(&h[8]);
  } else {
    ifd = l.U32(&h[4]);
  }
  // A directory offset below 8 would overlap the header.
  if (ifd < 8 || ifd >= static_cast<uint64_t>(r.size())) return false;
  const int64_t dir = static_cast<int64_t>(ifd);
  auto c = r.Bytes(dir, 8);
  // BigTIFF needs an 8-byte entry count and classic TIFF a 2-byte one; a directory near the end of
  // the file can return fewer bytes.
  if (c.size() < (l.big_tiff ? 8u : 2u)) return false;
  const uint64_t entries = l.big_tiff ? l.U64(&c[0]) : l.U16(&c[0]);
  // This limit bounds the number of entry reads when the count is corrupt.
  if (entries == 0 || entries > 4096) return false;
  const int64_t first = dir + (l.big_tiff ? 8 : 2);
  // Absent bit and sample tags default to 1, as in TIFF, and a repeated tag keeps its last value.
  uint64_t width = 0, height = 0, bits = 1, samples = 1;
  for (uint64_t i = 0; i < entries; ++i) {
    uint8_t entry[20];
    if (!r.Get(first + static_cast<int64_t>(i * l.EntrySize()), entry, l.EntrySize())) return false;
    uint64_t* target = nullptr;
    switch (l.U16(entry)) {
      case kImageWidth:
        target = &width;
        break;
      case kImageLength:
        target = &height;
        break;
      case kBitsPerSample:
        target = &bits;
        break;
      case kSamplesPerPixel:
        target = &samples;
        break;
      default:
        // This continue applies to the loop, so other tags are skipped without reading their
        // values.
        continue;
    }
    if (!FirstValue(r, l, entry, *target)) return false;
  }
  // The values are range-checked before narrowing to 32 bits; for example, 8 bits × 3 samples
  // gives 24.
  if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) return false;
  if (bits == 0 || bits > 64 || samples == 0 || samples > 0xFFFF) return false;
  d = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), ClampBpp(bits * samples)};
  return true;
}

}  // namespace paravis::formats
