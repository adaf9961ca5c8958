#pragma once
// The yardstick of the decoding benchmarks: one bare libjpeg-turbo decode of
// a JPEG in memory at 1/`scale_denom` scale into `buffer` (grown once),
// libjpeg-turbo's defaults otherwise.
#include <jpeglib.h>
#include <stdio.h>  // jpeglib.h needs FILE

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

inline void BareDecode(const std::vector<uint8_t>& file, int scale_denom, std::vector<uint8_t>& buffer) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGR;
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(scale_denom);
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t{cinfo.output_width} * 3;
  if (buffer.size() < stride * cinfo.output_height) buffer.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[16];
    const unsigned n = std::min(16u, cinfo.output_height - cinfo.output_scanline);
    for (unsigned i = 0; i < n; ++i) rows[i] = buffer.data() + (cinfo.output_scanline + i) * stride;
    jpeg_read_scanlines(&cinfo, rows, n);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}
