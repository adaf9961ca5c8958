#pragma once
/// What a picture file says about itself beyond its pixels: when and with
/// what it was taken, where, how it is to be turned and which colour profile
/// it carries, plus the file's own modification date.
///
/// Read-only and headers only: the metadata blocks (EXIF, XMP, the ICC
/// profile) are parsed by libexiv2 and the profile's description by Little
/// CMS; the picture data is never decoded. Every call into either library is
/// caught: a block that does not parse leaves the fields it would have filled
/// empty, the fields read before stay, and `incomplete` says so. Nothing here
/// throws.
///
/// Limits: only regular files of at most kMaxMetadataFileBytes are opened (a
/// FIFO or a device would block or never end); text values are cut at kMaxMetadataText bytes; profiles above
/// kMaxIccProfileBytes are not described; a GPS position outside the earth's
/// coordinates counts as none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace paravis {

/// The largest file a database record can stand for.
inline constexpr int64_t kMaxMetadataFileBytes = int64_t{UINT32_MAX};
inline constexpr size_t kMaxMetadataText = 256;
inline constexpr size_t kMaxIccProfileBytes = 4 << 20;

struct tGpsPosition {
  double latitude = 0;   ///< degrees, north positive
  double longitude = 0;  ///< degrees, east positive
  bool operator==(const tGpsPosition&) const = default;
};

struct tPictureMetadata {
  /// When the picture was taken as the file writes it ("2024:05:01 14:03:22"
  /// in EXIF); empty when unknown.
  std::string date_taken;
  std::string make;                     ///< camera maker, trimmed
  std::string model;                    ///< camera model, trimmed
  std::string lens;                     ///< lens model (or maker), trimmed
  std::optional<double> exposure_time;  ///< seconds
  std::optional<double> f_number;
  std::optional<uint32_t> iso;
  std::optional<double> focal_length;  ///< millimetres
  std::optional<tGpsPosition> gps;
  /// The EXIF orientation tag 1..8; 0 when absent or out of range.
  int orientation = 0;
  /// The embedded ICC profile's description, "sRGB" when there is none but
  /// EXIF declares the sRGB colour space, empty otherwise.
  std::string colour_profile;
  /// The file's modification time in seconds since 1970 (UTC); unset for
  /// bytes read from memory or when the file cannot be examined.
  std::optional<int64_t> file_date;
  /// A block could not be read whole (damaged or not understood).
  bool incomplete = false;

  bool operator==(const tPictureMetadata&) const = default;
};

/// The metadata of the picture file `path`.
tPictureMetadata ReadPictureMetadata(const std::string& path);
/// The metadata of a picture held in memory (no file date).
tPictureMetadata ReadPictureMetadata(std::span<const uint8_t> bytes);

}  // namespace paravis
