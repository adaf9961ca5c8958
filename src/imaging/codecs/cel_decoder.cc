// Autodesk Animator CEL/PIC pictures: a 32-byte header (magic 0x9119), a
// 256-entry palette of 6-bit VGA values and uncompressed 8-bit indices.
#include "imaging/codecs/decoders.h"

namespace paravis {

tPicture DecodeCEL(tBytes data, const tDecodeOptions& opt) {
  constexpr const char* kFmt = "Autodesk";
  codec::tByteReader r(data, kFmt);
  if (r.U16LE() != 0x9119) codec::Fail(kFmt, "not an Autodesk Animator picture");
  const uint16_t w = r.U16LE(), h = r.U16LE();
  r.Skip(4);  // position on the screen
  const uint8_t depth = r.U8(), compression = r.U8();
  r.U32LE();  // image size
  r.Skip(16);
  if (depth != 8) codec::Fail(kFmt, "unsupported depth %u", depth);
  if (compression != 0) codec::Fail(kFmt, "unsupported compression %u", compression);
  codec::CheckPixelLimit(kFmt, w, h);
  tBytes pal = r.Take(768);
  uint8_t bgr[256][3];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) {
      unsigned v = pal[i * 3 + c] & 63;
      bgr[i][2 - c] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
  if (r.left() < size_t{w} * h) codec::Fail(kFmt, "the pixel data is truncated");
  tPicture pic;
  pic.bitmap = tBitmap24(w, h);
  codec::tProgressReporter progress(opt.progress, h);
  for (uint32_t y = 0; y < h; ++y) {
    tBytes row = r.Take(w);
    uint8_t* dst = pic.bitmap.Row(y);
    for (uint32_t x = 0; x < w; ++x) {
      dst[x * 3] = bgr[row[x]][0], dst[x * 3 + 1] = bgr[row[x]][1], dst[x * 3 + 2] = bgr[row[x]][2];
    }
    progress.Step(y + 1);
  }
  return pic;
}

}  // namespace paravis
