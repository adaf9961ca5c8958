/*
 * Runs the built zoomwell program's thumb command as a separate process and checks what it leaves
 * behind. The written BMP files are compared byte for byte with stored reference thumbs, and the
 * printed line is parsed and checked. The tests also check that options change the job, that
 * failed jobs exit with 1 and usage errors with 2, and that no output file is left after a
 * failure. Each test writes only into its own tTempDir.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/thread_zoomwell.h"
#include "imaging/crc32.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::tTempDir;

const std::string kFormats = PARAVIS_TESTDATA "/formats/";
const std::string kThumbs = PARAVIS_TESTDATA "/thumbs/";

TEST(ZoomwellThumb, WritesTheThumbAndPrintsCrcGreyAndWork) {
  tTempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string input, expected;
  } cases[] = {
      {{}, "bmp.bmp", "bmp_24x24.bmp"},
      {{"--size", "20x20", "--no-stretch"}, "jpeg.jpg", "jpeg_fit_20x20.bmp"},
  };
  for (const Case& c : cases) {
    const std::string out = (dir.path() / ("out_" + c.expected)).string();
    // Options are appended after FILE and OUT.bmp, so the command must accept them after the
    // positional arguments.
    std::vector<std::string> argv = {BuiltProgram("src/scaler/zoomwell").string(), "thumb", kFormats + c.input, out};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = RunProgram(argv);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(kThumbs + c.expected)) << c.input;
    const std::string file = ReadFileBytes(kFormats + c.input);
    char crc[16];
    // The expected line start is built the way the program prints it: the input file's CRC as 8
    // hex digits, then a tab. rfind(crc, 0) == 0 means the output begins with it.
    std::snprintf(crc, sizeof crc, "%08" PRIX32 "\t", CalcCRC(file.data(), file.size()));
    EXPECT_EQ(r.out.rfind(crc, 0), 0u) << r.out;
    // grey flag, then the work counter, then the end of the line
    int grey = -1;
    long work = 0;
    // Offset 9 skips the 8 CRC digits and the tab that follows them.
    EXPECT_EQ(std::sscanf(r.out.c_str() + 9, "%d\t%ld", &grey, &work), 2) << r.out;
    EXPECT_EQ(grey, 0);
    EXPECT_GT(work, 0);
    EXPECT_EQ(r.out.back(), '\n');
  }
}

TEST(ZoomwellThumb, OptionsReachTheJob) {
  tTempDir dir;
  const std::string in = kThumbs + "framed_photo.bmp";
  auto run = [&](std::vector<std::string> extra) {
    const std::string out = (dir.path() / "t.bmp").string();
    std::vector<std::string> argv = {BuiltProgram("src/scaler/zoomwell").string(), "thumb", in, out};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const auto r = RunProgram(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return ReadFileBytes(out);
  };
  const std::string exact = run({});
  EXPECT_EQ(exact, ReadFileBytes(kThumbs + "framed_photo_24x24.bmp"));
  // For this picture, each option on its own must change the bytes that are written.
  for (const char* option : {"--no-borders", "--no-autolevel"}) EXPECT_NE(run({option}), exact) << option;
  // A 24-bit BMP file has 54 bytes of headers (14 + 40) followed by 3 bytes per pixel. Rows of 8 *
  // 3 = 24 bytes are already a multiple of 4 and need no padding, so the file is 54 + 144 = 198
  // bytes.
  EXPECT_EQ(run({"--size", "8x6"}).size(), 54u + 8 * 6 * 3);
}

TEST(ZoomwellThumb, FailuresAndWrongUsage) {
  tTempDir dir;
  const auto garbage = dir.WriteFile("garbage.jpg", std::string(500, 'x'));
  const std::string out = (dir.path() / "never.bmp").string();
  const std::string zoomwell = BuiltProgram("src/scaler/zoomwell").string();

  auto r = RunProgram({zoomwell, "thumb", garbage.string(), out});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("unknown picture format"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("garbage.jpg"), std::string::npos) << r.err;

  r = RunProgram({zoomwell, "thumb", (dir.path() / "missing.png").string(), out});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("missing.png"), std::string::npos) << r.err;

  // "0x24" has a zero width, "24" has no second number, "24x24x" has a trailing character, and
  // "axb" has no number at all. Each of these is a usage error with exit code 2.
  for (const char* size : {"0x24", "24", "24x24x", "axb"}) {
    r = RunProgram({zoomwell, "thumb", kFormats + "bmp.bmp", out, "--size", size});
    EXPECT_EQ(r.exit_code, 2) << size;
  }
  // OUT.bmp is missing here; the next line names an unknown command.
  EXPECT_EQ(RunProgram({zoomwell, "thumb", kFormats + "bmp.bmp"}).exit_code, 2);
  EXPECT_EQ(RunProgram({zoomwell, "frobnicate"}).exit_code, 2);
  // The failed and refused runs above all used this path for their output.
  EXPECT_FALSE(std::filesystem::exists(out));
  // Nothing half-written is left in the folder.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "garbage.jpg");
}

}  // namespace
}  // namespace paravis
