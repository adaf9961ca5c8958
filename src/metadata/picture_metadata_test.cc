/*
 * Tests ReadPictureMetadata on fixture JPEGs written into a temporary directory, and on files each
 * test builds itself with libexiv2 and Little CMS. The tests check that every field the fixture's
 * EXIF holds comes back, and that a copy without metadata gives only its file date. They also
 * check that damage, truncation, out-of-range GPS values, video brands and non-regular files leave
 * fields empty or set incomplete rather than failing the call. The expected values are the
 * constants of metadata_fixtures.h, so a change to WriteCameraExif needs a matching change there.
 */
#include "metadata/picture_metadata.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>

#include <exiv2/exiv2.hpp>

#include "metadata/camera_metadata.h"
#include "metadata/testing/metadata_fixtures.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::MakeMetadataFixtures;

// Path names a file inside the fixture's temporary directory tmp_.
class PictureMetadataTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (tmp_.path() / name).string(); }
  testing::tTempDir tmp_;
};

// The copy has the same pixels but no metadata. Comparing it with a default record whose file_date
// alone is set shows that no other field, incomplete included, is filled from it.
TEST_F(PictureMetadataTest, ReadsEveryFieldTheCameraWroteAndNothingFromACopyWithout) {
  const auto f = MakeMetadataFixtures(tmp_.path().string());
  // The modification time is set explicitly so that file_date can be compared with a fixed number.
  testing::SetMTime(f.camera, 1714572202);
  const tPictureMetadata m = ReadPictureMetadata(f.camera);
  EXPECT_EQ(m.date_taken, testing::kFixtureDate);
  EXPECT_EQ(m.make, testing::kFixtureMake);
  EXPECT_EQ(m.model, testing::kFixtureModel);
  EXPECT_EQ(m.lens, testing::kFixtureLens);
  EXPECT_DOUBLE_EQ(m.exposure_time.value_or(0), testing::kFixtureExposure);
  EXPECT_DOUBLE_EQ(m.f_number.value_or(0), 2.8);
  EXPECT_EQ(m.iso.value_or(0), 200u);
  EXPECT_DOUBLE_EQ(m.focal_length.value_or(0), 35);
  ASSERT_TRUE(m.gps);
  EXPECT_NEAR(m.gps->latitude, testing::kFixtureLatitude, 1e-5);
  EXPECT_NEAR(m.gps->longitude, testing::kFixtureLongitude, 1e-5);
  EXPECT_EQ(m.orientation, 1);
  EXPECT_EQ(m.colour_profile, "sRGB");
  EXPECT_EQ(m.file_date, 1714572202);
  EXPECT_FALSE(m.incomplete);
  EXPECT_EQ(ReadCameraMetadata(f.camera).model, testing::kFixtureModel);

  testing::SetMTime(f.copy, 1714572202);
  tPictureMetadata plain;
  plain.file_date = 1714572202;
  EXPECT_EQ(ReadPictureMetadata(f.copy), plain);
}

// BreakGpsDirectory points the GPS directory past the EXIF block. Camera and date must survive
// while gps stays empty and incomplete is set.
TEST_F(PictureMetadataTest, BrokenGpsDirectoryKeepsTheRestAndSaysItIsIncomplete) {
  const auto f = MakeMetadataFixtures(tmp_.path().string());
  const tPictureMetadata m = ReadPictureMetadata(f.broken);
  EXPECT_EQ(m.make, testing::kFixtureMake);
  EXPECT_EQ(m.model, testing::kFixtureModel);
  EXPECT_EQ(m.date_taken, testing::kFixtureDate);
  EXPECT_FALSE(m.gps);
  EXPECT_TRUE(m.incomplete);
}

// Every prefix of a picture with metadata, as files cut short come: never an
// exception, and once the EXIF block is whole its camera is read.
TEST_F(PictureMetadataTest, EveryTruncationReadsWhatItHoldsWithoutThrowing) {
  const auto f = MakeMetadataFixtures(tmp_.path().string());
  const auto bytes = testing::ReadFileBytes<std::vector<uint8_t>>(f.camera);
  // The end of the EXIF block: its length stands before "Exif".
  const std::string text(bytes.begin(), bytes.end());
  // The JPEG APP1 segment's two big-endian length bytes stand just before this identifier.
  const size_t exif = text.find(std::string("Exif\0\0", 6));
  ASSERT_NE(exif, std::string::npos);
  // The APP1 length counts its own two bytes, which start two bytes before "Exif", so the block
  // ends at exif - 2 + length. For example, length bytes 0x01 0x2C give 300 and an end at exif +
  // 298.
  const size_t exif_end = exif + size_t(bytes[exif - 2]) * 256 + bytes[exif - 1] - 2;
  // n runs up to the full size inclusive, so both the empty span (read as a default record) and
  // the whole file are covered.
  for (size_t n = 0; n <= bytes.size(); ++n) {
    tPictureMetadata m;
    ASSERT_NO_THROW(m = ReadPictureMetadata(std::span(bytes.data(), n))) << n;
    // Below exif_end nothing is demanded of the fields, only that the read returns.
    if (n >= exif_end) {
      EXPECT_EQ(m.model, testing::kFixtureModel) << n;
      EXPECT_TRUE(m.gps) << n;
    }
  }
}

TEST_F(PictureMetadataTest, GpsValuesOutsideTheEarthCountAsNone) {
  const struct {
    const char* latitude;
    bool position;
  } cases[] = {
      {"90/1 0/1 0/1", true},    // the pole
      {"90/1 0/1 1/1", false},   // beyond it
      {"45/1 30/1 0/0", true},   // a zero denominator counts as 0 seconds
      {"-45/1 0/1 0/1", false},  // a negative part
      {"4294967295/1", false},   // far beyond
  };
  // Only the latitude varies, and a longitude of 2/1 is valid, so the latitude alone decides gps.
  // Through Coordinate: 90 + 0 + 1/3600 exceeds the limit 90; 45 + 30/60 + 0 gives 45.5; a signed
  // -45 fails the negative-part check; 4294967295 lies far above 90.
  for (const auto& c : cases) {
    const std::string path = Path("gps.jpg");
    // The JPEG is rewritten in each pass, so no tag of an earlier case remains.
    testing::WritePlainJpeg(path);
    auto image = Exiv2::ImageFactory::open(path);
    // A leading minus needs a signed rational, because an unsigned one cannot hold negative
    // degrees.
    Exiv2::Value::AutoPtr v =
        Exiv2::Value::create(c.latitude[0] == '-' ? Exiv2::signedRational : Exiv2::unsignedRational);
    v->read(c.latitude);
    image->exifData().add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), v.get());
    image->exifData()["Exif.GPSInfo.GPSLongitude"] = Exiv2::Rational(2, 1);
    image->writeMetadata();
    EXPECT_EQ(ReadPictureMetadata(path).gps.has_value(), c.position) << c.latitude;
  }
}

TEST_F(PictureMetadataTest, ColourProfileNamesTheEmbeddedProfile) {
  const std::string path = Path("profile.jpg");
  testing::WritePlainJpeg(path);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // The first call, with no buffer, only reports the size; the second fills a DataBuf of that
  // size.
  cmsSaveProfileToMem(srgb, nullptr, &size);
  Exiv2::DataBuf icc(long{size});
  cmsSaveProfileToMem(srgb, icc.pData_, &size);
  cmsCloseProfile(srgb);
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  image->setIccProfile(icc);
  image->writeMetadata();
  // The plain JPEG has no ColorSpace tag, so this name can only come from the embedded profile's
  // description.
  EXPECT_EQ(ReadPictureMetadata(path).colour_profile, "sRGB built-in");
}

// A file that libexiv2's QuickTime reader loops on for ever: as AVIF it is
// a damaged picture; under a film's brand it is no picture at all, and the
// video readers are never run.
TEST_F(PictureMetadataTest, VideoContainersAreNotParsed) {
  std::vector<uint8_t> bytes = {
      0x40, 0x00, 0x00, 0x20, 0x66, 0x74, 0x79, 0x70, 0x61, 0x76, 0x69, 0x66, 0x00, 0x00, 0x00, 0x00, 0x61, 0x76,
      0x69, 0x66, 0x6d, 0x69, 0x66, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
      0x00, 0x01, 0x00, 0xff, 0x5a, 0xe1, 0x45, 0x00, 0x01, 0x78, 0x69, 0x66, 0x55, 0x55, 0x55, 0x00, 0x00, 0x49,
      0x49, 0x2a, 0x00, 0x00, 0x00, 0x3a, 0x00, 0x05, 0x00, 0x0f, 0x01, 0x02, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x4a,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xfe, 0x02, 0xb3, 0xf8, 0xdd, 0x2e};
  // As AVIF the input may be read as a damaged picture; the test demands only that no camera, date
  // or position comes out of it.
  tPictureMetadata m = ReadPictureMetadata(bytes);
  EXPECT_TRUE(m.make.empty() && m.date_taken.empty() && !m.gps);
  for (size_t at : {8, 16}) std::copy_n("qt  ", 4, bytes.begin() + long(at));  // the brands
  // With both brands replaced, a wholly default record is expected, incomplete included: no reader
  // may run on it.
  EXPECT_EQ(ReadPictureMetadata(bytes), tPictureMetadata{});
  const std::string path = Path("clip.mov");
  testing::WriteBytes(path, bytes);
  // Read from a file, the same bytes still get a file_date from fstat but must not be marked
  // incomplete.
  m = ReadPictureMetadata(path);
  EXPECT_FALSE(m.incomplete);
  EXPECT_TRUE(m.file_date);
}

// A FIFO, a directory and a missing path each give a default record. For the FIFO a plain open
// would block, so the test would hang if the regular-file check were bypassed.
TEST_F(PictureMetadataTest, OnlyRegularFilesAreOpened) {
  const std::string fifo = Path("fifo.jpg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, tmp_.path().string(), Path("missing.jpg")})
    EXPECT_EQ(ReadPictureMetadata(path), tPictureMetadata{}) << path;  // returns; a FIFO would block
}

}  // namespace
}  // namespace paravis
