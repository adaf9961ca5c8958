// WebP through libwebp: still pictures (lossy, lossless, with alpha) and the
// first frame of an animation on its canvas. The Exif chunk's orientation is
// reported, not applied.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "imaging/codecs/decoders.h"

namespace paravis {

tPicture DecodeWebP(tBytes data, const tDecodeOptions& opt) {
  WebPBitstreamFeatures f;
  // The header gives the picture size and tells whether there is alpha or animation. Anything else
  // stops here.
  if (WebPGetFeatures(data.data(), data.size(), &f) != VP8_STATUS_OK) codec::Fail("WebP", "cannot read the header");
  codec::CheckPixelLimit("WebP", static_cast<uint64_t>(f.width), static_cast<uint64_t>(f.height));
  const WebPData whole{data.data(), data.size()};
  // The demuxer supplies the canvas size and the EXIF chunk, and it is deleted on every way out.
  std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&whole), WebPDemuxDelete);
  if (!demux) codec::Fail("WebP", "the file structure is damaged");
  const uint32_t canvas_w = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const uint32_t canvas_h = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  // Animation frames are composed on the canvas, so its size is checked as well as the picture's.
  codec::CheckPixelLimit("WebP", canvas_w, canvas_h);
  if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);

  tPicture pic;
  if (f.has_animation) {
    WebPAnimDecoderOptions ao;
    if (!WebPAnimDecoderOptionsInit(&ao)) codec::Fail("WebP", "cannot set up the decoder");
    // RGBA makes each row of the frame canvas_w x 4 bytes, which is the stride given to
    // PictureFromRgb.
    ao.color_mode = MODE_RGBA;
    ao.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> anim(WebPAnimDecoderNew(&whole, &ao),
                                                                      WebPAnimDecoderDelete);
    uint8_t* frame = nullptr;
    int timestamp = 0;
    // The first GetNext gives the first frame already composed on the canvas. Its buffer belongs
    // to `anim` and is read before `anim` is deleted.
    if (!anim || !WebPAnimDecoderGetNext(anim.get(), &frame, &timestamp) || !frame)
      codec::Fail("WebP", "cannot decode the first frame");
    pic = codec::PictureFromRgb(frame, canvas_w, canvas_h, size_t{canvas_w} * 4, 4);
  } else {
    const int channels = f.has_alpha ? 4 : 3;
    const size_t stride = static_cast<size_t>(f.width) * channels;
    // The rows are packed with no padding: width x channels bytes each.
    std::vector<uint8_t> rgb(stride * static_cast<size_t>(f.height));
    // Both calls decode straight into `rgb` at the given stride and return null on failure.
    const uint8_t* ok =
        f.has_alpha ? WebPDecodeRGBAInto(data.data(), data.size(), rgb.data(), rgb.size(), static_cast<int>(stride))
                    : WebPDecodeRGBInto(data.data(), data.size(), rgb.data(), rgb.size(), static_cast<int>(stride));
    if (!ok) codec::Fail("WebP", "cannot decode the picture data");
    pic = codec::PictureFromRgb(rgb.data(), static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.height), stride,
                                channels);
  }
  WebPChunkIterator exif;
  // Chunk number 1 is the first EXIF chunk, and the iterator is released only when one was found.
  if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &exif)) {
    pic.orientation = codec::ExifOrientation(tBytes(exif.chunk.bytes, exif.chunk.size));
    WebPDemuxReleaseChunkIterator(&exif);
  }
  if (opt.progress) opt.progress(tProgressStage::Running, 100, kLoadingText);
  return pic;
}

}  // namespace paravis
