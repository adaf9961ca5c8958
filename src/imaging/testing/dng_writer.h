#pragma once
/// Test helper: writes small linear DNG files with libtiff, so that tests can
/// make raw files of known content without any camera's software.

#include <cstdint>
#include <span>
#include <string>

#include "imaging/bitmap.h"

namespace paravis::testing {

struct tDngOptions {
  /// A preview written as the first directory (8-bit RGB, uncompressed); the
  /// raw data then goes into a sub-directory. Empty: no preview.
  tBitmap24 preview;
  /// The preview's rows per strip; 0: the whole preview in one strip.
  uint32_t preview_rows_per_strip = 0;
  /// The Exif orientation the file declares (1 = as stored).
  int orientation = 1;
  /// The raw data as a sensor's RGGB mosaic (one sample per pixel, to be
  /// demosaiced); otherwise linear RGB.
  bool mosaic = true;
};

/// Writes `picture` (sRGB) as a DNG with linear 16-bit samples whose camera
/// space is linear sRGB, so a raw developer gives back about the same
/// colours. Throws EInfMsg when the file cannot be written.
void WriteLinearDng(const std::string& path, const tBitmap24& picture, const tDngOptions& options = {});

/// The value of `tag` (a single SHORT or LONG) in the first directory of a
/// little-endian TIFF, and setting it in place. Throw EInfMsg when the file
/// is no such TIFF or the directory has no such tag.
uint32_t FirstDirectoryTag(std::span<const uint8_t> tiff, uint16_t tag);
void SetFirstDirectoryTag(std::span<uint8_t> tiff, uint16_t tag, uint32_t value);

/// The mark beside a camera maker's name that makes a TIFF look like a raw
/// file to detection.
enum class tCameraMark { kSubIfds, kSonyRawFileType };

/// Writes `picture` as a plain 8-bit RGB TIFF that carries `make` and
/// `mark`, as an editor writes a shot it changed (the sub-directory holds a
/// small copy). Throws EInfMsg when the file cannot be written.
void WriteCameraMarkedTiff(const std::string& path, const tBitmap24& picture, const std::string& make,
                           tCameraMark mark);

}  // namespace paravis::testing
