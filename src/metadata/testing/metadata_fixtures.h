#pragma once
/// Pictures with known metadata for tests: small JPEGs whose EXIF is written
/// with libexiv2 into the test's own files.

#include <string>

namespace paravis::testing {

/// What WriteCameraExif writes.
inline constexpr const char* kFixtureMake = "Testmaker";
inline constexpr const char* kFixtureModel = "TM-1";
inline constexpr const char* kFixtureLens = "TM 35mm F2";
inline constexpr const char* kFixtureDate = "2024:05:01 14:03:22";
inline constexpr double kFixtureLatitude = 48.8584;    // 48° 51' 30.24" N
inline constexpr double kFixtureLongitude = -2.2945;   // 2° 17' 40.2" W
inline constexpr double kFixtureExposure = 1.0 / 125;  // seconds

/// Writes a plain 64 x 48 JPEG without metadata to `path`.
void WritePlainJpeg(const std::string& path);
/// Writes the fixture's date taken, camera, lens, exposure, GPS position,
/// orientation 1 and the sRGB colour space into the EXIF of `path`.
void WriteCameraExif(const std::string& path);
/// Points the GPS directory of `path`'s EXIF (as WriteCameraExif writes it)
/// beyond the end of its block, as a damaged file has it: the camera and the
/// date stay readable, the position is lost.
void BreakGpsDirectory(const std::string& path);

/// A fixture pair and a damaged picture in `dir`: "camera.jpg" with the EXIF
/// above, "copy.jpg" with the same pixels and no metadata, "broken.jpg" as
/// camera.jpg with its GPS directory broken.
struct tMetadataFixtures {
  std::string camera, copy, broken;
};
tMetadataFixtures MakeMetadataFixtures(const std::string& dir);

}  // namespace paravis::testing
