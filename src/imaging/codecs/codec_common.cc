// Shared pieces of the decoders: the pixel-limit check, error texts and the
// Windows DIB reader used by BMP files, icons and metafile bitmap records.
#include <cstdarg>
#include <cstring>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"

namespace paravis::codec {

// Formats the detail printf-style and throws EDecodeError with the text "<format>: <detail>"; it
// never returns, so it can end any failed check.
void Fail(const char* format_name, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string detail = StrFormatV(fmt, ap);
  va_end(ap);
  throw EDecodeError(StrFormat("%s: %s", format_name, detail.c_str()));
}

void CheckPixelLimit(const char* format, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0)
    Fail(format, "the picture has no pixels (%llu x %llu)", (unsigned long long)width, (unsigned long long)height);
  // Sides above 32 bits fail before the product is taken, so width * height is at most (2^32 -
  // 1)^2 and cannot overflow 64 bits.
  if (width > UINT32_MAX || height > UINT32_MAX || width * height > PixelLimit())
    Fail(format, "picture of %llu x %llu pixels exceeds the limit of %llu pixels", (unsigned long long)width,
         (unsigned long long)height, (unsigned long long)PixelLimit());
}

namespace {

// Counts the zero bits below the lowest set bit, the shift that moves a mask's field to bit 0:
// 0x03E0 gives 5, and an empty mask gives 0.
int MaskShift(uint32_t mask) {
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Length of the run of set bits starting at the lowest one: 0x03E0 gives 5. Bits above a gap are
// not counted, and an empty mask gives 0.
int MaskBits(uint32_t mask) {
  mask >>= MaskShift(mask);
  int n = 0;
  while (mask & 1) {
    mask >>= 1;
    ++n;
  }
  return n;
}
// Scales a field of `bits` bits to 0..255 with rounding. For 5 bits, 31 gives (7905 + 15) / 31 =
// 255 and 16 gives (4080 + 15) / 31 = 132. Fields of 8 or more bits keep their top 8 bits.
uint8_t Expand(uint32_t v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
  uint32_t max = (1u << bits) - 1;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

}  // namespace

tPicture DecodeDib(tBytes header, tBytes bits, const tDibOptions& opt, const char* format) {
  tByteReader r(header, format);
  uint32_t hsize = r.U32LE();
  int64_t width, height;
  uint16_t bpp;
  uint32_t compression = 0, colors_used = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  // The 12-byte header has 16-bit sides and no compression field, and its colour-table entries are
  // 3 bytes instead of 4.
  if (hsize == 12) {  // OS/2 core header
    width = r.U16LE();
    height = static_cast<int16_t>(r.U16LE());
    r.U16LE();
    bpp = r.U16LE();
  } else if (hsize >= 40 && hsize <= 1024) {
    width = r.S32LE();
    height = r.S32LE();
    r.U16LE();
    bpp = r.U16LE();
    compression = r.U32LE();
    r.Skip(12);
    colors_used = r.U32LE();
    r.U32LE();
    // Headers of 52 bytes or more hold the colour masks, and those of 56 bytes or more also hold
    // the alpha mask. With a 40-byte header the three masks follow it, and r reads them from
    // offset 40.
    if (compression == 3 || compression == 6) {
      if (hsize >= 52) {
        for (int i = 0; i < (hsize >= 56 ? 4 : 3); ++i) masks[i] = r.U32LE();
      } else {  // masks follow a 40-byte header
        for (int i = 0; i < 3; ++i) masks[i] = r.U32LE();
      }
    } else if (hsize >= 56) {
      r.Skip(12);
      masks[3] = r.U32LE();
    }
  } else {
    Fail(format, "unsupported bitmap header of %u bytes", hsize);
  }
  bool top_down = height < 0;
  if (height < 0) height = -height;
  // An icon's height counts the colour rows and the AND mask rows together, so only half of them
  // are pixels.
  if (opt.icon) height /= 2;
  if (width <= 0 || width > UINT32_MAX || height > UINT32_MAX) Fail(format, "invalid bitmap size");
  if (compression != 0 && compression != 3 && compression != 6)
    Fail(format, "unsupported bitmap compression %u", compression);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Fail(format, "unsupported bit depth %u", bpp);
  // Uncompressed 16-bit pixels use 5-5-5 masks and 32-bit pixels use 8-8-8. The fourth byte of a
  // 32-bit pixel becomes alpha only for icons or when use_alpha is set.
  if ((bpp == 16 || bpp == 32) && compression == 0) {
    if (bpp == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
      if (opt.use_alpha || opt.icon) masks[3] = 0xFF000000;
    }
  }
  CheckPixelLimit(format, width, height);
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);

  // Colour table.
  uint8_t palette[256][3] = {};
  if (bpp <= 8) {
    uint32_t entries = colors_used ? colors_used : (1u << bpp);
    if (entries > 256) entries = 256;
    size_t entry_size = hsize == 12 ? 3 : 4;
    // Reading stops where the header buffer ends, and table entries that are not read stay black.
    r.Seek(hsize + ((compression == 3 && hsize == 40) ? 12 : 0));
    for (uint32_t i = 0; i < entries && r.left() >= entry_size; ++i) {
      auto e = r.Take(entry_size);
      palette[i][0] = e[0], palette[i][1] = e[1], palette[i][2] = e[2];
    }
  }
  // Each row is padded to a multiple of 4 bytes: width 5 at 24 bits gives (120 + 31) / 32 * 4 =
  // 16. The size is divided by row_bytes so that row_bytes * h is never computed and cannot
  // overflow.
  const size_t row_bytes = ((uint64_t{w} * bpp + 31) / 32) * 4;
  if (bits.size() / row_bytes < h) Fail(format, "the pixel data is truncated");

  tPicture pic;
  pic.bitmap = tBitmap24(w, h);
  bool has_alpha = masks[3] != 0;
  std::vector<uint8_t> alpha;
  if (has_alpha) alpha.assign(size_t{w} * h, 0);
  bool any_alpha = false;
  int sh[4], nb[4];
  for (int i = 0; i < 4; ++i) sh[i] = MaskShift(masks[i]), nb[i] = MaskBits(masks[i]);

  for (uint32_t y = 0; y < h; ++y) {
    // Without a negative height the rows are stored bottom-up, so display row y reads stored row h
    // - 1 - y.
    const uint8_t* src = bits.data() + size_t{top_down ? y : h - 1 - y} * row_bytes;
    uint8_t* dst = pic.bitmap.Row(y);
    for (uint32_t x = 0; x < w; ++x, dst += 3) {
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          unsigned per = 8 / bpp;
          // The leftmost pixel sits in the high bits. At 4 bits, x = 3 reads byte 1 with a shift
          // of (1 - 1) * 4 = 0, which is the low nibble.
          unsigned idx = (src[x / per] >> ((per - 1 - x % per) * bpp)) & ((1u << bpp) - 1);
          std::memcpy(dst, palette[idx], 3);
          break;
        }
        case 24:
          std::memcpy(dst, src + size_t{x} * 3, 3);
          break;
        default: {
          uint32_t v = bpp == 16 ? uint32_t(src[x * 2] | src[x * 2 + 1] << 8)
                                 : uint32_t(src[x * 4]) | uint32_t(src[x * 4 + 1]) << 8 |
                                       uint32_t(src[x * 4 + 2]) << 16 | uint32_t(src[x * 4 + 3]) << 24;
          // The masks are red, green, blue, written into the BGR slots 2, 1 and 0.
          dst[2] = Expand((v & masks[0]) >> sh[0], nb[0]);
          dst[1] = Expand((v & masks[1]) >> sh[1], nb[1]);
          dst[0] = Expand((v & masks[2]) >> sh[2], nb[2]);
          if (has_alpha) {
            uint8_t a = Expand((v & masks[3]) >> sh[3], nb[3]);
            alpha[size_t{y} * w + x] = a;
            if (a) any_alpha = true;
          }
        }
      }
    }
  }
  // A 32-bit picture whose alpha bytes are all zero is opaque (common in
  // files that leave the fourth byte unused).
  if (has_alpha && any_alpha) pic.alpha = std::move(alpha);

  // An icon without alpha takes its transparency from the 1-bit AND mask that follows the colour
  // rows. When that mask is short, the icon stays opaque.
  if (opt.icon && pic.alpha.empty()) {
    // The AND mask follows the colour rows: 1 = transparent.
    const size_t mask_row = ((uint64_t{w} + 31) / 32) * 4;
    tBytes mask = bits.subspan(row_bytes * h);
    if (mask.size() / mask_row >= h) {
      pic.alpha.assign(size_t{w} * h, 255);
      for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* m = mask.data() + size_t{top_down ? y : h - 1 - y} * mask_row;
        for (uint32_t x = 0; x < w; ++x)
          if (m[x / 8] & (0x80 >> (x % 8))) pic.alpha[size_t{y} * w + x] = 0;
      }
    }
  }
  return pic;
}

}  // namespace paravis::codec
