// HEIF/HEIC through libheif: the primary image. For thumbs the library is told
// not to apply the file's rotation, mirroring and crop, so that the pixels
// come as stored (as a camera's JPEG stores them); a preview asks for them
// applied (tDecodeOptions::transformed).
#include <libheif/heif.h>

#include <algorithm>
#include <memory>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"

namespace paravis {
namespace {

template <typename T, void (*Free)(T*)>
struct tHeifDeleter {
  void operator()(T* p) const { Free(p); }
};
using tContext = std::unique_ptr<heif_context, tHeifDeleter<heif_context, heif_context_free>>;
using tHandle = std::unique_ptr<heif_image_handle, tHeifDeleter<const heif_image_handle, heif_image_handle_release>>;
using tImage = std::unique_ptr<heif_image, tHeifDeleter<const heif_image, heif_image_release>>;
using tOptions =
    std::unique_ptr<heif_decoding_options, tHeifDeleter<heif_decoding_options, heif_decoding_options_free>>;

void Check(const heif_error& e, const char* what) {
  if (e.code != heif_error_Ok) codec::Fail("HEIF", "%s: %s", what, e.message ? e.message : "error");
}

}  // namespace

tPicture DecodeHEIF(tBytes data, const tDecodeOptions& opt) {
  tContext ctx(heif_context_alloc());
  if (!ctx) codec::Fail("HEIF", "cannot set up the decoder");
  // The library refuses larger sides itself (tiles of a grid included); the
  // declared size is checked against the pixel limit below.
  heif_context_set_maximum_image_size_limit(ctx.get(), static_cast<int>(std::min<uint64_t>(PixelLimit(), 1u << 20)));
  Check(heif_context_read_from_memory_without_copy(ctx.get(), data.data(), data.size(), nullptr),
        "cannot read the file");
  heif_image_handle* raw_handle = nullptr;
  Check(heif_context_get_primary_image_handle(ctx.get(), &raw_handle), "no primary image");
  tHandle handle(raw_handle);
  const int ispe_w = heif_image_handle_get_ispe_width(handle.get());
  const int ispe_h = heif_image_handle_get_ispe_height(handle.get());
  const int w = heif_image_handle_get_width(handle.get()), h = heif_image_handle_get_height(handle.get());
  if (ispe_w <= 0 || ispe_h <= 0 || w <= 0 || h <= 0) codec::Fail("HEIF", "the picture has no size");
  codec::CheckPixelLimit("HEIF", static_cast<uint64_t>(std::max(ispe_w, w)),
                         static_cast<uint64_t>(std::max(ispe_h, h)));
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
  tOptions options(heif_decoding_options_alloc());
  options->ignore_transformations = opt.transformed ? 0 : 1;
  if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);
  heif_image* raw_image = nullptr;
  Check(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()),
        "cannot decode the picture");
  tImage image(raw_image);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int iw = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int ih = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!plane || iw <= 0 || ih <= 0 || stride < iw * (alpha ? 4 : 3)) codec::Fail("HEIF", "the decoder gave no pixels");
  return codec::PictureFromRgb(plane, static_cast<uint32_t>(iw), static_cast<uint32_t>(ih), static_cast<size_t>(stride),
                               alpha ? 4 : 3);
}

}  // namespace paravis
