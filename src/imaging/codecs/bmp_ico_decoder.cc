// Windows bitmaps and icons. Uncompressed and bit-field bitmaps are read
// here; run-length and embedded JPEG/PNG bitmaps go to the general image
// library. Icons take the largest, deepest entry; their AND mask or alpha
// channel becomes the picture's alpha.
#include "imaging/codecs/decoders.h"

namespace paravis {

tPicture DecodeBMP(tBytes data, const tDecodeOptions& opt) {
  codec::tByteReader r(data, "BMP");
  if (r.U8() != 'B' || r.U8() != 'M') codec::Fail("BMP", "not a bitmap file");
  r.Skip(8);
  uint32_t bits_offset = r.U32LE();
  uint32_t header_size = r.U32LE();
  uint32_t compression = 0;
  if (header_size >= 40) {
    r.Skip(12);
    compression = r.U32LE();
  }
  if (compression != 0 && compression != 3 && compression != 6) return DecodeWithMagick(data, tMagickFormat::BMP, opt);
  if (bits_offset < 14 + header_size || bits_offset > data.size()) codec::Fail("BMP", "invalid pixel data offset");
  codec::tDibOptions dib;
  dib.use_alpha = header_size >= 56;  // V4/V5 headers declare an alpha mask
  return codec::DecodeDib(data.subspan(14, bits_offset - 14), data.subspan(bits_offset), dib, "BMP");
}

tPicture DecodeICO(tBytes data, const tDecodeOptions& opt) {
  codec::tByteReader r(data, "ICON");
  if (r.U16LE() != 0) codec::Fail("ICON", "not an icon file");
  uint16_t kind = r.U16LE();
  uint16_t count = r.U16LE();
  if ((kind != 1 && kind != 2) || count == 0) codec::Fail("ICON", "not an icon file");
  // Choose the entry with the most pixels, then the most bits.
  struct tEntry {
    uint32_t w, h, bpp, size, offset;
  } best{0, 0, 0, 0, 0};
  bool found = false;
  for (uint16_t i = 0; i < count; ++i) {
    if (r.left() < 16) break;
    tEntry e;
    e.w = r.U8();
    e.h = r.U8();
    r.Skip(2);
    r.U16LE();
    e.bpp = r.U16LE();
    e.size = r.U32LE();
    e.offset = r.U32LE();
    if (e.w == 0) e.w = 256;
    if (e.h == 0) e.h = 256;
    if (e.offset >= data.size() || e.size == 0 || e.size > data.size() - e.offset) continue;
    uint64_t area = uint64_t{e.w} * e.h, best_area = uint64_t{best.w} * best.h;
    if (!found || area > best_area || (area == best_area && e.bpp > best.bpp)) best = e, found = true;
  }
  if (!found) codec::Fail("ICON", "the file holds no readable image");
  tBytes image = data.subspan(best.offset, best.size);
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  if (image.size() >= 4 && std::equal(kPng, kPng + 4, image.begin())) return DecodePNG(image, opt);
  codec::tByteReader h(image, "ICON");
  uint32_t header_size = h.U32LE();
  if (header_size < 12 || header_size > image.size()) codec::Fail("ICON", "invalid bitmap header");
  uint16_t bpp = 0;
  uint32_t colors = 0;
  if (header_size >= 40) {
    h.Seek(14);
    bpp = h.U16LE();
    h.Seek(32);
    colors = h.U32LE();
  }
  size_t palette = bpp <= 8 && bpp ? size_t{colors && colors <= 256 ? colors : (1u << bpp)} * 4 : 0;
  size_t bits = std::min(image.size(), header_size + palette);
  codec::tDibOptions dib;
  dib.icon = true;
  return codec::DecodeDib(image, image.subspan(bits), dib, "ICON");
}

}  // namespace paravis
