#pragma once
/// What the header of a JPEG file the scaler wrote says, for its tests.

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

#include <string>

namespace paravis::testing {

struct tJpegHeader {
  int components = 0;
  bool progressive = false;
  unsigned width = 0, height = 0;
};

inline tJpegHeader ReadJpegHeader(const std::string& bytes) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  const tJpegHeader h{cinfo.num_components, cinfo.progressive_mode != 0, cinfo.image_width, cinfo.image_height};
  jpeg_destroy_decompress(&cinfo);
  return h;
}

}  // namespace paravis::testing
