// JPEG through libjpeg-turbo: DCT scaling 1/1 to 1/8, output straight into
// the BGR rows; CMYK and YCCK pictures are converted to RGB here.
// jpeglib.h needs size_t and FILE declared first.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "imaging/codecs/decoders.h"
#include "imaging/codecs/jpeg_errors.h"

namespace paravis {
namespace {

// More scans than any real progressive JPEG uses; hostile files with
// thousands of tiny scans would otherwise take minutes.
constexpr int kMaxScans = 1000;

using codec::tJpegErrorMgr;

// Warnings are not printed. Those that say picture data is missing (a file
// cut short, a broken entropy-coded segment) are kept: libjpeg makes up the
// rest of the picture, which then is damaged. Others (extraneous bytes
// before a marker, odd parameters) leave the picture whole.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<tJpegErrorMgr*>(cinfo->err);
  const int code = cinfo->err->msg_code;
  if (code != JWRN_JPEG_EOF && code != JWRN_HIT_MARKER && code != JWRN_MUST_RESYNC) return;
  if (!err->damage[0]) (*cinfo->err->format_message)(cinfo, err->damage);
}

struct tProgressMgr {
  jpeg_progress_mgr pub;
  j_decompress_ptr cinfo;
};
void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<tJpegErrorMgr*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
    longjmp(err->jump, 1);
  }
}

}  // namespace

tPicture DecodeJPEG(tBytes data, const tDecodeOptions& opt) {
  jpeg_decompress_struct cinfo;
  tJpegErrorMgr err;
  tProgressMgr progress;
  cinfo.err = codec::UseJpegErrors(err);
  err.pub.emit_message = OnMessage;
  // Everything that owns memory lives outside the setjmp scope.
  tPicture pic;
  std::vector<uint8_t> cmyk_row;
  struct tGuard {
    jpeg_decompress_struct* cinfo;
    bool created = false;
    ~tGuard() {
      if (created) jpeg_destroy_decompress(cinfo);
    }
  } guard{&cinfo};
  if (setjmp(err.jump)) codec::Fail("JPEG", "%s", err.message);
  jpeg_create_decompress(&cinfo);
  guard.created = true;
  progress.pub.progress_monitor = OnProgress;
  cinfo.progress = &progress.pub;
  // Coefficient buffers of progressive pictures stay within a few bytes per pixel.
  cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  codec::CheckPixelLimit("JPEG", cinfo.image_width, cinfo.image_height);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (cmyk) {
    cinfo.out_color_space = JCS_CMYK;
  } else if (cinfo.num_components == 1 || cinfo.num_components == 3) {
    cinfo.out_color_space = JCS_EXT_BGR;
  } else {
    return {};  // no colour layout this decoder knows: the caller may try another
  }
  const int scale = opt.scale < 0 ? 0 : opt.scale > 3 ? 3 : opt.scale;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1u << scale;
  jpeg_calc_output_dimensions(&cinfo);
  // Exceptions (pixel limit, progress callback) are raised only between
  // libjpeg calls; the guard frees the decompressor.
  // Every row is written below (libjpeg fills a damaged picture's missing
  // rows itself), so the bitmap is not cleared first.
  pic.bitmap = tBitmap24(cinfo.output_width, cinfo.output_height, tBitmap24::kUninitialised);
  if (cmyk) cmyk_row.resize(size_t{cinfo.output_width} * 4);
  jpeg_start_decompress(&cinfo);
  if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);
  const uint32_t h = cinfo.output_height;
  uint32_t reported = 0;
  while (cinfo.output_scanline < h) {
    uint32_t y = cinfo.output_scanline;
    if (cmyk) {
      JSAMPROW row = cmyk_row.data();
      jpeg_read_scanlines(&cinfo, &row, 1);
      // Adobe writes inverted CMYK; the YCCK transform gives the same form.
      const bool inverted = cinfo.saw_Adobe_marker;
      uint8_t* dst = pic.bitmap.Row(y);
      for (uint32_t x = 0; x < cinfo.output_width; ++x) {
        unsigned c = cmyk_row[x * 4], m = cmyk_row[x * 4 + 1], ye = cmyk_row[x * 4 + 2], k = cmyk_row[x * 4 + 3];
        if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        dst[x * 3 + 2] = static_cast<uint8_t>((c * k + 127) / 255);
        dst[x * 3 + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        dst[x * 3 + 0] = static_cast<uint8_t>((ye * k + 127) / 255);
      }
    } else {
      JSAMPROW rows[16];
      uint32_t n = std::min<uint32_t>(16, h - y);
      for (uint32_t i = 0; i < n; ++i) rows[i] = pic.bitmap.Row(y + i);
      jpeg_read_scanlines(&cinfo, rows, n);
    }
    if (opt.rows_done && cinfo.output_scanline > y) opt.rows_done(pic.bitmap, y, cinfo.output_scanline - y);
    if (opt.progress && (cinfo.output_scanline - reported) * 20 >= h) {
      reported = cinfo.output_scanline;
      opt.progress(tProgressStage::Running, static_cast<int>(uint64_t{reported} * 100 / h), kLoadingText);
    }
  }
  jpeg_finish_decompress(&cinfo);
  pic.damage = err.damage;
  return pic;
}

}  // namespace paravis
