/*
 * Tests the scaler's pieces without the command line. It checks how list entries are written,
 * sorted and read back, what the JPEG encoder produces, how output names are numbered, and that
 * writes never replace a file. It also checks how ApplyScaleMode fills in the settings. The
 * FeederRun fixture writes three 60 x 40 BMP sources into a temporary folder next to an empty
 * "out" folder. It runs a tThread_Feeder either in the calling thread (Execute) or on its own
 * thread (Start, then WaitFor), then compares errors() and the files in "out".
 */
#include "scaler/feeder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "scaler/testing/jpeg_header.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::ReadFileBytes;
using testing::ReadJpegHeader;
using testing::tJpegHeader;
using testing::tTempDir;
namespace fs = std::filesystem;

// Turns encoder output into a std::string, the form that ReadJpegHeader and tTempDir::WriteFile
// take.
std::string AsString(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

/// A picture with a coloured diagonal on grey, or all grey.
tBitmap24 Picture(uint32_t w, uint32_t h, bool colour) {
  tBitmap24 b(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = b.Pixel(x, y);
      // Grey level from position, wrapping at 256; for example (10, 2) gives 70 + 6 = 76.
      const uint8_t v = static_cast<uint8_t>((x * 7 + y * 3) & 0xff);
      p[0] = p[1] = p[2] = v;
      // The comma operator makes both assignments depend on the diagonal test, so only pixels with
      // x == y differ between the three channels.
      if (colour && x == y) p[2] = 255, p[0] = 0;
    }
  return b;
}

TEST(ScalerList, EntriesSortByTypeThenPathAndGiveTheirPathBack) {
  auto entry = [](TGraphicType t, const std::string& path) {
    TGraphicInfo info;
    info.type = t;
    info.width = 640;
    info.height = 480;
    info.bits_per_pixel = 8;
    return MakeListEntry(path, info);
  };
  // A JPEG entry is the letter "A", the path, then " <W x H x colours>", where 8 bits per pixel
  // shows as 256.
  EXPECT_EQ(entry(TGraphicType::JPEG, "/p/a.jpg"), "A/p/a.jpg <640x480x256>");
  // A path with " <" of its own still comes back whole.
  EXPECT_EQ(ExtractFileName(entry(TGraphicType::PNG, "/p/x <1>.png")), "/p/x <1>.png");

  std::vector<std::string> list = {
      entry(TGraphicType::BMP, "/a.bmp"),  entry(TGraphicType::GIF, "/a.gif"),    entry(TGraphicType::TIFF, "/a.tif"),
      entry(TGraphicType::PNG, "/b.png"),  entry(TGraphicType::JPEG, "/z.jpg"),   entry(TGraphicType::JPEG, "/B.jpg"),
      entry(TGraphicType::JPEG, "/a.jpg"), entry(TGraphicType::JPEG, "/a.jpg.x"),
  };
  // Expected order: JPEG, PNG, TIFF, GIF, BMP, then path without regard to case within a type, so
  // "/B.jpg" falls between "/a.jpg.x" and "/z.jpg".
  std::sort(list.begin(), list.end(), ListEntryLess);
  std::vector<std::string> paths;
  for (const auto& e : list) paths.push_back(ExtractFileName(e));
  EXPECT_EQ(paths, (std::vector<std::string>{"/a.jpg", "/a.jpg.x", "/B.jpg", "/z.jpg", "/b.png", "/a.tif", "/a.gif",
                                             "/a.bmp"}));
}

TEST(ScalerOutput, JpegIsBaselineAndGreyPicturesHaveOneChannel) {
  const tBitmap24 pic = Picture(40, 30, true);
  // Quality 85 with the third argument false keeps three components, the 40 x 30 size and a
  // baseline (non-progressive) file.
  const tJpegHeader colour = ReadJpegHeader(AsString(EncodeJPEGFile(pic, 85, false)));
  EXPECT_EQ(colour.components, 3);
  EXPECT_FALSE(colour.progressive);
  EXPECT_EQ(colour.width, 40u);
  EXPECT_EQ(colour.height, 30u);
  // With the third argument true, even this coloured picture gives a one-channel JPEG.
  EXPECT_EQ(ReadJpegHeader(AsString(EncodeJPEGFile(pic, 5, true))).components, 1);
  // Quality reaches the encoder.
  EXPECT_LT(EncodeJPEGFile(pic, 5, false).size(), EncodeJPEGFile(pic, 100, false).size());
  // An encoder error is an exception, not a crash or a broken file.
  EXPECT_THROW(EncodeJPEGFile(tBitmap24(0, 5), 85, false), EInfMsg);
}

TEST(ScalerOutput, NamesAreNumberedAndTakenNamesAreNeverWritten) {
  tTempDir dir;
  const std::string d = dir.path().string() + "/";
  // Only the file name's stem counts: its folder is dropped and just the last extension is
  // replaced, so "archive.tar.gz" keeps ".tar". A name that is only a leading-dot part, as
  // ".hidden", keeps it whole and gets the extension appended.
  EXPECT_EQ(OutputName(d, "/src/photo.jpeg", ".JPG"), d + "photo.JPG");
  EXPECT_EQ(OutputName(d, "/src/archive.tar.gz", ".BMP"), d + "archive.tar.BMP");
  EXPECT_EQ(OutputName(d, "/src/.hidden", ".JPG"), d + ".hidden.JPG");
  dir.WriteFile("photo.JPG", "first");
  dir.WriteFile("photo (2).JPG", "second");
  // "photo.JPG" and "photo (2).JPG" are taken, so the next free number is 3, whatever the source
  // folder.
  EXPECT_EQ(OutputName(d, "/elsewhere/photo.png", ".JPG"), d + "photo (3).JPG");

  // A taken name returns false and keeps its content, unlike a missing folder, which throws.
  EXPECT_FALSE(WriteNewFile(d + "photo.JPG", {'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes(d + "photo.JPG"), "first");
  EXPECT_TRUE(WriteNewFile(d + "photo (3).JPG", {'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes(d + "photo (3).JPG"), "new");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
  EXPECT_THROW(WriteNewFile(d + "missing/x.JPG", {1}), EInfMsg);
}

class FeederRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.path() / "out");
    // Three pictures; the names sort a, b, c.
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
      dir_.WriteFile(std::string("src/") + name, AsString(BitmapToBMPFile(Picture(60, 40, true))));
    s_.width = s_.height = 30;
    // Output names must still come out as "out/a.BMP", so the feeder has to add the separator
    // itself.
    s_.target_dir = (dir_.path() / "out").string();  // without the trailing "/"
  }
  std::string Src(const std::string& name) const { return (dir_.path() / "src" / name).string(); }
  std::vector<std::string> Entries(const std::vector<std::string>& names) const {
    std::vector<std::string> v;
    // "E" and "<60x40x16M>" mirror what MakeListEntry would write for these BMP sources; the
    // feeder takes the path back out of each entry.
    for (const auto& n : names) v.push_back("E" + Src(n) + " <60x40x16M>");
    return v;
  }
  std::vector<std::string> Outputs() const {
    std::vector<std::string> names;
    // directory_iterator has no defined order, so the names are sorted before comparing.
    for (const auto& e : fs::directory_iterator(dir_.path() / "out")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  tTempDir dir_;
  tFeederSettings s_;
};

TEST_F(FeederRun, EveryFailureIsOneLineAndTheRunGoesOn) {
  dir_.WriteFile("src/text.bmp", "not a picture at all");
  s_.bmp_output = true;
  std::vector<std::string> status;
  int steps = 0;
  tFeederCallbacks cb;
  cb.step_it = [&] { ++steps; };
  cb.set_status_text = [&](const std::string& t) { status.push_back(t); };
  tThread_Feeder feeder(s_, Entries({"a.bmp", "missing.bmp", "text.bmp", "b.bmp"}), cb);
  feeder.Execute();
  // Each entry is counted, including the two that fail.
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(feeder.errors(), (std::vector<std::string>{
                                 "\"" + Src("missing.bmp") + "\": Error (open): No such file or directory",
                                 "\"" + Src("text.bmp") + "\": Error (scaling): unknown picture format",
                             }));
  // Both failures leave nothing behind, and "b" is still done after them.
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"a.BMP", "a.JPG", "b.BMP", "b.JPG"}));
  // BMP first, then JPEG; 60 x 40 fitted into 30 x 30 gives 30 x 20.
  const std::string out = (dir_.path() / "out").string() + "/";
  EXPECT_EQ(std::vector<std::string>(status.begin(), status.begin() + 3),
            (std::vector<std::string>{Src("a.bmp"), "saving " + out + "a.BMP ...", "saving " + out + "a.JPG ..."}));
  const std::string bmp = ReadFileBytes(out + "a.BMP");
  ASSERT_GE(bmp.size(), 54u);
  // In a BMP header, bytes 18 and 22 start the little-endian width and height; 60 x 40 scaled by
  // min(30/60, 30/40) = 0.5 gives 30 x 20.
  EXPECT_EQ(bmp[18], 30);
  EXPECT_EQ(bmp[22], 20);
  const tJpegHeader jpeg = ReadJpegHeader(ReadFileBytes(out + "a.JPG"));
  EXPECT_EQ(jpeg.components, 3);
  EXPECT_EQ(jpeg.width, 30u);
  EXPECT_EQ(jpeg.height, 20u);
}

TEST_F(FeederRun, StopEndsAfterThePictureInWorkWithItsOutputs) {
  int asked = 0;
  tFeederCallbacks cb;
  // The callback answers true only on its second call. The outputs show that "b", the picture in
  // work then, is finished and "c" is never started.
  cb.get_want_break = [&] { return ++asked == 2; };
  tThread_Feeder feeder(s_, Entries({"a.bmp", "b.bmp", "c.bmp"}), cb);
  // Start runs the feeder on its own thread, and WaitFor blocks until it ends.
  feeder.Start();
  feeder.WaitFor();
  EXPECT_TRUE(feeder.errors().empty());
  EXPECT_EQ(Outputs(), (std::vector<std::string>{"a.JPG", "b.JPG"}));
}

TEST_F(FeederRun, WithoutOutputsNothingIsWrittenAndNothingFails) {
  // bmp_output stays at its default, which writes no BMP in the other FeederRun tests, so no
  // format is left.
  s_.jpeg_output = false;
  tThread_Feeder feeder(s_, Entries({"a.bmp", "b.bmp"}));
  feeder.Execute();
  EXPECT_TRUE(feeder.errors().empty());
  EXPECT_TRUE(Outputs().empty());
}

TEST_F(FeederRun, AMissingTargetFolderMakesEveryWriteFail) {
  s_.target_dir = (dir_.path() / "nowhere").string();
  s_.bmp_output = true;
  tThread_Feeder feeder(s_, Entries({"a.bmp"}));
  feeder.Execute();
  // The failed names carry no number: numbering only skips names that exist.
  const std::string out = s_.target_dir + "/a";
  EXPECT_EQ(feeder.errors(), (std::vector<std::string>{
                                 "\"" + out + ".BMP\": Error (saving): No such file or directory",
                                 "\"" + out + ".JPG\": Error (saving): No such file or directory",
                             }));
  // Saving does not create the target folder.
  EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));
}

TEST(ScalerModes, ScaleModesSetTheJobSize) {
  struct Case {
    tScaleMode mode;
    int32_t w, h;
    bool stretch;
  } cases[] = {
      {tScaleMode::Proportional, 640, 480, false},
      {tScaleMode::WidthProportional, 640, kUnlimitedSize, false},
      {tScaleMode::HeightProportional, kUnlimitedSize, 480, false},
      {tScaleMode::Stretch, 640, 480, true},
  };
  for (const Case& c : cases) {
    tFeederSettings s;
    ApplyScaleMode(c.mode, 640, 480, s);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    EXPECT_EQ(s.stretch, c.stretch);
  }
}

}  // namespace
}  // namespace paravis
