// TIFF through libtiff's RGBA interface: the first directory, any
// photometric interpretation libtiff can convert; alpha is kept.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"

namespace paravis {
namespace {

// The bytes libtiff reads through the callbacks below, the read position within them, and the
// first error libtiff reports (empty until an error comes).
struct tTiffSource {
  tBytes data;
  uint64_t pos = 0;
  char message[256] = "";
};

// Copies what is left up to `n` bytes and moves on. With 100 bytes, `pos` 90 and `n` 16, it copies
// 10. At or past the end, or for `n` <= 0, it returns 0, which libtiff takes as a short read.
tmsize_t OnRead(thandle_t h, void* buf, tmsize_t n) {
  auto* s = static_cast<tTiffSource*>(h);
  if (n <= 0 || s->pos >= s->data.size()) return 0;
  size_t k = std::min<uint64_t>(static_cast<uint64_t>(n), s->data.size() - s->pos);
  std::memcpy(buf, s->data.data() + s->pos, k);
  s->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return 0; }
// The position may be set past the end, where OnRead then returns 0. Only a sum beyond 64 bits is
// refused, with -1.
toff_t OnSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<tTiffSource*>(h);
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->data.size();
  if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
  s->pos = base + off;
  return s->pos;
}
int OnClose(thandle_t) { return 0; }
toff_t OnSize(thandle_t h) { return static_cast<tTiffSource*>(h)->data.size(); }

// Only the first message is kept, so the earliest cause is the one reported. The formatted text is
// cut at 199 characters.
int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* s = static_cast<tTiffSource*>(user);
  if (!s->message[0]) {
    char text[200];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::snprintf(s->message, sizeof s->message, "%s%s%s", module ? module : "", module ? ": " : "", text);
  }
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

tPicture DecodeTIFF(tBytes data, const tDecodeOptions& opt) {
  tTiffSource src{data};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  // Strips, tiles and tag arrays that a small file declares large are refused
  // by libtiff before it allocates them.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(std::min<uint64_t>(PixelLimit() * 8, INT64_MAX)));
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &src);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &src);
  // Mode "rm" opens the file for reading only, and its 'm' tells libtiff not to map the file.
  TIFF* tif =
      TIFFClientOpenExt("memory", "rm", &src, OnRead, OnWrite, OnSeek, OnClose, OnSize, nullptr, nullptr, options);
  TIFFOpenOptionsFree(options);
  // `src.message` holds whatever libtiff reported while reading the header.
  if (!tif) codec::Fail("TIFF", "%s", src.message[0] ? src.message : "cannot read the header");
  // Closes the file on every way out, including the exceptions that codec::Fail throws.
  struct tCloser {
    TIFF* t;
    ~tCloser() { TIFFClose(t); }
  } closer{tif};
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  // The size is checked before the raster of w x h 32-bit pixels is allocated.
  codec::CheckPixelLimit("TIFF", w, h);
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(tif, emsg)) codec::Fail("TIFF", "%s", emsg);
  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, tif, 0, emsg)) codec::Fail("TIFF", "%s", emsg);
  struct tImgEnd {
    TIFFRGBAImage* i;
    ~tImgEnd() { TIFFRGBAImageEnd(i); }
  } img_end{&img};
  // Rows come top first, so row y of `raster` is row y of the picture.
  img.req_orientation = ORIENTATION_TOPLEFT;
  std::vector<uint32_t> raster(size_t{w} * h);
  tPicture pic;
  pic.bitmap = tBitmap24(w, h);
  if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);
  // From here on an error is about the picture data.
  src.message[0] = 0;
  // Only a failure that libtiff gave no reason for ends the decoding.
  if (!TIFFRGBAImageGet(&img, raster.data(), w, h) && src.message[0] == 0)
    codec::Fail("TIFF", "cannot decode the picture");
  // A picture that fails half-way keeps what was decoded (libtiff leaves the
  // rest zero) and says what went wrong.
  pic.damage = src.message;
  const bool has_alpha = img.alpha != 0;
  if (has_alpha) pic.alpha.resize(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* dst = pic.bitmap.Row(y);
    const uint32_t* s = raster.data() + size_t{y} * w;
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p = s[x];
      uint32_t a = TIFFGetA(p);
      uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
      // Associated alpha means the colours were multiplied by alpha, so they are divided back with
      // rounding. For r 64 and a 128: (64 x 255 + 64) / 128 = 128. Pixels with a 0 or 255 are left
      // as they are.
      if (img.alpha == EXTRASAMPLE_ASSOCALPHA && a && a < 255) {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      }
      // The bitmap stores each pixel as blue, green, red.
      dst[x * 3] = uint8_t(b), dst[x * 3 + 1] = uint8_t(g), dst[x * 3 + 2] = uint8_t(r);
      if (has_alpha) pic.alpha[size_t{y} * w + x] = uint8_t(a);
    }
  }
  return pic;
}

}  // namespace paravis
