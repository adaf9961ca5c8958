// Targa, PCX, Dr. Halo cut and Autodesk Animator cel.
//
// Targa and Dr. Halo files carry no magic number and PCX only one byte, so
// each test checks every header field against the values the format allows
// and that the picture data the header declares fits the file's length.
// Executables, libraries, text, archives and documents fail these checks.

#include "imaging/formats/head_reader.h"

namespace paravis::formats {
namespace {

// ----- Targa ---------------------------------------------------------------

constexpr std::string_view kTargaFooter("TRUEVISION-XFILE.\0", 18);
// Bytes tolerated behind the picture data of a Targa without a footer
// (padding, a developer area of an old writer).
constexpr int64_t kTargaSlack = 4096;

bool TargaHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 18);
  if (b.size() < 18) return false;
  const uint8_t id_length = b[0], map_type = b[1], image_type = b[2];
  const uint16_t map_length = LE16(&b[5]);
  const uint8_t map_entry_bits = b[7];
  const uint16_t width = LE16(&b[12]), height = LE16(&b[14]);
  const uint8_t depth = b[16], descriptor = b[17];

  if (map_type > 1 || width == 0 || height == 0) return false;
  const bool rle = image_type >= 9;
  switch (image_type) {
    case 1:
    case 9:  // colour-mapped
      if (map_type != 1 || (depth != 8 && depth != 16)) return false;
      break;
    case 2:
    case 10:  // true colour
      if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
      break;
    case 3:
    case 11:  // grey
      if (depth != 8 && depth != 16) return false;
      break;
    default:
      return false;
  }
  int64_t map_bytes = 0;
  if (map_type == 1) {
    if (map_length == 0) return false;
    if (map_entry_bits != 15 && map_entry_bits != 16 && map_entry_bits != 24 && map_entry_bits != 32) return false;
    map_bytes = int64_t{map_length} * ((map_entry_bits + 7) / 8);
  } else if (map_length != 0 || LE16(&b[3]) != 0 || map_entry_bits != 0) {
    return false;
  }
  const unsigned alpha_bits = descriptor & 0x0F;
  if ((descriptor & 0xC0) != 0 || alpha_bits > 8 || alpha_bits >= depth) return false;

  const int64_t start = 18 + int64_t{id_length} + map_bytes;
  const int64_t pixels = int64_t{width} * height;
  const int64_t pixel_bytes = (depth + 7) / 8;
  const int64_t least = rle ? start + (pixels + 127) / 128 * (1 + pixel_bytes) : start + pixels * pixel_bytes;
  const int64_t most = rle ? start + pixels * (1 + pixel_bytes) : least;
  if (r.size() < least) return false;
  if (r.size() > most + kTargaSlack && !r.Matches(r.size() - 18, kTargaFooter)) return false;
  d = {width, height, depth};
  return true;
}

// ----- PCX -----------------------------------------------------------------

bool PcxHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 128);
  if (b.size() < 128 || b[0] != 0x0A) return false;
  const uint8_t version = b[1], encoding = b[2], bits = b[3];
  if (version > 5 || version == 1 || encoding > 1) return false;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return false;
  const uint16_t xmin = LE16(&b[4]), ymin = LE16(&b[6]), xmax = LE16(&b[8]), ymax = LE16(&b[10]);
  if (xmax < xmin || ymax < ymin) return false;
  const uint8_t reserved = b[64], planes = b[65];
  if (reserved != 0 || planes < 1 || planes > 4) return false;
  const uint32_t width = xmax - xmin + 1u, height = ymax - ymin + 1u;
  const uint32_t bytes_per_line = LE16(&b[66]);
  const uint32_t needed = (width * bits + 7) / 8;
  if (bytes_per_line < needed || bytes_per_line > needed + 4) return false;
  const int64_t data = int64_t{bytes_per_line} * planes * height;
  // A run packet (2 bytes) covers at most 63 bytes.
  const int64_t least = encoding ? (data + 62) / 63 * 2 : data;
  if (r.size() < 128 + least) return false;
  d = {width, height, static_cast<uint8_t>(bits * planes)};
  return true;
}

// ----- Dr. Halo cut --------------------------------------------------------

// Rows decoded to confirm the format; each row is a 16-bit byte count and
// run-length packets that end with a zero byte.
constexpr uint32_t kCutRowsChecked = 16;

bool HaloCutHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 6);
  if (b.size() < 6) return false;
  const uint16_t width = LE16(&b[0]), height = LE16(&b[2]);
  if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF || LE16(&b[4]) != 0) return false;
  int64_t pos = 6;
  const uint32_t rows = height < kCutRowsChecked ? height : kCutRowsChecked;
  for (uint32_t y = 0; y < rows; ++y) {
    auto l = r.Bytes(pos, 2);
    if (l.size() < 2) return false;
    const uint16_t length = LE16(&l[0]);
    pos += 2;
    auto row = r.Bytes(pos, length);
    if (length < 2 || row.size() < length) return false;
    uint32_t pixels = 0;
    size_t i = 0;
    while (i < row.size() && row[i] != 0) {
      const uint8_t c = row[i];
      const uint32_t n = c & 0x7F;
      if (n == 0) return false;
      pixels += n;
      i += (c & 0x80) ? 2 : 1 + n;
    }
    if (i != row.size() - 1u || pixels != width) return false;  // the zero must end the row
    pos += length;
  }
  d = {width, height, 8};
  return true;
}

// ----- Autodesk Animator cel -----------------------------------------------

bool CelHeader(tHeadReader& r, tHeaderDims& d) {
  auto b = r.Bytes(0, 32);
  if (b.size() < 32 || LE16(&b[0]) != 0x9119) return false;
  const uint16_t width = LE16(&b[2]), height = LE16(&b[4]);
  const uint8_t depth = b[10], compression = b[11];
  const uint32_t image_size = LE32(&b[12]);
  if (width == 0 || height == 0 || depth != 8 || compression != 0) return false;
  if (image_size != uint32_t{width} * height) return false;
  for (int i = 16; i < 32; ++i)
    if (b[i] != 0) return false;
  if (r.size() < 32 + 768 + int64_t{image_size}) return false;
  d = {width, height, 8};
  return true;
}

}  // namespace

bool IsTarga(tHeadReader& r) {
  tHeaderDims d;
  return TargaHeader(r, d);
}
bool ReadTargaHeader(tHeadReader& r, tHeaderDims& d) { return TargaHeader(r, d); }
bool IsPcx(tHeadReader& r) {
  tHeaderDims d;
  return PcxHeader(r, d);
}
bool ReadPcxHeader(tHeadReader& r, tHeaderDims& d) { return PcxHeader(r, d); }
bool IsHaloCut(tHeadReader& r) {
  tHeaderDims d;
  return HaloCutHeader(r, d);
}
bool ReadHaloCutHeader(tHeadReader& r, tHeaderDims& d) { return HaloCutHeader(r, d); }
bool IsAutodeskCel(tHeadReader& r) {
  tHeaderDims d;
  return CelHeader(r, d);
}
bool ReadAutodeskCelHeader(tHeadReader& r, tHeaderDims& d) { return CelHeader(r, d); }

}  // namespace paravis::formats
