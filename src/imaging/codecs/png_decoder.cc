// PNG through libpng: every colour type and depth is expanded to 8-bit
// BGR(A); the alpha channel is kept when the picture has one.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"

namespace paravis {
namespace {

struct tPngSource {
  tBytes data;
  size_t pos = 0;
  char message[256] = "";
};

void OnRead(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<tPngSource*>(png_get_io_ptr(png));
  if (n > src->data.size() - src->pos) png_error(png, "unexpected end of file");
  std::memcpy(out, src->data.data() + src->pos, n);
  src->pos += n;
}
void OnError(png_structp png, png_const_charp msg) {
  auto* src = static_cast<tPngSource*>(png_get_error_ptr(png));
  std::snprintf(src->message, sizeof src->message, "%s", msg);
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

tPicture DecodePNG(tBytes data, const tDecodeOptions& opt) {
  tPngSource src{data};
  struct tPng {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~tPng() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  } p;
  p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, OnError, OnWarning);
  if (!p.png) codec::Fail("PNG", "out of memory");
  p.info = png_create_info_struct(p.png);
  if (!p.info) codec::Fail("PNG", "out of memory");
  png_structp png = p.png;
  png_infop info = p.info;
  tPicture pic;
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) codec::Fail("PNG", "%s", src.message);
  png_set_read_fn(png, &src, OnRead);
  // libpng refuses larger headers itself; ancillary chunks are bounded too.
  const uint64_t side = std::min<uint64_t>(PixelLimit(), 0x7FFFFFFF);
  png_set_user_limits(png, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side));
  png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
  png_set_chunk_cache_max(png, 1000);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // Not inside a libpng call here, so exceptions may pass.
  codec::CheckPixelLimit("PNG", w, h);
  // Deflate expands at most about 1032:1: a tiny file declaring a large
  // picture is refused before the picture is allocated.
  const uint64_t min_raw = (uint64_t{w} * png_get_channels(png, info) * png_get_bit_depth(png, info) + 15) / 8 * h;
  if (min_raw / 1100 > data.size())
    codec::Fail("PNG", "the file is too short for %u x %u pixels", unsigned(w), unsigned(h));
  pic.bitmap = tBitmap24(w, h);
  rgba.resize(size_t{w} * 4);
  int color_type = png_get_color_type(png, info);
  bool has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!has_alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{w} * 4) png_error(png, "unexpected row layout");
  if (passes > 1) {
    // Interlaced pictures need the whole picture at once.
    rgba.resize(size_t{w} * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + size_t{y} * w * 4;
    png_read_image(png, rows.data());
  }
  if (has_alpha) pic.alpha.resize(size_t{w} * h);
  codec::tProgressReporter progress(opt.progress, h);
  for (png_uint_32 y = 0; y < h; ++y) {
    uint8_t* row = passes > 1 ? rows[y] : rgba.data();
    if (passes <= 1) png_read_row(png, row, nullptr);
    uint8_t* dst = pic.bitmap.Row(y);
    for (png_uint_32 x = 0; x < w; ++x) {
      dst[x * 3] = row[x * 4];
      dst[x * 3 + 1] = row[x * 4 + 1];
      dst[x * 3 + 2] = row[x * 4 + 2];
    }
    if (has_alpha)
      for (png_uint_32 x = 0; x < w; ++x) pic.alpha[size_t{y} * w + x] = row[x * 4 + 3];
    progress.Step(y + 1);
  }

  return pic;
}

}  // namespace paravis
