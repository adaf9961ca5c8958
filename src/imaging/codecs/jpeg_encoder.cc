#include "imaging/codecs/jpeg_encoder.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include "imaging/codecs/jpeg_errors.h"
#include "support/einfmsg.h"

namespace paravis {

std::vector<uint8_t> EncodeJPEGFile(const tBitmap24& bitmap, int quality, bool grey) {
  jpeg_compress_struct cinfo;
  codec::tJpegErrorMgr err;
  cinfo.err = codec::UseJpegErrors(err);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> out;
  // Nothing with a destructor is created between setjmp and the last libjpeg call.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    throw EInfMsg::Fmt("JPEG: %s", err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = bitmap.width();
  cinfo.image_height = bitmap.height();
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  // The encoder turns the BGR rows into one luminance channel itself.
  if (grey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  jpeg_set_quality(&cinfo, std::clamp(quality, 5, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(bitmap.Row(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace paravis
