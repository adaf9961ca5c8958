/*
 * Tests the render command by running the built command-line program as a child process and
 * checking the BMP it writes. Each test passes an input picture and an output path to RunProgram,
 * checks the exit code (0 on success, 1 when the input cannot be loaded, 2 on a usage error), and
 * reads width, height and bit depth from the written header with Le32. The inputs come from the
 * formats test-data folder. Each test works in its own temporary folder, so the files left behind
 * can be counted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "imaging/graphic_loader.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::tTempDir;
namespace fs = std::filesystem;

// Path of the built program, resolved once when the test binary starts and shared by every test
// below.
const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();
const std::string kFormats = std::string(PARAVIS_TESTDATA) + "/formats/";

// Reads four bytes from position at as a little-endian unsigned value. Each char goes through
// uint8_t first, so a byte above 0x7F does not sign-extend; for example, bytes A0 00 00 00 give
// 160. The caller must make sure that at + 4 does not pass the end of s.
uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

TEST(Render, WritesThePictureAsA24BitBmp) {
  tTempDir dir;
  const std::string out = (dir.path() / "out.bmp").string();
  auto r = RunProgram({kCli, "render", kFormats + "png.png", out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string bmp = ReadFileBytes(out);
  // 54 bytes are the 14-byte BMP file header plus the 40-byte info header; checking this first
  // keeps the reads at offsets 18, 22 and 28 inside the string.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(Le32(bmp, 18), 160u);
  EXPECT_EQ(Le32(bmp, 22), 120u);
  EXPECT_EQ(uint8_t(bmp[28]), 24);
  // At 24 bits each row holds 160 × 3 = 480 bytes, already a multiple of 4, so there is no
  // padding: 54 + 57600 bytes means no palette and nothing after the pixels.
  EXPECT_EQ(bmp.size(), 54u + 480u * 120u);
  // The written file reads back as the same picture.
  auto original = LoadGenericGraphic(kFormats + "png.png", true);
  auto written = LoadGenericGraphic(out, true);
  ASSERT_TRUE(original && written);
  // Compares the decoded pixels of both files, so the BMP has to hold exactly the PNG's picture.
  EXPECT_EQ(original->bitmap, written->bitmap);
  // Only the result is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Render, ScaleReducesJpegWhileDecoding) {
  tTempDir dir;
  const std::string out = (dir.path() / "small.bmp").string();
  // With --scale 8 the 160 × 120 JPEG comes out as 20 × 15, as the next checks require.
  auto r = RunProgram({kCli, "render", kFormats + "jpeg.jpg", out, "--scale", "8"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string bmp = ReadFileBytes(out);
  EXPECT_EQ(Le32(bmp, 18), 20u);
  EXPECT_EQ(Le32(bmp, 22), 15u);
  // A factor of 3 is refused as a usage error (exit 2), as is a call without an output path.
  EXPECT_EQ(RunProgram({kCli, "render", kFormats + "jpeg.jpg", out, "--scale", "3"}).exit_code, 2);
  EXPECT_EQ(RunProgram({kCli, "render", kFormats + "jpeg.jpg"}).exit_code, 2);
}

// The phone, web and camera formats, under names that say nothing: rendered
// as the pictures they are; cut short: refused with the format's error.
TEST(Render, PhoneWebAndCameraFormats) {
  tTempDir dir;
  const std::string dng = (dir.path() / "shot.dng").string();
  // Builds a DNG from the test JPEG with a helper program; below, this raw file is expected to
  // render at 80 × 60.
  auto made = RunProgram({BuiltProgram("src/imaging/paravis-make-test-dng").string(), kFormats + "jpeg.jpg", dng});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const struct {
    std::string file;
    uint32_t width, height;
    const char* error;
  } cases[] = {
      {kFormats + "webp.webp", 160, 120, "WebP:"},
      {kFormats + "heic.heic", 160, 120, "HEIF:"},
      {kFormats + "avif.avif", 160, 120, "AVIF:"},
      {kFormats + "jxl.jxl", 160, 120, "JPEG XL:"},
      // The raw library already refuses the head of a raw file whose data
      // is cut off: the file counts as no picture.
      {dng, 80, 60, "unknown picture format!"},
  };
  for (const auto& c : cases) {
    // Each source is copied to the same neutral name, so the format must be recognised from the
    // content; the copy is overwritten on each pass.
    const std::string input = dir.WriteFile("picture.dat", ReadFileBytes(c.file)).string();
    const std::string out = (dir.path() / "out.bmp").string();
    auto r = RunProgram({kCli, "render", input, out});
    ASSERT_EQ(r.exit_code, 0) << c.file << ": " << r.err;
    const std::string bmp = ReadFileBytes(out);
    EXPECT_EQ(Le32(bmp, 18), c.width) << c.file;
    EXPECT_EQ(Le32(bmp, 22), c.height) << c.file;

    const std::string whole = ReadFileBytes(c.file);
    // Keeps the first two thirds by integer arithmetic; for example, a 3000-byte file becomes 2000
    // bytes.
    const std::string cut = dir.WriteFile("cut.dat", whole.substr(0, whole.size() * 2 / 3)).string();
    r = RunProgram({kCli, "render", cut, out});
    EXPECT_EQ(r.exit_code, 1) << c.file;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.file << ": " << r.err;
  }
}

TEST(Render, UnloadableInputFailsNamingTheFileAndKeepsTheOldOutput) {
  tTempDir dir;
  const std::string out = (dir.path() / "out.bmp").string();
  // An existing output with known content, so each case can show that a failed render leaves it
  // untouched.
  dir.WriteFile("out.bmp", "old");
  struct {
    std::string input;
    const char* reason;
  } cases[] = {
      {dir.WriteFile("notes.jpg", "plain text, not a picture").string(), "unknown picture format!"},
      {dir.WriteFile("cut.png", ReadFileBytes(kFormats + "png.png").substr(0, 60)).string(), "PNG:"},
      {(dir.path() / "missing.gif").string(), "missing.gif"},
  };
  for (const auto& c : cases) {
    auto r = RunProgram({kCli, "render", c.input, out});
    EXPECT_EQ(r.exit_code, 1) << c.input;
    // The message must contain the full input path as well as the reason; for the missing file the
    // reason is that path's file name.
    EXPECT_NE(r.err.find(c.input), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(out), "old");
  }
}

}  // namespace
}  // namespace paravis
