// Camera raw files through LibRaw. A camera's own preview is the picture
// when its longer side reaches kRawPreviewMinSide pixels (it is what the
// camera made of the shot, and far quicker than developing the raw data);
// otherwise the raw data is demosaiced at half size. Both come as the sensor
// stores them: the camera's orientation is reported, not applied.
#include <libraw/libraw.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "imaging/codecs/decoders.h"
#include "imaging/formats/head_reader.h"
#include "imaging/graphic_detect.h"

namespace paravis {
namespace {

thread_local bool t_preview_in_place = false;

/// The raw library with a look at the preview it found. An uncompressed
/// preview of 8-bit samples is read where it lies in the file: the library
/// would first copy it out of the file (a sixth of a scan's time on DNG files
/// with such a preview, read through a mapping). It is taken in place only
/// where this version of the library's unpack_thumb() would read the very
/// same bytes from one place; a preview in several strips, or one the
/// library would refuse, goes through the library. A preview that the file
/// holds only in part is not taken: the library would fill the rest of it
/// with whatever its memory held.
class tRaw : public LibRaw {
 public:
  tRaw() : LibRaw(LIBRAW_OPTIONS_NONE) {}

  /// Where the library would read an uncompressed 8-bit preview in one piece.
  enum class tPlace { kLibrary, kInPlace, kCutShort };
  struct tPreviewBytes {
    tPlace place = tPlace::kLibrary;
    tBytes rgb;  // kInPlace: the pixels in `data`, rows of width x 3 bytes
  };

  tPreviewBytes BitmapPreview(tBytes data) const {
#if LIBRAW_COMPILE_CHECK_VERSION(0, 20)
    if ((libraw_versionNumber() & 0xffff00) != (LIBRAW_VERSION & 0xffff00)) return {};
    const libraw_thumbnail_t& t = imgdata.thumbnail;
    const unsigned misc = libraw_internal_data.unpacker_data.thumb_misc;
    const INT64 offset = libraw_internal_data.internal_data.toffset;
    if (t.thumb || offset <= 0 || thumb_load_raw || write_thumb != &tRaw::ppm_thumb) return {};
    if ((misc & 31) / 8 > 1) return {};  // not 8-bit samples: the library refuses it
    constexpr uint64_t kMaxBytes = uint64_t{LIBRAW_MAX_THUMBNAIL_MB} << 20;
    const uint64_t pixels = uint64_t{t.twidth} * t.theight;
    const int colors_found = static_cast<int>(misc >> 5 & 7);
    const uint64_t expected = pixels * static_cast<uint64_t>(colors_found);
    if (pixels < 64 || pixels > kMaxBytes || expected > INT_MAX || t.tlength > INT_MAX) return {};
    // Fewer bytes than the size asks for: the library gathers the strips.
    if (t.tlength != 0 && t.tlength < expected) return {};
    const uint64_t length = t.tlength != 0 ? t.tlength : expected;
    const int colors = t.tcolors != 0 ? t.tcolors : colors_found;
    if (length < 64 || length > kMaxBytes || colors != 3 || pixels * 3 > length) return {};
    // The library would read what the file still holds and leave the rest
    // of its copy as it found the memory.
    if (static_cast<uint64_t>(offset) > data.size() || length > data.size() - static_cast<uint64_t>(offset))
      return {tPlace::kCutShort, {}};
    return {tPlace::kInPlace, data.subspan(static_cast<size_t>(offset), static_cast<size_t>(pixels * 3))};
#else
    static_cast<void>(data);
    return {};
#endif
  }
};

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
tPicture Preview(tRaw& raw, tBytes data, const tDecodeOptions& opt) {
  const auto& t = raw.imgdata.thumbnail;
  const tRaw::tPreviewBytes found = raw.BitmapPreview(data);
  if (found.place == tRaw::tPlace::kCutShort) return {};  // develop the raw data instead
  t_preview_in_place = found.place == tRaw::tPlace::kInPlace;
  tBytes rgb = found.rgb;
  tPicture pic;
  if (!t_preview_in_place) {
    if (raw.unpack_thumb() != LIBRAW_SUCCESS || t.tlength == 0 || !t.thumb) return {};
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
      rgb = tBytes(reinterpret_cast<const uint8_t*>(t.thumb), t.tlength);
    }
  }
  if (!rgb.empty()) {
    codec::CheckPixelLimit("RAW", t.twidth, t.theight);
    pic = codec::PictureFromRgb(rgb.data(), t.twidth, t.theight, size_t{t.twidth} * 3, 3);
  }
  if (std::max(pic.bitmap.width(), pic.bitmap.height()) < kRawPreviewMinSide) return {};
  return pic;
}

}  // namespace

namespace codec {
bool RawPreviewReadInPlace() { return t_preview_in_place; }
}  // namespace codec

tPicture DecodeRAW(tBytes data, const tDecodeOptions& opt) {
  t_preview_in_place = false;
  auto raw = std::make_unique<tRaw>();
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

  tPicture pic = Preview(*raw, data, opt);
  if (pic.bitmap.empty()) {
    // A preview the library failed to read leaves it closed (a DNG's preview
    // in several strips, with this version): the raw data needs the file
    // opened again.
    if (!(raw->imgdata.progress_flags & LIBRAW_PROGRESS_IDENTIFY)) {
      damaged = false;
      if (const int rc = raw->open_buffer(const_cast<uint8_t*>(data.data()), data.size()); rc != LIBRAW_SUCCESS)
        return RefusedByLibRaw(rc, "cannot read the file", data, opt);
    }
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
