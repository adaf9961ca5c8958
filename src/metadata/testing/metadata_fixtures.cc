/*
 * Builds the metadata fixtures. A plain gradient JPEG is encoded, libexiv2 writes a fixed camera
 * EXIF into it, and for the damaged variant the file's bytes are patched so that the GPS
 * directory's offset points out of bounds. MakeMetadataFixtures runs these steps in order, because
 * BreakGpsDirectory searches for the GPS entry that WriteCameraExif creates and throws when that
 * entry is absent. Files are read and written whole through ReadAll and WriteAll.
 */
#include "metadata/testing/metadata_fixtures.h"

#include <algorithm>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "imaging/codecs/jpeg_encoder.h"

namespace paravis::testing {
namespace {

// A missing or unreadable file gives an empty vector, which the later search reports as having no
// EXIF block.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file is truncated first, so a longer earlier version leaves no tail behind.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

/// Degrees as the three rationals of a GPS coordinate.
std::string Dms(double degrees) {
  // The sign is dropped here; the Ref tag carries it. For 48.8584: d = 48; 0.8584 * 60 = 51.504
  // gives m = 51; 0.504 * 60 = 30.24 gives s100 = 3024; the result is "48/1 51/1 3024/100".
  degrees = std::abs(degrees);
  const int d = int(degrees);
  const int m = int((degrees - d) * 60);
  const long s100 = std::lround(((degrees - d) * 60 - m) * 60 * 100);
  return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s100) + "/100";
}

}  // namespace

void WritePlainJpeg(const std::string& path) {
  tBitmap24 b(64, 48);
  for (uint32_t y = 0; y < b.height(); ++y)
    for (uint32_t x = 0; x < b.width(); ++x) {
      uint8_t* p = b.Pixel(x, y);
      // Each channel stays within a byte without wrapping: x * 4 reaches 252, y * 5 reaches 235,
      // and 128 + x - y lies between 81 and 191.
      p[0] = uint8_t(x * 4);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t(128 + x - y);
    }
  WriteAll(path, EncodeJPEGFile(b, 90, false));
}

void WriteCameraExif(const std::string& path) {
  auto image = Exiv2::ImageFactory::open(path);
  // Existing metadata is read first, so writeMetadata keeps whatever the file already holds
  // besides the tags set here.
  image->readMetadata();
  Exiv2::ExifData& exif = image->exifData();
  exif["Exif.Image.Make"] = kFixtureMake;
  exif["Exif.Image.Model"] = kFixtureModel;
  exif["Exif.Image.Orientation"] = uint16_t(1);
  exif["Exif.Photo.DateTimeOriginal"] = kFixtureDate;
  exif["Exif.Photo.LensModel"] = kFixtureLens;
  exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, 125);
  exif["Exif.Photo.FNumber"] = Exiv2::Rational(28, 10);
  exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
  exif["Exif.Photo.FocalLength"] = Exiv2::Rational(35, 1);
  exif["Exif.Photo.ColorSpace"] = uint16_t(1);
  // Each GPS coordinate goes in as one unsigned-rational value parsed from text, which gives a
  // single tag of three rationals.
  const auto set_rationals = [&](const char* key, const std::string& text) {
    Exiv2::Value::AutoPtr v = Exiv2::Value::create(Exiv2::unsignedRational);
    v->read(text);
    exif.add(Exiv2::ExifKey(key), v.get());
  };
  set_rationals("Exif.GPSInfo.GPSLatitude", Dms(kFixtureLatitude));
  // The reference letter restores the sign that Dms drops.
  exif["Exif.GPSInfo.GPSLatitudeRef"] = kFixtureLatitude < 0 ? "S" : "N";
  set_rationals("Exif.GPSInfo.GPSLongitude", Dms(kFixtureLongitude));
  exif["Exif.GPSInfo.GPSLongitudeRef"] = kFixtureLongitude < 0 ? "W" : "E";
  image->writeMetadata();
}

void BreakGpsDirectory(const std::string& path) {
  std::vector<uint8_t> bytes = ReadAll(path);
  static const uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
  const auto exif = std::search(bytes.begin(), bytes.end(), std::begin(kExif), std::end(kExif));
  if (exif == bytes.end()) throw std::runtime_error(path + ": no EXIF block");
  // The TIFF header follows the six-byte identifier directly. Its first byte, 'I' for
  // little-endian, decides the byte order of the entry searched for.
  const size_t tiff = size_t(exif - bytes.begin()) + sizeof kExif;
  const bool little = bytes.at(tiff) == 'I';
  // The IFD entry of the GPS directory: tag 0x8825, type LONG, count 1.
  const std::vector<uint8_t> entry =
      little ? std::vector<uint8_t>{0x25, 0x88, 4, 0, 1, 0, 0, 0} : std::vector<uint8_t>{0x88, 0x25, 0, 4, 0, 0, 0, 1};
  // The search starts at the TIFF header, so bytes before the EXIF data cannot match.
  const auto at = std::search(bytes.begin() + long(tiff), bytes.end(), entry.begin(), entry.end());
  if (at == bytes.end()) throw std::runtime_error(path + ": no GPS directory");
  // 0x7f7f7f7f reads the same in either byte order and lies far beyond this small file's EXIF
  // block. Only the first matching entry is changed.
  std::fill_n(at + long(entry.size()), 4, uint8_t{0x7f});  // offset 0x7f7f7f7f
  WriteAll(path, bytes);
}

tMetadataFixtures MakeMetadataFixtures(const std::string& dir) {
  tMetadataFixtures f{dir + "/camera.jpg", dir + "/copy.jpg", dir + "/broken.jpg"};
  // All three files start as the same plain JPEG. Only camera and broken get EXIF, and broken is
  // patched only after its EXIF has been written.
  for (const std::string* p : {&f.camera, &f.copy, &f.broken}) WritePlainJpeg(*p);
  WriteCameraExif(f.camera);
  WriteCameraExif(f.broken);
  BreakGpsDirectory(f.broken);
  return f;
}

}  // namespace paravis::testing
