#pragma once
// The yardsticks of the decoding benchmarks: each picture decoded bare by the
// library its decoder uses, with the decoder's library calls and nothing of
// ours around them (no picture object, no turn, no colour order change).
//
// BareDecode: libjpeg-turbo, a JPEG in memory at 1/`scale_denom` scale into
// `buffer` (grown once), libjpeg-turbo's defaults otherwise; returns the
// longer side of the decoded picture.
// BareDecodeHEIF (libheif) and BareDecodeRAW (LibRaw) are header-only too;
// a benchmark that calls them links libheif / libraw_r.
#include <jpeglib.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <stdio.h>  // jpeglib.h needs FILE

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

// `rows_done(cinfo)` is called after each read (`output_scanline` rows are
// decoded).
template <class RowsDone>
uint32_t BareDecode(const uint8_t* data, size_t size, int scale_denom, std::vector<uint8_t>& buffer,
                    RowsDone rows_done) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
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
    rows_done(static_cast<const jpeg_decompress_struct&>(cinfo));
  }
  const uint32_t longer_side = std::max(cinfo.output_width, cinfo.output_height);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return longer_side;
}

inline uint32_t BareDecode(const uint8_t* data, size_t size, int scale_denom, std::vector<uint8_t>& buffer) {
  return BareDecode(data, size, scale_denom, buffer, [](const jpeg_decompress_struct&) {});
}

inline void BareDecode(const std::vector<uint8_t>& file, int scale_denom, std::vector<uint8_t>& buffer) {
  BareDecode(file.data(), file.size(), scale_denom, buffer);
}

// The primary image decoded to interleaved 8-bit RGB without the file's
// rotation, mirroring and crop, as the HEIF decoder does for thumbs. Returns
// the width; the pixels are copied into `buffer` (the decoder copies them into
// its picture too).
inline uint32_t BareDecodeHEIF(const std::vector<uint8_t>& file, std::vector<uint8_t>& buffer) {
  std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
  auto check = [](heif_error e) {
    if (e.code != heif_error_Ok) throw std::runtime_error(e.message ? e.message : "libheif error");
  };
  check(heif_context_read_from_memory_without_copy(ctx.get(), file.data(), file.size(), nullptr));
  heif_image_handle* handle = nullptr;
  check(heif_context_get_primary_image_handle(ctx.get(), &handle));
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> keep_handle(handle, heif_image_handle_release);
  std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(heif_decoding_options_alloc(),
                                                                                   heif_decoding_options_free);
  options->ignore_transformations = 1;
  heif_image* image = nullptr;
  check(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get()));
  std::unique_ptr<heif_image, void (*)(const heif_image*)> keep_image(image, heif_image_release);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image, heif_channel_interleaved);
  const int h = heif_image_get_height(image, heif_channel_interleaved);
  if (!plane || w <= 0 || h <= 0) throw std::runtime_error("libheif gave no pixels");
  const size_t row = size_t(w) * 3;
  if (buffer.size() < row * size_t(h)) buffer.resize(row * size_t(h));
  for (int y = 0; y < h; ++y) std::memcpy(buffer.data() + size_t(y) * row, plane + size_t(y) * size_t(stride), row);
  return uint32_t(w);
}

// What the raw decoder does with LibRaw: the embedded preview when its longer
// side reaches `preview_min_side` (a JPEG preview decoded at full size with
// BareDecode, a bitmap preview copied), otherwise the raw data unpacked and
// developed at half size (camera white balance, 8-bit, no flip). Returns true
// when the preview was taken.
inline bool BareDecodeRAW(const std::vector<uint8_t>& file, uint32_t preview_min_side, std::vector<uint8_t>& buffer) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  auto check = [](int rc) {
    if (rc != LIBRAW_SUCCESS) throw std::runtime_error(libraw_strerror(rc));
  };
  check(raw->open_buffer(const_cast<uint8_t*>(file.data()), file.size()));
  if (raw->unpack_thumb() == LIBRAW_SUCCESS && raw->imgdata.thumbnail.thumb) {
    const auto& t = raw->imgdata.thumbnail;
    if (t.tformat == LIBRAW_THUMBNAIL_JPEG &&
        BareDecode(reinterpret_cast<const uint8_t*>(t.thumb), t.tlength, 1, buffer) >= preview_min_side)
      return true;
    if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && t.tcolors == 3 && uint64_t{t.twidth} * t.theight * 3 <= t.tlength &&
        std::max<uint32_t>(t.twidth, t.theight) >= preview_min_side) {
      if (buffer.size() < t.tlength) buffer.resize(t.tlength);
      std::memcpy(buffer.data(), t.thumb, t.tlength);
      return true;
    }
  }
  auto& params = raw->imgdata.params;
  params.half_size = 1;
  params.user_flip = 0;
  params.use_camera_wb = 1;
  params.output_bps = 8;
  check(raw->unpack());
  check(raw->dcraw_process());
  int rc = LIBRAW_SUCCESS;
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> image(raw->dcraw_make_mem_image(&rc),
                                                                                       LibRaw::dcraw_clear_mem);
  check(rc);
  if (!image) throw std::runtime_error("LibRaw gave no picture");
  if (buffer.size() < image->data_size) buffer.resize(image->data_size);
  std::memcpy(buffer.data(), image->data, image->data_size);
  return false;
}
