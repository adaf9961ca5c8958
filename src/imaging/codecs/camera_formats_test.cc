// Camera raw files (detection of every raw kind, the preview-or-develop rule,
// limits), hostile heads of the box formats, and orientation: thumbs come
// from the pixels as stored, previews are turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"
#include "imaging/graphic_loader.h"
#include "imaging/testing/dng_writer.h"
#include "imaging/testing/filled_bitmap.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using T = TGraphicType;
using Bytes = std::vector<uint8_t>;

const fs::path kFormats = fs::path(PARAVIS_TESTDATA) / "formats";

TGraphicType Detect(const Bytes& b) {
  tMemoryView view(b.data(), b.size());
  return GetGraphicType(view);
}
TGraphicInfo Analyse(const Bytes& b) {
  tMemoryView view(b.data(), b.size());
  TGraphicInfo info;
  GetGraphicType(view, info);
  return info;
}

void Put16(Bytes& b, size_t at, uint16_t v, bool little) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at + (little ? 0 : 1)] = v & 0xFF;
  b[at + (little ? 1 : 0)] = v >> 8;
}
void Put32(Bytes& b, size_t at, uint32_t v, bool little) {
  Put16(b, at + (little ? 0 : 2), v & 0xFFFF, little);
  Put16(b, at + (little ? 2 : 0), v >> 16, little);
}
Bytes Of(std::string_view s, size_t pad_to = 512) {
  Bytes b(s.begin(), s.end());
  b.resize(std::max(b.size(), pad_to), 0);
  return b;
}

struct tEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

/// A TIFF-structured head: IFD 0 with `entries` (and Make, when given).
Bytes TiffHead(std::vector<tEntry> entries, std::string make = "", bool little = true, bool cr2 = false) {
  Bytes b;
  b.resize(cr2 ? 16 : 8);
  b[0] = b[1] = little ? 'I' : 'M';
  Put16(b, 2, 42, little);
  const uint32_t ifd = cr2 ? 16 : 8;
  Put32(b, 4, ifd, little);
  if (cr2) b[8] = 'C', b[9] = 'R', b[10] = 2;
  const uint32_t make_at = 400;
  if (!make.empty()) entries.push_back({0x010F, 2, uint32_t(make.size() + 1), make_at});
  std::sort(entries.begin(), entries.end(), [](const tEntry& a, const tEntry& c) { return a.tag < c.tag; });
  Put16(b, ifd, uint16_t(entries.size()), little);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t e = ifd + 2 + 12 * i;
    Put16(b, e, entries[i].tag, little);
    Put16(b, e + 2, entries[i].type, little);
    Put32(b, e + 4, entries[i].count, little);
    if (entries[i].type == 3 && entries[i].count == 1)
      Put16(b, e + 8, uint16_t(entries[i].value), little);
    else
      Put32(b, e + 8, entries[i].value, little);
  }
  b.resize(1024, 0);
  std::memcpy(&b[make_at], make.c_str(), make.size() + 1);
  return b;
}

TEST(CameraRawDetect, EveryRawKindIsOneTypeAndPlainTiffStaysTiff) {
  const tEntry kSubIfds{0x014A, 4, 1, 600};
  const tEntry kSize{0x0100, 4, 1, 64};
  const struct {
    const char* name;
    Bytes head;
    TGraphicType type;
  } cases[] = {
      {"DNG", TiffHead({kSize, {0xC612, 1, 4, 0x00000401}}), T::RAW},
      {"CR2", TiffHead({kSize}, "Canon", true, true), T::RAW},
      {"NEF, big-endian", TiffHead({kSize, kSubIfds}, "NIKON CORPORATION", false), T::RAW},
      {"ARW", TiffHead({kSize, {0xC634, 1, 4, 700}}, "SONY"), T::RAW},
      {"PEF", TiffHead({kSize, {0x0103, 3, 1, 65535}}, "PENTAX Corporation"), T::RAW},
      {"RAF", Of("FUJIFILMCCD-RAW 0201FF393101X-T3"), T::RAW},
      {"ORF", Of(std::string_view("IIRO\x08\0\0\0", 8)), T::RAW},
      {"RW2", Of(std::string_view("IIU\0\x08\0\0\0", 8)), T::RAW},
      {"CR3",
       Of(std::string_view("\0\0\0\x18"
                           "ftypcrx \0\0\0\x01"
                           "crx isom",
                           24)),
       T::RAW},
      // A scanner's or editor's TIFF: a maker's name alone, or sub-directories
      // without a camera maker, are no raw file.
      {"TIFF with a maker", TiffHead({kSize}, "NIKON"), T::TIFF},
      {"TIFF with sub-directories", TiffHead({kSize, kSubIfds}, "Paravis"), T::TIFF},
      {"TIFF, raw compression, no maker", TiffHead({kSize, {0x0103, 3, 1, 34713}}), T::TIFF},
  };
  for (const auto& c : cases) EXPECT_EQ(static_cast<int>(Detect(c.head)), static_cast<int>(c.type)) << c.name;
}

// A linear DNG written by the test helper: the sample gradient.
class DngTest : public ::testing::Test {
 protected:
  void SetUp() override { gradient_ = LoadGenericGraphic((kFormats / "jpeg.jpg").string(), true)->bitmap; }
  std::string Write(const testing::tDngOptions& options = {}, const char* name = "shot.dng") {
    const std::string path = (dir_.path() / name).string();
    testing::WriteLinearDng(path, gradient_, options);
    return path;
  }
  testing::tTempDir dir_;
  tBitmap24 gradient_;
};

TEST_F(DngTest, DetectedByContentWithItsSizeAndDevelopedAtHalfSize) {
  const std::string path = Write({}, "shot.tif");  // the name does not count
  const TGraphicInfo info = GetGraphicType(path);
  EXPECT_EQ(info.type, T::RAW);
  EXPECT_EQ(info.width, 160u);
  EXPECT_EQ(info.height, 120u);
  EXPECT_EQ(info.bits_per_pixel, 48);

  // No preview: the raw data is demosaiced at half size, colours kept.
  auto pic = LoadGenericGraphic(path, true);
  ASSERT_TRUE(pic);
  ASSERT_EQ(pic->bitmap.width(), 80u);
  ASSERT_EQ(pic->bitmap.height(), 60u);
  const uint8_t* disc = pic->bitmap.Pixel(40, 30);
  EXPECT_GT(disc[0] + disc[1] + disc[2], 600) << "the white disc";
  const uint8_t* right = pic->bitmap.Pixel(78, 1);
  EXPECT_GT(right[2], 150) << "red at the top right";
  EXPECT_LT(right[1] + right[0], 80);
  const uint8_t* corner = pic->bitmap.Pixel(1, 58);
  EXPECT_LT(corner[0] + corner[1] + corner[2], 60) << "black at the bottom left";
}

TEST_F(DngTest, EmbeddedPreviewIsTakenFromAThousandPixelsOnItsLongerSide) {
  // The preview is blue, the raw data the red gradient: the picture shows
  // which one was used.
  const struct {
    uint32_t w, h;
    bool preview_used;
  } cases[] = {{1000, 10, true}, {10, 1000, true}, {999, 999, false}};
  for (const auto& c : cases) {
    testing::tDngOptions options;
    options.preview = testing::Filled(c.w, c.h, 255, 0, 0);  // blue
    auto pic = LoadGenericGraphic(Write(options), true);
    ASSERT_TRUE(pic);
    if (c.preview_used) {
      EXPECT_EQ(pic->bitmap.width(), c.w);
      EXPECT_EQ(pic->bitmap.height(), c.h);
      EXPECT_EQ(pic->bitmap.Pixel(0, 0)[0], 255);
    } else {
      EXPECT_EQ(pic->bitmap.width(), 80u) << c.w << "x" << c.h;
      EXPECT_EQ(pic->bitmap.height(), 60u);
    }
  }
}

// An uncompressed preview in one strip is read where it lies in the file,
// the same pixels as written. One in several strips the raw library fails
// to read: the raw data is developed instead (the failed preview used to
// leave the library closed, and the file unreadable). So is the raw data of
// a file that holds the preview only in part.
TEST_F(DngTest, UncompressedPreviewReadInPlaceOrTheRawDataDeveloped) {
  tBitmap24 preview(1200, 30);
  for (uint32_t y = 0; y < preview.height(); ++y)
    for (uint32_t x = 0; x < preview.width(); ++x) {
      uint8_t* p = preview.Pixel(x, y);
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y * 8), p[2] = static_cast<uint8_t>(x * 7 + y);
    }
  testing::tDngOptions options;
  options.preview = preview;
  const Bytes bytes = testing::ReadFileBytes<Bytes>(Write(options));
  EXPECT_EQ(DecodeRAW(bytes).bitmap, preview);
  EXPECT_TRUE(codec::RawPreviewReadInPlace());

  options.preview_rows_per_strip = 7;
  const tPicture developed = DecodeRAW(testing::ReadFileBytes<Bytes>(Write(options)));
  EXPECT_FALSE(codec::RawPreviewReadInPlace());
  EXPECT_EQ(developed.bitmap.width(), 80u);
  EXPECT_EQ(developed.bitmap.height(), 60u);

  // The preview's size grown by 11 rows in the first directory: it runs
  // 600 bytes past the end of the file, which the library would leave as
  // its memory held them.
  Bytes grown = bytes;
  testing::SetFirstDirectoryTag(grown, 0x0101, 41);             // ImageLength
  testing::SetFirstDirectoryTag(grown, 0x0117, 1200 * 41 * 3);  // StripByteCounts
  const tPicture instead = DecodeRAW(grown);
  EXPECT_EQ(instead.bitmap.width(), 80u);
  EXPECT_FALSE(codec::RawPreviewReadInPlace());
}

TEST_F(DngTest, LimitsAndDamage) {
  const std::string path = Write();
  const Bytes bytes = testing::ReadFileBytes<Bytes>(path);
  const uint64_t old = PixelLimit();
  SetPixelLimit(160 * 120 - 1);
  try {
    LoadGenericGraphic(path, true);
    ADD_FAILURE() << "loaded above the pixel limit";
  } catch (const EInfMsg& e) {
    EXPECT_NE(std::string(e.what()).find("exceeds the limit"), std::string::npos) << e.what();
  }
  SetPixelLimit(old);
  for (size_t cut : {size_t{9}, size_t{200}, size_t{1000}, bytes.size() / 2, bytes.size() - 1}) {
    tMemoryView stream(bytes.data(), cut);
    auto pic = LoadGenericGraphic(stream, false);
    if (pic) {
      EXPECT_FALSE(pic->bitmap.empty());
    }
  }
  // Text where the raw data should be: a clear error, no crash.
  Bytes broken(bytes.begin(), bytes.begin() + 400);
  broken.resize(bytes.size(), 'x');
  tMemoryView stream(broken.data(), broken.size());
  try {
    auto pic = LoadGenericGraphic(stream, true);
    EXPECT_TRUE(pic && !pic->bitmap.empty());
  } catch (const EInfMsg& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

// An editor's RGB TIFF of a shot keeps the camera's Make and a raw mark; the
// raw library refuses it, so it is the TIFF it is: detection reports TIFF's
// type and size (identify, scan and render agree), and it loads as a TIFF.
TEST_F(DngTest, TiffWithACameraMakersMarksIsReadAsTiff) {
  const struct {
    const char* make;
    testing::tCameraMark mark;
  } cases[] = {{"NIKON CORPORATION", testing::tCameraMark::kSubIfds}, {"SONY", testing::tCameraMark::kSonyRawFileType}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    const std::string path = (dir_.path() / "edited.tif").string();
    testing::WriteCameraMarkedTiff(path, gradient_, c.make, c.mark);
    const Bytes bytes = testing::ReadFileBytes<Bytes>(path);
    EXPECT_EQ(Detect(bytes), T::RAW) << "the marks make a raw candidate";
    const TGraphicInfo info = GetGraphicType(path);
    EXPECT_EQ(info.type, T::TIFF);
    EXPECT_EQ(info.width, gradient_.width());
    EXPECT_EQ(info.height, gradient_.height());
    EXPECT_EQ(info.bits_per_pixel, 24);
    auto pic = LoadGenericGraphic(path, true);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->bitmap, gradient_);
    // The raw decoder itself, given the file, reads it as a TIFF too.
    EXPECT_EQ(DecodeRAW(tBytes(bytes.data(), bytes.size())).bitmap, gradient_);
  }
}

// Box formats whose heads lie: never an allocation of the declared size.
TEST(BoxFormats, HostileHeadsAreRefusedBeforeAllocating) {
  const Bytes heic = testing::ReadFileBytes<Bytes>(kFormats / "heic.heic");
  const Bytes avif = testing::ReadFileBytes<Bytes>(kFormats / "avif.avif");
  for (const Bytes* original : {&heic, &avif}) {
    Bytes huge = *original;
    auto at = std::search(huge.begin(), huge.end(), std::begin("ispe"), std::end("ispe") - 1) - huge.begin();
    ASSERT_LT(size_t(at), huge.size());
    for (size_t i = 0; i < 8; ++i) huge[at + 8 + i] = 0x7F;  // 2 billion x 2 billion
    const TGraphicInfo info = Analyse(huge);
    EXPECT_TRUE(info.exceeds_pixel_limit);
    tMemoryView stream(huge.data(), huge.size());
    try {
      LoadGenericGraphic(stream, true);
      ADD_FAILURE() << "a picture of 2^62 pixels loaded";
    } catch (const EInfMsg& e) {
      EXPECT_NE(std::string(e.what()).find("exceeds the limit"), std::string::npos) << e.what();
    }
  }
  // Brands without the boxes that give the size: unknown.
  EXPECT_EQ(Analyse(Of(std::string_view("\0\0\0\x14"
                                        "ftypheic\0\0\0\0"
                                        "mif1",
                                        20)))
                .type,
            T::Unknown);
  // A box size pointing far behind the end.
  Bytes lying = heic;
  Put32(lying, 0, 0x7FFFFFF0, false);
  EXPECT_EQ(Analyse(lying).type, T::Unknown);
  // WebP and JPEG XL heads cut short.
  for (const char* name : {"webp.webp", "jxl.jxl"}) {
    const Bytes full = testing::ReadFileBytes<Bytes>(kFormats / name);
    for (size_t n : {size_t{12}, size_t{20}, size_t{30}}) {
      tMemoryView stream(full.data(), n);
      EXPECT_FALSE(LoadGenericGraphic(stream, false)) << name << " cut at " << n;
    }
  }
}

double MeanDifference(const tBitmap24& a, const tBitmap24& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i) sum += std::abs(int(a.pixels()[i]) - int(b.pixels()[i]));
  return sum / double(a.pixels().size());
}

TEST(Orientation, ThumbsUseThePixelsAsStoredPreviewsAreTurned) {
  const tBitmap24 jpeg = LoadGenericGraphic((kFormats / "jpeg.jpg").string(), true)->bitmap;
  const struct {
    const char* file;
    uint32_t turned_w, turned_h;
    uint8_t orientation;  // how the stored gradient is turned in the preview
  } cases[] = {
      {"jpeg.jpg", 160, 120, 1},
      {"jpeg_exif_rot6.jpg", 120, 160, 6},
      // HEIF: the rotation and mirroring boxes decide, the Exif copy does not.
      {"heic_exif_rot6.heic", 160, 120, 1},
      {"avif_irot.avif", 120, 160, 8},
  };
  for (const auto& c : cases) {
    const std::string path = (kFormats / c.file).string();
    auto stored = LoadGenericGraphic(path, true);
    ASSERT_TRUE(stored) << c.file;
    // The thumb's source: the same shot as the plain JPEG, not turned.
    EXPECT_LT(MeanDifference(stored->bitmap, jpeg), 6.0) << c.file;

    auto turned = LoadTurnedGraphic(path, true);
    ASSERT_TRUE(turned) << c.file;
    EXPECT_EQ(turned->bitmap.width(), c.turned_w) << c.file;
    EXPECT_EQ(turned->bitmap.height(), c.turned_h) << c.file;
    tPicture expected{stored->bitmap, {}, c.orientation};
    TurnByOrientation(expected);
    EXPECT_EQ(turned->bitmap, expected.bitmap) << c.file;

    TFileStreamWithStoredFileName file(path, tFileMode::Read);
    const TGenericLoadSource preview = LoadTurnedPreviewGraphic(file);
    EXPECT_EQ(preview.load_source, 1) << c.file;
    EXPECT_EQ(preview.bitmap, expected.bitmap) << c.file;
  }
}

TEST(Orientation, EveryExifValueTurnsLikeItsDefinition) {
  // A 3 x 2 picture whose pixels carry their stored position.
  tPicture pic;
  pic.bitmap = tBitmap24(3, 2);
  for (uint8_t y = 0; y < 2; ++y)
    for (uint8_t x = 0; x < 3; ++x) pic.bitmap.Pixel(x, y)[0] = uint8_t(10 * y + x);
  // The display rows, top to bottom, as stored positions.
  const std::pair<int, std::vector<std::vector<uint8_t>>> cases[] = {
      {1, {{0, 1, 2}, {10, 11, 12}}},   {2, {{2, 1, 0}, {12, 11, 10}}},   {3, {{12, 11, 10}, {2, 1, 0}}},
      {4, {{10, 11, 12}, {0, 1, 2}}},   {5, {{0, 10}, {1, 11}, {2, 12}}}, {6, {{10, 0}, {11, 1}, {12, 2}}},
      {7, {{12, 2}, {11, 1}, {10, 0}}}, {8, {{2, 12}, {1, 11}, {0, 10}}},
  };
  for (const auto& [orientation, rows] : cases) {
    tPicture p = pic;
    p.orientation = uint8_t(orientation);
    p.alpha.assign(6, 0);
    p.alpha[2] = 255;  // travels with the pixel at stored (2, 0)
    TurnByOrientation(p);
    EXPECT_EQ(p.orientation, 1);
    ASSERT_EQ(p.bitmap.height(), rows.size()) << orientation;
    ASSERT_EQ(p.bitmap.width(), rows[0].size()) << orientation;
    for (uint32_t y = 0; y < rows.size(); ++y)
      for (uint32_t x = 0; x < rows[y].size(); ++x) {
        EXPECT_EQ(p.bitmap.Pixel(x, y)[0], rows[y][x]) << orientation << " at " << x << "," << y;
        EXPECT_EQ(p.alpha[y * rows[y].size() + x], rows[y][x] == 2 ? 255 : 0) << orientation;
      }
  }
}

TEST_F(DngTest, CameraOrientationTurnsOnlyThePreview) {
  testing::tDngOptions options;
  options.orientation = 6;
  const std::string path = Write(options);
  auto stored = LoadGenericGraphic(path, true);
  auto turned = LoadTurnedGraphic(path, true);
  ASSERT_TRUE(stored && turned);
  EXPECT_EQ(stored->bitmap.width(), 80u);
  EXPECT_EQ(turned->bitmap.width(), 60u);
  EXPECT_EQ(turned->bitmap.height(), 80u);
}

}  // namespace
}  // namespace paravis
