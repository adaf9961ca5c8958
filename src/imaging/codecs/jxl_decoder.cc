// JPEG XL through libjxl: the first frame, as stored (the code stream's
// orientation is reported, not applied), 8-bit RGB with alpha when present.
#include <jxl/decode.h>

#include <memory>
#include <vector>

#include "imaging/codecs/decoders.h"

namespace paravis {

tPicture DecodeJXL(tBytes data, const tDecodeOptions& opt) {
  std::unique_ptr<JxlDecoder, void (*)(JxlDecoder*)> dec(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
  if (!dec) codec::Fail("JPEG XL", "cannot set up the decoder");
  if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(dec.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec.get(), data.data(), data.size()) != JXL_DEC_SUCCESS)
    codec::Fail("JPEG XL", "cannot set up the decoder");
  // The input is left open, so that a truncated file ends in a request for
  // more input rather than an error (which the library also prints).
  JxlBasicInfo info{};
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  std::vector<uint8_t> pixels;
  bool have_info = false;
  for (;;) {
    const JxlDecoderStatus st = JxlDecoderProcessInput(dec.get());
    if (st == JXL_DEC_BASIC_INFO) {
      if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) codec::Fail("JPEG XL", "cannot read the header");
      codec::CheckPixelLimit("JPEG XL", info.xsize, info.ysize);
      format.num_channels = info.alpha_bits ? 4 : 3;
      have_info = true;
      if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);
    } else if (st == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
      size_t size = 0;
      if (!have_info || JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS ||
          size != size_t{info.xsize} * info.ysize * format.num_channels)
        codec::Fail("JPEG XL", "unexpected picture layout");
      pixels.resize(size);
      if (JxlDecoderSetImageOutBuffer(dec.get(), &format, pixels.data(), pixels.size()) != JXL_DEC_SUCCESS)
        codec::Fail("JPEG XL", "cannot set up the picture buffer");
    } else if (st == JXL_DEC_FULL_IMAGE) {
      break;  // the first frame is enough
    } else if (st == JXL_DEC_NEED_MORE_INPUT) {
      codec::Fail("JPEG XL", "unexpected end of file");
    } else if (st == JXL_DEC_SUCCESS) {
      codec::Fail("JPEG XL", "the file holds no picture");
    } else if (st == JXL_DEC_ERROR) {
      codec::Fail("JPEG XL", "the picture data is damaged");
    }
    // Other events are not subscribed; go on.
  }
  tPicture pic = codec::PictureFromRgb(pixels.data(), info.xsize, info.ysize, size_t{info.xsize} * format.num_channels,
                                       static_cast<int>(format.num_channels));
  pic.orientation = info.orientation >= 1 && info.orientation <= 8 ? static_cast<uint8_t>(info.orientation) : 1;
  return pic;
}

}  // namespace paravis
