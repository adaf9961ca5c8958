/*
 * Runs the built zoomwell program's "scale" command end to end. The tests check its standard
 * output (one line per written file), its standard error messages, the exit code and the headers
 * of the files it writes. ScaleFolder lays out a source tree with a JPEG named .bmp, a PNG, two
 * generated BMPs, a text file named .jpg, a subfolder and a link to an outside folder. Exit code 0
 * means every picture was written, 1 means failures, damaged pictures or a stop, and 2 means wrong
 * usage with the usage text on standard error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/testing/photo_maker.h"
#include "scaler/feeder.h"
#include "scaler/testing/jpeg_header.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::ReadJpegHeader;
using testing::RunProgram;
using testing::tTempDir;
namespace fs = std::filesystem;

const std::string kFormats = PARAVIS_TESTDATA "/formats/";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Splits at newlines; a final newline adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

testing::tProgramResult Scale(std::vector<std::string> args) {
  // Puts the program path and the "scale" command word before the test's arguments.
  args.insert(args.begin(), {BuiltProgram("src/scaler/zoomwell").string(), "scale"});
  return RunProgram(args);
}

tBitmap24 Filled(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r) {
  tBitmap24 bmp(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = bmp.Pixel(x, y);
      // Squares of two shades: no row or column counts as a border, also after halving.
      const uint8_t t = static_cast<uint8_t>((x / 8 + y / 8) % 2 * 60);
      p[0] = static_cast<uint8_t>(b + t), p[1] = static_cast<uint8_t>(g + t), p[2] = static_cast<uint8_t>(r + t);
    }
  return bmp;
}

std::string BmpFile(const tBitmap24& b) {
  const auto v = BitmapToBMPFile(b);
  return {v.begin(), v.end()};
}

// Source folder: pictures found by content (a JPEG named .bmp), a text file,
// a subfolder with a second "photo" and a link to a folder that is not followed.
class ScaleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "out");
    src_ = dir_.path() / "src";
    fs::create_directories(src_ / "sub");
    fs::create_directories(dir_.path() / "elsewhere");
    // JPEG content under a .bmp name, which must still be listed as JPEG.
    fs::copy_file(kFormats + "jpeg.jpg", src_ / "photo.bmp");
    fs::copy_file(kFormats + "png.png", src_ / "image.png");
    dir_.WriteFile("src/wide.bmp", BmpFile(Filled(400, 200, 10, 100, 150)));
    // Text with a picture extension, which must be left out.
    dir_.WriteFile("src/notes.jpg", "just text");
    dir_.WriteFile("src/sub/photo.bmp", BmpFile(Filled(200, 400, 100, 10, 150)));
    dir_.WriteFile("elsewhere/hidden.bmp", BmpFile(Filled(50, 50, 0, 0, 0)));
    // A link to a folder; hidden.bmp must never appear among the outputs.
    fs::create_directory_symlink(dir_.path() / "elsewhere", src_ / "link");
  }
  std::string Out(const std::string& name = "") const { return (dir_.path() / "out" / name).string(); }

  tTempDir dir_;
  fs::path src_;
};

TEST_F(ScaleFolder, ScalesAFolderInListOrderIntoJpegAndBmpFiles) {
  const auto r =
      Scale({"--out", Out(), "--width", "100", "--height", "100", "--jpeg", "--bmp", "--recursive", src_.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // JPEG first, then PNG, then BMP by path; the second "photo" is numbered.
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{Out("photo.BMP"), Out("photo.JPG"), Out("image.BMP"), Out("image.JPG"),
                                      Out("photo (2).BMP"), Out("photo (2).JPG"), Out("wide.BMP"), Out("wide.JPG")}));
  // Fitted into 100 x 100: 400 x 200 gives 100 x 50, 200 x 400 gives 50 x 100.
  const std::string wide = ReadFileBytes(Out("wide.BMP")), tall = ReadFileBytes(Out("photo (2).BMP"));
  ASSERT_GE(wide.size(), 54u);
  ASSERT_GE(tall.size(), 54u);
  // 400 x 200 fitted into 100 x 100 takes the factor min(100/400, 100/200) = 0.25, which gives 100
  // x 50.
  EXPECT_EQ(std::make_pair(int(wide[18]), int(wide[22])), std::make_pair(100, 50));
  EXPECT_EQ(std::make_pair(int(tall[18]), int(tall[22])), std::make_pair(50, 100));
  EXPECT_EQ(ReadJpegHeader(ReadFileBytes(Out("wide.JPG"))).components, 3);

  // A second run never overwrites: every name gets the next number.
  const auto again = Scale({"--out", Out(), "--width", "100", "--height", "100", src_.string()});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(Lines(again.out),
            (std::vector<std::string>{Out("photo (3).JPG"), Out("image (2).JPG"), Out("wide (2).JPG")}));
  // The BMP from the first run is left as it was.
  EXPECT_EQ(ReadFileBytes(Out("wide.BMP")), wide);
}

TEST_F(ScaleFolder, ModesTypesAndGreyPictures) {
  dir_.WriteFile("grey/grey.bmp", BmpFile(Filled(64, 48, 90, 92, 95)));
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> outputs;
    int width, height;
  } cases[] = {
      {{"--mode", "width", "--width", "80", "--height", "1"}, "src/wide.bmp", {"wide.BMP"}, 80, 40},
      {{"--mode", "height", "--width", "1", "--height", "80"}, "src/wide.bmp", {"wide.BMP"}, 160, 80},
      {{"--mode", "stretch", "--width", "33", "--height", "44"}, "src/wide.bmp", {"wide.BMP"}, 33, 44},
      // Only the chosen types are taken from a folder.
      {{"--types", "png", "--mode", "stretch", "--width", "10", "--height", "10"}, "src", {"image.BMP"}, 10, 10},
  };
  for (const Case& c : cases) {
    // Emptying the folder before each case keeps the names unnumbered.
    fs::remove_all(Out());
    fs::create_directory(Out());
    std::vector<std::string> args = {"--out", Out(), "--bmp", (dir_.path() / c.input).string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Scale(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> expected;
    for (const auto& o : c.outputs) expected.push_back(Out(o));
    EXPECT_EQ(Lines(r.out), expected) << c.args[1];
    const std::string bmp = ReadFileBytes(expected.at(0));
    ASSERT_GE(bmp.size(), 54u);
    // Two little-endian bytes form each size, so values above 255 would be read correctly too.
    EXPECT_EQ(uint8_t(bmp[18]) + 256 * uint8_t(bmp[19]), c.width) << c.args[1];
    EXPECT_EQ(uint8_t(bmp[22]) + 256 * uint8_t(bmp[23]), c.height) << c.args[1];
  }
  // The channels differ by at most 5 (90, 92 and 95 plus the same shade), and the JPEG comes out
  // with one component.
  const auto grey = Scale({"--out", Out(), "--width", "32", "--height", "32", (dir_.path() / "grey").string()});
  ASSERT_EQ(grey.exit_code, 0) << grey.err;
  EXPECT_EQ(ReadJpegHeader(ReadFileBytes(Out("grey.JPG"))).components, 1);
}

TEST_F(ScaleFolder, FailuresAreListedAtTheEndAndExitWithOne) {
  // The sources themselves are the target: "photo.bmp" must survive as it is.
  const std::string before = ReadFileBytes(src_ / "photo.bmp");
  // With the target folder equal to the source folder, exit code 0 shows two things. The left-out
  // notes.jpg is no failure. "photo.BMP" is a different name from the source "photo.bmp" on this
  // case-sensitive file system.
  const auto same = Scale({"--out", src_.string(), "--width", "20", "--height", "20", "--bmp", src_.string()});
  ASSERT_EQ(same.exit_code, 0) << same.err;
  EXPECT_EQ(ReadFileBytes(src_ / "photo.bmp"), before);
  EXPECT_EQ(Lines(same.out), (std::vector<std::string>{src_.string() + "/photo.BMP", src_.string() + "/image.BMP",
                                                       src_.string() + "/wide.BMP"}));

  const std::string missing = (dir_.path() / "nowhere").string();
  // One source whose saving fails, one missing source and one text file, all into a target folder
  // that does not exist.
  const auto r = Scale({"--out", missing, "--width", "20", "--height", "20", (src_ / "wide.bmp").string(),
                        (src_ / "gone.png").string(), (src_ / "notes.jpg").string()});
  EXPECT_EQ(r.exit_code, 1);
  // Nothing was written, so standard output stays empty.
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("\"" + missing + "/wide.JPG\": Error (saving): No such file or directory\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("gone.png\": No such file or directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("notes.jpg\" is no picture of the chosen types"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(missing));
}

// A file cut short is scaled as far as it can be read, as the scan takes it,
// and named with the decoder's complaint; the run then exits with 1.
TEST_F(ScaleFolder, DamagedPicturesAreScaledAndNamed) {
  const std::string whole = ReadFileBytes(kFormats + "jpeg.jpg");
  // The first three fifths of a valid JPEG.
  const std::string cut = dir_.WriteFile("cut.jpg", whole.substr(0, whole.size() * 3 / 5)).string();
  const auto r = Scale({"--out", Out(), "--width", "20", "--height", "20", cut, (src_ / "wide.bmp").string()});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{Out("cut.JPG"), Out("wide.JPG")}));
  EXPECT_THAT(Lines(r.err), ::testing::Contains(::testing::MatchesRegex(
                                "\"" + cut + "\": damaged picture: .+; scaled as far as it could be read")));
  // A damaged picture is not counted as an error, but it still makes the exit code 1.
  EXPECT_THAT(r.err, ::testing::HasSubstr("errors 0, damaged pictures 1"));
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("wide.bmp\": damaged")));
}

TEST(ZoomwellScale, WrongUsageExitsWithTwo) {
  tTempDir dir;
  const std::string out = dir.path().string();
  const std::vector<std::vector<std::string>> cases = {
      {"--out", out, "--height", "10", out},                        // no width
      {"--out", out, "--width", "0", "--height", "10", out},        // width below 1
      {"--out", out, "--width", "1000000", "--height", "10", out},  // width above 999999
      {"--width", "10", "--height", "10", out},                     // no target folder
      {"--out", out, "--width", "10", "--height", "10"},            // no sources
      {"--out", out, "--width", "10", "--height", "10", "--quality", "4", out},
      {"--out", out, "--width", "10", "--height", "10", "--mode", "fill", out},
      {"--out", out, "--width", "10", "--height", "10", "--types", "JPEG,BOGUS", out},
  };
  for (const auto& c : cases) {
    const auto r = Scale(c);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    // Each wrong call prints the usage text.
    EXPECT_NE(r.err.find("Usage: zoomwell scale"), std::string::npos) << r.err;
  }
}

// A photo on a faint checker pattern: the pattern goes as border (the line
// test's rule, which the scan's thumbs depend on), and the command names the
// file and the option that keeps it. A picture that loses less says nothing.
TEST(ScaleCommand, NamesPicturesWhoseBorderRemovalTookMoreThanAQuarter) {
  tTempDir dir;
  fs::create_directories(dir.path() / "out");
  const tBitmap24 framed = testing::MakePhotoOnFaintPattern(3);
  const std::string framed_file = dir.WriteFile("framed.bmp", BmpFile(framed)).string();
  const std::string whole_file = dir.WriteFile("whole.bmp", BmpFile(Filled(400, 300, 10, 100, 150))).string();
  const std::string out = (dir.path() / "out").string();

  const auto r = Scale({"--out", out, "--width", "100", "--height", "100", framed_file, whole_file});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 2u);  // both scaled
  // 282 of 400 columns and 212 of 300 rows are both above a quarter (100 and 75).
  EXPECT_THAT(Lines(r.err), ::testing::Contains("\"" + framed_file +
                                                "\": border removal took 282 of 400 columns and 212 of 300 rows; "
                                                "scale it again with --keep-borders to keep them"));
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr(whole_file)));

  const auto kept = Scale({"--out", out, "--width", "100", "--height", "100", "--keep-borders", framed_file});
  ASSERT_EQ(kept.exit_code, 0) << kept.err;
  // --keep-borders skips the removal, so no message is printed.
  EXPECT_THAT(kept.err, ::testing::Not(::testing::HasSubstr("border removal")));
}

}  // namespace
}  // namespace paravis
