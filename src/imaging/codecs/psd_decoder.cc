// Photoshop (PSD and PSB): the composite image that follows the layers,
// stored raw, PackBits (RLE) or ZIP coded. Bitmap, grey, duotone, indexed,
// RGB, CMYK, Lab and multichannel pictures at 1, 8, 16 or 32 bits per
// channel. The composite is shown opaque.
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "imaging/codecs/decoders.h"

namespace paravis {
namespace {

constexpr const char* kFmt = "PSD";

// Reads PackBits until either `out_len` bytes are written or the input ends, so a short or
// truncated run never writes past `out` and leaves the rest of the output as it was. A header of 0
// to 127 copies the next n + 1 bytes; -1 to -127 repeats the next byte 1 - n times (for example,
// 0xFD then 0xAA gives four 0xAA); -128 is skipped.
void UnpackBits(tBytes in, uint8_t* out, size_t out_len) {
  size_t i = 0, o = 0;
  while (o < out_len && i < in.size()) {
    int n = static_cast<int8_t>(in[i++]);
    if (n >= 0) {
      size_t k = std::min<size_t>({size_t(n) + 1, out_len - o, in.size() - i});
      std::memcpy(out + o, in.data() + i, k);
      i += k, o += k;
    } else if (n != -128) {
      if (i >= in.size()) break;
      size_t k = std::min<size_t>(size_t(1 - n), out_len - o);
      std::memset(out + o, in[i++], k);
      o += k;
    }
  }
}

// Reduces one sample at column `x` to 8 bits: 16-bit samples keep their high byte, and 32-bit
// samples are big-endian floats in 0..1.
uint8_t Sample8(const uint8_t* row, uint32_t x, unsigned depth) {
  switch (depth) {
    case 1:
      return (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;  // 1 = black
    case 8:
      return row[x];
    case 16:
      return row[x * 2];
    default: {
      uint32_t bits =
          uint32_t(row[x * 4]) << 24 | uint32_t(row[x * 4 + 1]) << 16 | uint32_t(row[x * 4 + 2]) << 8 | row[x * 4 + 3];
      float f;
      std::memcpy(&f, &bits, 4);
      // This test is false for NaN as well as for values at or below 0, so both give 0; 0.5 gives
      // lround(127.5) = 128.
      if (!(f > 0)) return 0;
      if (f >= 1) return 255;
      return static_cast<uint8_t>(std::lround(f * 255));
    }
  }
}

// Rounds and saturates the Lab results, which can fall outside 0..255 for colours beyond sRGB.
uint8_t Clamp(double v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : std::lround(v)); }

}  // namespace

tPicture DecodePSD(tBytes data, const tDecodeOptions& opt) {
  codec::tByteReader r(data, kFmt);
  if (r.U32BE() != 0x38425053) codec::Fail(kFmt, "not a Photoshop file");  // "8BPS"
  const uint16_t version = r.U16BE();
  if (version != 1 && version != 2) codec::Fail(kFmt, "unsupported version %u", version);
  // Six reserved header bytes.
  r.Skip(6);
  const uint16_t channels = r.U16BE();
  const uint32_t h = r.U32BE(), w = r.U32BE();
  const uint16_t depth = r.U16BE(), mode = r.U16BE();
  // A channel count outside 1..56 is refused before any plane is sized from it.
  if (channels < 1 || channels > 56) codec::Fail(kFmt, "invalid channel count %u", channels);
  if (depth != 1 && depth != 8 && depth != 16 && depth != 32) codec::Fail(kFmt, "unsupported depth %u", depth);
  codec::CheckPixelLimit(kFmt, w, h);

  // Colour mode data (the palette of indexed pictures).
  uint32_t cm_len = r.U32BE();
  tBytes cm = r.Take(cm_len);
  // The image resources are skipped unread; only the colour mode data is kept.
  r.Skip(r.U32BE());  // image resources
  uint64_t layers_len = version == 2 ? (uint64_t{r.U32BE()} << 32 | r.U32BE()) : r.U32BE();
  // The layer section is skipped whole; the composite's compression word follows it.
  if (layers_len > r.left()) codec::Fail(kFmt, "unexpected end of file");
  r.Skip(static_cast<size_t>(layers_len));
  const uint16_t compression = r.U16BE();

  // Only the first `wanted` channels are decoded; any further channels, such as alpha, are left
  // out, which is why the composite is opaque.
  unsigned wanted;  // colour channels the mode needs
  switch (mode) {
    case 0:  // bitmap
      if (depth != 1) codec::Fail(kFmt, "bitmap mode needs 1 bit per pixel");
      wanted = 1;
      break;
    case 1:
    case 2:
    case 7:
    case 8:
      wanted = 1;
      break;  // grey, indexed, multichannel, duotone
    case 3:
    case 9:
      wanted = 3;
      break;  // RGB, Lab
    case 4:
      wanted = 4;
      break;  // CMYK
    default:
      codec::Fail(kFmt, "unsupported colour mode %u", mode);
  }
  // The palette is 768 bytes: 256 red, then 256 green, then 256 blue values, indexed by the 8-bit
  // sample.
  if (mode == 2 && cm.size() < 768) codec::Fail(kFmt, "indexed picture without palette");
  if (channels < wanted) codec::Fail(kFmt, "%u channels are too few for colour mode %u", channels, mode);
  // Rows are padded to whole bytes: w = 10 gives 2 bytes at 1 bit and 20 bytes at 16 bits.
  const size_t row_bytes = (size_t{w} * depth + 7) / 8;
  const uint64_t plane = uint64_t{row_bytes} * h;

  // Planes of the wanted channels, in file order.
  std::vector<uint8_t> planes;
  // Zero-fills `planes`, so rows the data does not reach stay black. For example, a 1000 x 1000
  // 8-bit RGB composite needs 3,000,000 bytes, so a ZIP-coded file shorter than 2728 bytes is
  // refused before allocation.
  auto need_bytes = [&](uint64_t n) {
    // Neither PackBits (at most 64:1) nor ZIP (at most about 1032:1) can
    // expand a small file into more than this.
    const uint64_t ratio = compression == 0 ? 1 : compression == 1 ? 130 : 1100;
    if (n > data.size() * ratio) codec::Fail(kFmt, "the picture data is too short for %u x %u pixels", w, h);
    planes.assign(static_cast<size_t>(n), 0);
  };
  if (compression == 0) {
    if (plane * wanted > r.left()) codec::Fail(kFmt, "unexpected end of file");
    need_bytes(plane * wanted);
    // Raw planes follow each other directly, so the wanted planes are the first `plane * wanted`
    // bytes.
    std::memcpy(planes.data(), data.data() + r.pos(), planes.size());
  } else if (compression == 1) {
    // PSB (version 2) stores each row's byte count in 4 bytes, PSD in 2.
    const size_t count_size = version == 2 ? 4 : 2;
    const uint64_t rows = uint64_t{channels} * h;
    if (rows * count_size > r.left()) codec::Fail(kFmt, "unexpected end of file");
    // Row byte counts of the wanted channels only, then their data.
    std::vector<uint32_t> counts(size_t{wanted} * h);
    for (auto& c : counts) c = count_size == 4 ? r.U32BE() : r.U16BE();
    // Skips the counts of the unused channels, which come after the wanted ones, to reach the
    // first row's data.
    r.Skip(static_cast<size_t>((rows - counts.size()) * count_size));
    need_bytes(plane * wanted);
    for (size_t i = 0; i < counts.size(); ++i) {
      // A count running past the end takes what is left; later rows then get empty input and stay
      // zero.
      tBytes packed = r.left() >= counts[i] ? r.Take(counts[i]) : r.Take(r.left());
      UnpackBits(packed, planes.data() + i * row_bytes, row_bytes);
    }
  } else if (compression == 2 || compression == 3) {
    need_bytes(plane * wanted);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) codec::Fail(kFmt, "cannot start ZIP decoding");
    z.next_in = const_cast<Bytef*>(data.data() + r.pos());
    // zlib's counters are 32-bit, so input and output are capped, and the loop refills the output
    // in pieces.
    z.avail_in = static_cast<uInt>(std::min<size_t>(r.left(), UINT32_MAX));
    size_t done = 0;
    while (done < planes.size()) {
      z.next_out = planes.data() + done;
      z.avail_out = static_cast<uInt>(std::min<size_t>(planes.size() - done, UINT32_MAX));
      int rc = inflate(&z, Z_NO_FLUSH);
      // Progress is measured from `next_out`, so a step that ends early still counts what it
      // wrote.
      done = static_cast<size_t>(z.next_out - planes.data());
      if (rc == Z_STREAM_END) break;
      if (rc != Z_OK) break;  // a damaged stream keeps what was decoded
    }
    inflateEnd(&z);
    if (compression == 3) {
      if (depth == 32) codec::Fail(kFmt, "ZIP with prediction at 32 bits is not supported");
      // Undoes the prediction row by row across all wanted planes: each value is stored as the
      // difference from the one before it, so 8-bit bytes 10, 5, 3 become 10, 15, 18, and 16-bit
      // samples add as big-endian words with wraparound.
      for (size_t row = 0; row < size_t{wanted} * h; ++row) {
        uint8_t* p = planes.data() + row * row_bytes;
        if (depth == 16) {
          for (size_t x = 1; x < w; ++x) {
            uint16_t prev = uint16_t(p[(x - 1) * 2] << 8 | p[(x - 1) * 2 + 1]);
            uint16_t cur = uint16_t(p[x * 2] << 8 | p[x * 2 + 1]);
            cur = uint16_t(cur + prev);
            p[x * 2] = uint8_t(cur >> 8), p[x * 2 + 1] = uint8_t(cur);
          }
        } else {
          for (size_t x = 1; x < row_bytes; ++x) p[x] = uint8_t(p[x] + p[x - 1]);
        }
      }
    }
  } else {
    codec::Fail(kFmt, "unsupported compression %u", compression);
  }

  tPicture pic;
  pic.bitmap = tBitmap24(w, h);
  codec::tProgressReporter progress(opt.progress, h);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* ch[4];
    // Plane c starts at c * h rows, so row y of channel c lies at (c * h + y) * row_bytes.
    for (unsigned c = 0; c < wanted; ++c) ch[c] = planes.data() + (uint64_t{c} * h + y) * row_bytes;
    uint8_t* dst = pic.bitmap.Row(y);
    for (uint32_t x = 0; x < w; ++x, dst += 3) {
      switch (mode) {
        case 2: {
          unsigned i = Sample8(ch[0], x, depth);
          // The bitmap is BGR: index 2 takes red, index 0 takes blue.
          dst[2] = cm[i], dst[1] = cm[256 + i], dst[0] = cm[512 + i];
          break;
        }
        case 3:
          dst[2] = Sample8(ch[0], x, depth), dst[1] = Sample8(ch[1], x, depth), dst[0] = Sample8(ch[2], x, depth);
          break;
        case 4: {  // stored inverted: 255 is no ink
          unsigned k = Sample8(ch[3], x, depth);
          // Multiplies each inverted ink value by the inverted black, with rounding: C = 255 with
          // K = 255 gives 255 (white); C = 200 with K = 128 gives (25600 + 127) / 255 = 100.
          dst[2] = uint8_t((Sample8(ch[0], x, depth) * k + 127) / 255);
          dst[1] = uint8_t((Sample8(ch[1], x, depth) * k + 127) / 255);
          dst[0] = uint8_t((Sample8(ch[2], x, depth) * k + 127) / 255);
          break;
        }
        case 9: {  // CIE Lab (D65) to sRGB
          // L is scaled from 0..255 to 0..100, and a and b are offset by 128; white (255, 128,
          // 128) gives X = 0.95047, Y = 1, Z = 1.08883 and linear RGB near 1, so 255 in each
          // channel.
          double L = Sample8(ch[0], x, depth) * 100.0 / 255, a = Sample8(ch[1], x, depth) - 128.0,
                 b = Sample8(ch[2], x, depth) - 128.0;
          double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
          auto finv = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
          double X = 0.95047 * finv(fx), Y = finv(fy), Z = 1.08883 * finv(fz);
          double rl = 3.2406 * X - 1.5372 * Y - 0.4986 * Z, gl = -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                 bl = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
          auto gamma = [](double v) {
            return 255 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
          };
          dst[2] = Clamp(gamma(rl)), dst[1] = Clamp(gamma(gl)), dst[0] = Clamp(gamma(bl));
          break;
        }
        default:
          // Grey, multichannel and duotone show their first channel as grey; bitmap mode arrives
          // here as 0 or 255 from Sample8.
          dst[0] = dst[1] = dst[2] = Sample8(ch[0], x, depth);
      }
    }
    progress.Step(y + 1);
  }
  return pic;
}

}  // namespace paravis
