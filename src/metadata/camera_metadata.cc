#include "metadata/camera_metadata.h"

#include <exiv2/exiv2.hpp>
#include <mutex>

namespace paravis {
namespace {

std::string Trimmed(std::string s) {
  const size_t end = s.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return {};
  s.erase(end + 1);
  return s.substr(s.find_first_not_of(" \t\r\n"));
}

std::string Tag(const Exiv2::ExifData& exif, const char* key) {
  const auto it = exif.findKey(Exiv2::ExifKey(key));
  return it == exif.end() ? std::string() : Trimmed(it->toString());
}

}  // namespace

tCameraMetadata ReadCameraMetadata(const std::string& path) {
  // libexiv2 reports what it skips in a file on stderr; a file it cannot
  // use is simply a file without camera metadata here.
  static std::once_flag quiet;
  std::call_once(quiet, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
  tCameraMetadata m;
  try {
    auto image = Exiv2::ImageFactory::open(path);
    if (!image.get()) return m;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    m.make = Tag(exif, "Exif.Image.Make");
    m.model = Tag(exif, "Exif.Image.Model");
  } catch (const std::exception&) {
    return {};
  }
  return m;
}

}  // namespace paravis
