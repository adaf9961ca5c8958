#pragma once
/// What a picture's embedded metadata says about the camera that took it.
///
/// The parsing is libexiv2's: this library only asks it and turns its
/// failures into "nothing known", so that a damaged or unusual file never
/// stops the work that asked.

#include <string>

namespace paravis {

struct tCameraMetadata {
  std::string make;   ///< EXIF Make, trimmed; empty when absent
  std::string model;  ///< EXIF Model, trimmed; empty when absent
  /// Whether the file names its camera (a make or a model).
  bool Present() const { return !make.empty() || !model.empty(); }
};

/// The EXIF make and model of the picture file `path` (JPEG, PNG, TIFF,
/// WebP, HEIF, camera raw files and whatever else libexiv2 reads); empty
/// when the file has none, cannot be opened or is not understood.
tCameraMetadata ReadCameraMetadata(const std::string& path);

}  // namespace paravis
