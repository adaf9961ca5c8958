/*
 * Reads the whole picture metadata of the file and keeps only its make and model.
 */
#include "metadata/camera_metadata.h"

#include "metadata/picture_metadata.h"

namespace paravis {

tCameraMetadata ReadCameraMetadata(const std::string& path) {
  tPictureMetadata m = ReadPictureMetadata(path);
  return {std::move(m.make), std::move(m.model)};
}

}  // namespace paravis
