// AVIF through libavif: the first image, converted to 8-bit RGB. The file's
// rotation and mirroring are reported as orientation, not applied.
#include <avif/avif.h>

#include <algorithm>
#include <memory>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"

namespace paravis {
namespace {

/// The Exif orientation of a rotation by `quarters` x 90 degrees
/// anti-clockwise followed by the mirroring `mode` (-1 none, 0 top and
/// bottom exchanged, 1 left and right exchanged).
uint8_t OrientationOf(int quarters, int mode) {
  static const uint8_t kRotation[4] = {1, 8, 3, 6};
  // Mirroring after the rotation, by the rotation's orientation.
  static const uint8_t kTopBottom[9] = {0, 4, 3, 2, 1, 8, 7, 6, 5};
  static const uint8_t kLeftRight[9] = {0, 2, 1, 4, 3, 6, 5, 8, 7};
  uint8_t o = kRotation[quarters & 3];
  if (mode == 0) o = kTopBottom[o];
  if (mode == 1) o = kLeftRight[o];
  return o;
}

}  // namespace

tPicture DecodeAVIF(tBytes data, const tDecodeOptions& opt) {
  std::unique_ptr<avifDecoder, void (*)(avifDecoder*)> dec(avifDecoderCreate(), avifDecoderDestroy);
  if (!dec) codec::Fail("AVIF", "cannot set up the decoder");
  dec->maxThreads = 1;
  dec->imageSizeLimit = static_cast<uint32_t>(std::min<uint64_t>(PixelLimit(), AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
  avifResult r = avifDecoderSetIOMemory(dec.get(), data.data(), data.size());
  if (r == AVIF_RESULT_OK) r = avifDecoderParse(dec.get());
  if (r != AVIF_RESULT_OK) codec::Fail("AVIF", "cannot read the file: %s", avifResultToString(r));
  codec::CheckPixelLimit("AVIF", dec->image->width, dec->image->height);
  if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);
  r = avifDecoderNextImage(dec.get());
  if (r != AVIF_RESULT_OK) codec::Fail("AVIF", "cannot decode the picture: %s", avifResultToString(r));
  const avifImage* image = dec->image;
  codec::CheckPixelLimit("AVIF", image->width, image->height);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image);
  const bool alpha = image->alphaPlane != nullptr;
  rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.depth = 8;
  avifRGBImageAllocatePixels(&rgb);
  std::unique_ptr<avifRGBImage, void (*)(avifRGBImage*)> keep(&rgb, avifRGBImageFreePixels);
  if (!rgb.pixels) codec::Fail("AVIF", "out of memory");
  r = avifImageYUVToRGB(image, &rgb);
  if (r != AVIF_RESULT_OK) codec::Fail("AVIF", "cannot convert the colours: %s", avifResultToString(r));
  tPicture pic = codec::PictureFromRgb(rgb.pixels, rgb.width, rgb.height, rgb.rowBytes, alpha ? 4 : 3);
  pic.orientation = OrientationOf((image->transformFlags & AVIF_TRANSFORM_IROT) ? image->irot.angle : 0,
                                  (image->transformFlags & AVIF_TRANSFORM_IMIR) ? image->imir.mode : -1);
  return pic;
}

}  // namespace paravis
