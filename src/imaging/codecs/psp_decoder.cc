// Paint Shop Pro pictures (file version 4 and later): the general image
// attributes, the palette and the raster layers of the layer bank, composed
// bottom to top with their opacity and transparency masks. Channels may be
// stored raw, run-length or LZ77 (zlib) coded.
//
// Block layout: "~BK\0", block id (16 bit), total length (32 bit), content.
// All integers are little-endian.
#include <zlib.h>

#include <cstring>

#include "imaging/codecs/decoders.h"

namespace paravis {
namespace {

constexpr const char* kFmt = "PSP";
// Only the first 27 bytes of the 32-byte signature field are compared; the terminating NUL of the
// literal is excluded.
constexpr char kSignature[] = "Paint Shop Pro Image File\n\x1a";

enum : uint16_t {
  kImageBlock = 0,
  kColorBlock = 2,
  kLayerStartBlock = 3,
  kLayerBlock = 4,
  kChannelBlock = 5,
};

struct tBlock {
  uint16_t id;
  tBytes content;
};

// Reads a 10-byte header (the 4-byte magic, 16-bit id and 32-bit length) and returns false when
// fewer than 10 bytes remain, which ends the caller's loop without error. It is used at three
// levels: the file, the layer bank's content and each layer's content.
bool NextBlock(codec::tByteReader& r, tBlock& b) {
  if (r.left() < 10) return false;
  tBytes magic = r.Take(4);
  if (std::memcmp(magic.data(), "~BK\0", 4) != 0) codec::Fail(kFmt, "invalid block header");
  b.id = r.U16LE();
  uint32_t len = r.U32LE();
  if (len > r.left()) len = static_cast<uint32_t>(r.left());  // truncated file: take what is there
  b.content = r.Take(len);
  return true;
}

// Unpacks a channel into `out` (exactly out.size() bytes, zero where the data ends early).
void UnpackChannel(uint16_t compression, tBytes in, std::vector<uint8_t>& out) {
  switch (compression) {
    case 0:
      std::memcpy(out.data(), in.data(), std::min(in.size(), out.size()));
      return;
    // A count of 0 to 128 copies that many literal bytes, so 0 copies nothing; 0x83 then 0x10
    // gives three 0x10 bytes.
    case 1: {  // run-length: count > 128 repeats the next byte count - 128 times
      size_t i = 0, o = 0;
      while (i < in.size() && o < out.size()) {
        unsigned n = in[i++];
        if (n > 128) {
          if (i >= in.size()) break;
          size_t k = std::min<size_t>(n - 128, out.size() - o);
          std::memset(out.data() + o, in[i++], k);
          o += k;
        } else {
          size_t k = std::min<size_t>({n, out.size() - o, in.size() - i});
          std::memcpy(out.data() + o, in.data() + i, k);
          i += k, o += k;
        }
      }
      return;
    }
    case 2: {
      uLongf out_len = static_cast<uLongf>(out.size());
      int rc = uncompress(out.data(), &out_len, in.data(), static_cast<uLong>(in.size()));
      // Output that fills before the stream ends, or a damaged stream, is not treated as a
      // failure, so the layer is still drawn.
      if (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_DATA_ERROR) codec::Fail(kFmt, "damaged LZ77 data");
      return;
    }
    default:
      codec::Fail(kFmt, "unsupported compression %u", compression);
  }
}

struct tRect {
  int32_t l, t, r, b;
};
// Reads the four fields as signed 32-bit little-endian values in the order l, t, r, b; the width
// is r - l and the height is b - t.
tRect ReadRect(codec::tByteReader& r) {
  tRect x;
  x.l = r.S32LE(), x.t = r.S32LE(), x.r = r.S32LE(), x.b = r.S32LE();
  return x;
}

}  // namespace

tPicture DecodePSP(tBytes data, const tDecodeOptions& opt) {
  codec::tByteReader r(data, kFmt);
  tBytes sig = r.Take(32);
  if (std::memcmp(sig.data(), kSignature, sizeof kSignature - 1) != 0) codec::Fail(kFmt, "not a Paint Shop Pro file");
  const uint16_t major = r.U16LE();
  // The minor version is read and ignored.
  r.U16LE();
  if (major < 4) codec::Fail(kFmt, "file version %u is not supported", major);

  int32_t width = 0, height = 0;
  uint16_t compression = 0, bit_depth = 0;
  bool grey = false, have_image = false;
  uint8_t palette[256][3] = {};
  tPicture pic;
  // Starts at 0 for every pixel and rises as layers are drawn; pixels no layer reaches stay at 0.
  std::vector<uint16_t> coverage;  // accumulated alpha (0..255) per pixel
  tBlock b;
  while (NextBlock(r, b)) {
    codec::tByteReader c(b.content, kFmt);
    if (b.id == kImageBlock) {
      c.U32LE();  // chunk size
      width = c.S32LE(), height = c.S32LE();
      // Skips the 9 bytes that hold the resolution and its unit.
      c.Skip(9);  // resolution, metric
      compression = c.U16LE();
      bit_depth = c.U16LE();
      c.U16LE();  // planes
      c.U32LE();  // colours
      grey = c.U8() != 0;
      if (width <= 0 || height <= 0) codec::Fail(kFmt, "invalid picture size");
      if (bit_depth != 8 && bit_depth != 24) codec::Fail(kFmt, "unsupported bit depth %u", bit_depth);
      codec::CheckPixelLimit(kFmt, uint32_t(width), uint32_t(height));
      pic.bitmap = tBitmap24(uint32_t(width), uint32_t(height));
      coverage.assign(size_t(width) * size_t(height), 0);
      have_image = true;
      // Grey pictures get an identity ramp, so an 8-bit channel value maps to that grey; a colour
      // block seen later overwrites it.
      if (grey)
        for (int i = 0; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = uint8_t(i);
    } else if (b.id == kColorBlock) {
      const uint32_t chunk = c.U32LE();
      const uint32_t n = c.U32LE();
      // Entries start after the chunk header, taken as at least 8 bytes and at most the block's
      // size.
      c.Seek(std::min<size_t>(std::max<uint32_t>(chunk, 8), c.size()));
      for (uint32_t i = 0; i < n && i < 256 && c.left() >= 4; ++i) {
        tBytes e = c.Take(4);  // blue, green, red, reserved
        palette[i][0] = e[0], palette[i][1] = e[1], palette[i][2] = e[2];
      }
    } else if (b.id == kLayerStartBlock) {
      // Layers need the canvas and `coverage` that the image block sets up.
      if (!have_image) codec::Fail(kFmt, "layers before the image attributes");
      tBlock lb;
      while (NextBlock(c, lb)) {
        if (lb.id != kLayerBlock) continue;
        codec::tByteReader l(lb.content, kFmt);
        // Layer information chunk.
        const size_t info_start = l.pos();
        const uint32_t info_size = l.U32LE();
        l.Skip(l.U16LE());  // name
        const uint8_t type = l.U8();
        const tRect image = ReadRect(l), saved = ReadRect(l);
        const uint8_t opacity = l.U8();
        l.U8();  // blend mode: drawn as normal
        const uint8_t flags = l.U8();
        // `info_size` is measured from the chunk's start, size field included, so seeking past it
        // skips fields that are not read.
        l.Seek(info_start + info_size);
        // Bitmap information chunk.
        const size_t bm_start = l.pos();
        const uint32_t bm_size = l.U32LE();
        l.U16LE();
        l.U16LE();
        l.Seek(bm_start + bm_size);
        const bool visible = flags & 1;
        // Bit 0 of the flags marks a layer as visible; layer types above 2 and hidden layers are
        // skipped.
        if (type > 2 || !visible) continue;  // only raster layers are drawn
        const int64_t lw = int64_t{saved.r} - saved.l, lh = int64_t{saved.b} - saved.t;
        if (lw <= 0 || lh <= 0) continue;
        codec::CheckPixelLimit(kFmt, uint64_t(lw), uint64_t(lh));
        // The saved rectangle gives the stored pixels; its position is added to the image
        // rectangle's corner to place the layer on the canvas, which may lie partly outside.
        const int64_t ox = int64_t{image.l} + saved.l, oy = int64_t{image.t} + saved.t;
        const size_t n = size_t(lw) * size_t(lh);
        std::vector<uint8_t> rgb[3], mask;
        tBlock cb;
        while (NextBlock(l, cb)) {
          if (cb.id != kChannelBlock) continue;
          codec::tByteReader ch(cb.content, kFmt);
          const size_t ch_start = ch.pos();
          const uint32_t ch_size = ch.U32LE();
          const uint32_t packed = ch.U32LE();
          ch.U32LE();  // unpacked length
          const uint16_t bitmap_type = ch.U16LE(), channel_type = ch.U16LE();
          ch.Seek(ch_start + ch_size);
          // The packed data follows the channel's header chunk, and its length is capped to what
          // the block holds.
          tBytes in = ch.Take(std::min<size_t>(packed, ch.left()));
          std::vector<uint8_t>* target = nullptr;
          // At 24 bits, channel types 1 to 3 fill red, green and blue; at 8 bits, type 0 holds
          // palette indices; bitmap type 1 is the transparency mask. A later channel for the same
          // slot replaces an earlier one.
          if (bitmap_type == 0 && channel_type >= 1 && channel_type <= 3 && bit_depth == 24)
            target = &rgb[channel_type - 1];
          else if (bitmap_type == 0 && channel_type == 0 && bit_depth == 8)
            target = &rgb[0];
          else if (bitmap_type == 1)
            target = &mask;
          if (!target) continue;
          // No coding expands a few bytes into a huge layer.
          const uint64_t ratio = compression == 0 ? 1 : compression == 1 ? 128 : 1100;
          // A 1000 x 1000 layer coded run-length needs at least 7813 bytes of channel data
          // (1,000,000 / 128, rounded up).
          if (n > uint64_t{in.size()} * ratio) codec::Fail(kFmt, "the channel data is too short for its layer");
          target->assign(n, 0);
          UnpackChannel(compression, in, *target);
        }
        // Layers lacking a colour channel are skipped rather than drawn black.
        if (rgb[0].empty() || (bit_depth == 24 && (rgb[1].empty() || rgb[2].empty()))) continue;
        // Draw the layer over what lies below it.
        for (int64_t y = 0; y < lh; ++y) {
          const int64_t cy = oy + y;
          if (cy < 0 || cy >= height) continue;
          for (int64_t x = 0; x < lw; ++x) {
            const int64_t cx = ox + x;
            if (cx < 0 || cx >= width) continue;
            const size_t i = size_t(y) * size_t(lw) + size_t(x);
            uint8_t src[3];
            if (bit_depth == 24)
              src[0] = rgb[2][i], src[1] = rgb[1][i], src[2] = rgb[0][i];
            else
              std::memcpy(src, palette[rgb[0][i]], 3);
            // The mask and the layer opacity multiply: a mask of 255 with opacity 128 gives 128.
            unsigned a = (mask.empty() ? 255u : mask[i]) * opacity / 255;
            uint8_t* dst = pic.bitmap.Pixel(uint32_t(cx), uint32_t(cy));
            uint16_t& cov = coverage[size_t(cy) * size_t(width) + size_t(cx)];
            // Colour weighted by this layer's alpha over the coverage below.
            unsigned out_a = a + cov * (255 - a) / 255;
            // Nothing is drawn and the coverage stays 0 when both this layer and everything below
            // it are fully transparent at this pixel.
            if (out_a == 0) continue;
            for (int k = 0; k < 3; ++k)
              dst[k] = uint8_t((src[k] * a * 255 + dst[k] * cov * (255 - a) + out_a * 255 / 2) / (out_a * 255));
            cov = uint16_t(out_a);
          }
        }
      }
    }
    // The percentage follows the outer reader's position: 500 of 2000 bytes gives 25.
    if (opt.progress && have_image)
      opt.progress(tProgressStage::Running, int(r.pos() * 100 / std::max<size_t>(1, r.size())), kLoadingText);
  }
  if (!have_image) codec::Fail(kFmt, "the file has no image attributes");
  bool opaque = true;
  // The alpha plane is kept only if some pixel is not fully covered by the drawn layers.
  for (uint16_t cov : coverage) opaque = opaque && cov == 255;
  if (!opaque) {
    pic.alpha.resize(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i) pic.alpha[i] = uint8_t(coverage[i]);
  }
  return pic;
}

}  // namespace paravis
