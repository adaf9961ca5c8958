#pragma once
/// Loading any supported picture into a 24-bit picture: the generic loader
/// (detection, then the type's decoder, then the second-chance decoders) and
/// the preview loader that picks a reduced JPEG scale for a wanted size and
/// reports which loader produced the picture. All functions are re-entrant;
/// progress callbacks run in the calling thread.

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_types.h"
#include "support/einfmsg.h"
#include "support/streams.h"

namespace paravis {

/// Raised with "unknown picture format!" for content no decoder reads.
class eUnknownPictureFormat : public EInfMsg {
 public:
  eUnknownPictureFormat();
};

inline constexpr char kUnknownPictureFormatText[] = "unknown picture format!";
inline constexpr char k32BitJpegText[] = "32bit JPEGs are NOT YET supported!";

/// Loads the picture in `stream` (detected from position 0). `scale` applies
/// to JPEG only: 0 full size, 1 half, 2 quarter, 3 eighth. `progress` gets
/// Starting at 0 % first and Ending at 100 % after a successful load (a load
/// by the type's first decoder returns without the Ending report). Returns
/// the picture, or nullptr when loading failed and `raise_errors` is off;
/// with `raise_errors` the error passes (eUnknownPictureFormat, EDecodeError,
/// EInfMsg for the pixel limit, EStreamError). The stream's position is
/// restored. `rows_done` sees the rows of decoders that produce them in
/// order (see tDecodeOptions); a fallback decoder may start over or not call
/// it at all.
std::unique_ptr<tPicture> LoadGenericGraphic(tStream& stream, bool raise_errors, int scale = 0,
                                             const tProgressEvent& progress = {}, const tRowsDone& rows_done = {});

/// Opens the file read-only and loads it at full size without progress.
/// Without `raise_errors` every failure, also of opening, gives nullptr.
std::unique_ptr<tPicture> LoadGenericGraphic(const std::string& file_name, bool raise_errors);

/// As LoadGenericGraphic, but the picture is turned for display by its
/// orientation: the Exif tag of JPEG and WebP, the rotation and mirroring of
/// HEIF, AVIF and JPEG XL, the camera's orientation of raw files. Thumbs are
/// made from the pixels as stored (LoadGenericGraphic); previews use this.
std::unique_ptr<tPicture> LoadTurnedGraphic(tStream& stream, bool raise_errors, int scale = 0,
                                            const tProgressEvent& progress = {});
std::unique_ptr<tPicture> LoadTurnedGraphic(const std::string& file_name, bool raise_errors);

/// File-type numbers of the preview parameters (the previewing library's own
/// numbers; 101-109 for the formats it reads through the generic loader).
int PreviewFileType(TGraphicType type);
/// Preview file type for the stream's content: JPEG 3, BMP 5, GIF 2, xMF 9,
/// ICON 6, PNG 8, TIFF 1, Targa 11, PCX 4, any other known type 10000 (load
/// with the generic loader), unknown 0.
int CheckOtherFileType(tStream& stream);

/// The result of a preview load.
struct TGenericLoadSource {
  /// 0 nothing loaded, 1 the type's own decoder, 2 the generic loader.
  uint8_t load_source = 0;
  struct tParams {
    int file_type = 0;
    uint32_t width = 0, height = 0;
    int bits_per_sample = 0;
    int samples_per_pixel = 0;
    int jpeg_scale = 0;  ///< 0..3, the scale the picture was decoded at
  } params;
  tBitmap24 bitmap;  ///< the picture, flattened onto black where transparent
};

/// The coarsest JPEG scale (3 eighth, 2 quarter, 1 half) at which a picture of
/// `width` x `height` still covers the wanted size in both directions
/// (integer division); 0 when none does or nothing is wanted (0 x 0).
int ChoosePreviewScale(uint32_t width, uint32_t height, uint32_t wanted_width, uint32_t wanted_height);

/// Preview load: first the type's own decoder (JPEG at the scale that
/// ChoosePreviewScale picks for the wanted size; metafiles are not read here),
/// then, if that gives nothing, the generic loader. Raises no error for
/// undecodable content (load source 0; the reasons go to the debug log) and
/// leaves the stream where it was.
TGenericLoadSource LoadPreviewGraphic(tStream& stream, uint32_t wanted_width = 0, uint32_t wanted_height = 0,
                                      const tProgressEvent& progress = {});
/// LoadPreviewGraphic with the picture turned by its orientation (see
/// LoadTurnedGraphic); the params describe the turned picture.
TGenericLoadSource LoadTurnedPreviewGraphic(tStream& stream, uint32_t wanted_width = 0, uint32_t wanted_height = 0,
                                            const tProgressEvent& progress = {});

}  // namespace paravis
