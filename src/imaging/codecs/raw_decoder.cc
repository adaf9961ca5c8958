// Camera raw files through LibRaw. A camera's own preview is the picture
// when its longer side reaches kRawPreviewMinSide pixels (it is what the
// camera made of the shot, and far quicker than developing the raw data);
// otherwise the raw data is demosaiced at half size. Both come as the sensor
// stores them: the camera's orientation is reported, not applied.
#include <libraw/libraw.h>

#include <algorithm>
#include <memory>

#include "imaging/codecs/decoders.h"
#include "imaging/formats/head_reader.h"
#include "imaging/graphic_detect.h"

namespace paravis {
namespace {

/// LibRaw's flip code (bit 0 mirror left-right, bit 1 top-bottom, bit 2
/// exchange rows and columns) as Exif orientation.
uint8_t OrientationOfFlip(int flip) {
  static const uint8_t kExif[8] = {1, 2, 4, 3, 5, 8, 6, 7};
  return flip >= 0 && flip < 8 ? kExif[flip] : 1;
}

struct tMemImage {
  void operator()(libraw_processed_image_t* p) const { LibRaw::dcraw_clear_mem(p); }
};
using tProcessed = std::unique_ptr<libraw_processed_image_t, tMemImage>;

void Check(int rc, const char* what) {
  if (rc != LIBRAW_SUCCESS) codec::Fail("RAW", "%s: %s", what, libraw_strerror(rc));
}

bool IsTiffWithCameraMarks(tBytes data) {
  tMemoryView view(data);
  formats::tHeadReader r(view);
  return formats::IsTiffWithCameraMarks(r);
}

/// A file the raw library refuses (it cannot open it or unpack its data)
/// that is a TIFF taken for a raw file only by a camera maker's marks is read
/// as a TIFF. Otherwise (a DNG, a CR2, a TIFF that cannot be read either) the
/// raw library's refusal stands.
tPicture RefusedByLibRaw(int rc, const char* what, tBytes data, const tDecodeOptions& opt) {
  if (IsTiffWithCameraMarks(data)) {
    try {
      return DecodeTIFF(data, opt);
    } catch (const EInfMsg&) {
      // Not a readable TIFF either: the raw library's reason is the one to give.
    }
  }
  Check(rc, what);
  return {};
}

/// The embedded preview, or an empty picture when there is none of the size.
tPicture Preview(LibRaw& raw, const tDecodeOptions& opt) {
  if (raw.unpack_thumb() != LIBRAW_SUCCESS) return {};
  const auto& t = raw.imgdata.thumbnail;
  if (t.tlength == 0 || !t.thumb) return {};
  tPicture pic;
  if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
    tDecodeOptions full;
    full.progress = opt.progress;
    try {
      pic = DecodeJPEG(tBytes(reinterpret_cast<const uint8_t*>(t.thumb), t.tlength), full);
    } catch (const EInfMsg&) {
      return {};  // a damaged preview: develop the raw data instead
    }
  } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && t.tcolors == 3 &&
             uint64_t{t.twidth} * t.theight * 3 <= t.tlength) {
    codec::CheckPixelLimit("RAW", t.twidth, t.theight);
    pic =
        codec::PictureFromRgb(reinterpret_cast<const uint8_t*>(t.thumb), t.twidth, t.theight, size_t{t.twidth} * 3, 3);
  }
  if (std::max(pic.bitmap.width(), pic.bitmap.height()) < kRawPreviewMinSide) return {};
  return pic;
}

}  // namespace

tPicture DecodeRAW(tBytes data, const tDecodeOptions& opt) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  // LibRaw goes on over damaged or missing data; a picture with holes is
  // refused instead (and nothing is printed).
  bool damaged = false;
  raw->set_dataerror_handler([](void* flag, const char*, int) { *static_cast<bool*>(flag) = true; }, &damaged);
  auto& params = raw->imgdata.params;
  params.max_raw_memory_mb = static_cast<unsigned>(std::clamp<uint64_t>(PixelLimit() * 8 >> 20, 64, 4096));
  if (const int rc = raw->open_buffer(const_cast<uint8_t*>(data.data()), data.size()); rc != LIBRAW_SUCCESS)
    return RefusedByLibRaw(rc, "cannot read the file", data, opt);
  const auto& s = raw->imgdata.sizes;
  codec::CheckPixelLimit("RAW", std::max(s.raw_width, s.width), std::max(s.raw_height, s.height));
  const uint8_t orientation = OrientationOfFlip(s.flip);
  if (opt.progress) opt.progress(tProgressStage::Running, 0, kLoadingText);

  tPicture pic = Preview(*raw, opt);
  if (pic.bitmap.empty()) {
    params.half_size = 1;
    params.user_flip = 0;  // as the sensor stores it
    params.use_camera_wb = 1;
    params.output_bps = 8;
    if (const int rc = raw->unpack(); rc != LIBRAW_SUCCESS)
      return RefusedByLibRaw(rc, "cannot read the raw data", data, opt);
    if (damaged) codec::Fail("RAW", "the raw data is damaged or cut short");
    Check(raw->dcraw_process(), "cannot develop the raw data");
    int rc = LIBRAW_SUCCESS;
    tProcessed image(raw->dcraw_make_mem_image(&rc));
    Check(rc, "cannot develop the raw data");
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8)
      codec::Fail("RAW", "unexpected picture layout");
    pic = codec::PictureFromRgb(image->data, image->width, image->height, size_t{image->width} * 3, 3);
  }
  pic.orientation = orientation;
  return pic;
}

}  // namespace paravis
