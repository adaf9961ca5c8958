/*
 * Runs the built paravis-cli identify command as a child process on fixture pictures copied into
 * temporary folders, and checks its exact stdout, stderr and exit code. Each plain output line
 * holds the type number, format name, width, height, bits per pixel and path, separated by tabs;
 * --json writes the same fields as an array of objects. The tests cover the order of a folder walk
 * and which entries it lists, a path that cannot be opened, how path bytes are escaped in JSON, a
 * header that claims more pixels than the limit, the /proc and /sys pseudo file systems, and usage
 * errors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::BuiltProgram;
using testing::RunProgram;
using testing::tTempDir;

const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();
const fs::path kFormats = fs::path(PARAVIS_TESTDATA) / "formats";

// Returns the bytes of a named file in the testdata formats folder, so that each test can write
// its own copy under a name and folder of its choosing.
std::string Fixture(const char* name) { return testing::ReadFileBytes(kFormats / name); }

TEST(IdentifyCommand, WalksFoldersInByteOrderListingRegularFilesOnly) {
  tTempDir outside;
  // The JPEG sits outside the walked folder, so it can appear only through the symlink, under the
  // link's path.
  const auto jpeg = outside.WriteFile("x.jpg", Fixture("jpeg.jpg"));
  tTempDir dir;
  const fs::path& root = dir.path();
  dir.WriteFile("B.gif", Fixture("gif.gif"));
  dir.WriteFile("a.txt", "not a picture\n");
  fs::create_directories(root / "a");
  dir.WriteFile("a/z.png", Fixture("png.png"));
  fs::create_directories(root / "sub/deep");
  dir.WriteFile("sub/deep/renamed.dat", Fixture("tga.tga"));
  fs::create_directory_symlink(root / "a", root / "link-to-folder");  // never followed
  fs::create_symlink(jpeg, root / "link.jpg");                        // a file: listed
  // Opening a FIFO for reading blocks until a writer appears, so this test would hang if the walk
  // opened it.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);              // skipped, never opened

  const std::string r_ = root.string() + "/";
  auto r = RunProgram({kCli, "identify", root.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Byte order puts "B.gif" before "a.txt" ('B' 0x42 < 'a' 0x61), and "a.txt" before "a/z.png"
  // ('.' 0x2E < '/' 0x2F). The text file gets the zero line and still exit code 0. The TGA is
  // recognised by its content despite the .dat name.
  EXPECT_EQ(r.out, "3\tGIF\t160\t120\t7\t" + r_ + "B.gif\n" +           //
                       "0\t?\t0\t0\t0\t" + r_ + "a.txt\n" +             //
                       "6\tPNG\t160\t120\t24\t" + r_ + "a/z.png\n" +    //
                       "1\tJPEG\t160\t120\t24\t" + r_ + "link.jpg\n" +  //
                       "11\tTarga\t160\t120\t24\t" + r_ + "sub/deep/renamed.dat\n");
  EXPECT_EQ(r.err, "");
}

// A missing path gets the zero line in its argument position, the other paths are still
// identified, and the exit code becomes 1.
TEST(IdentifyCommand, UnopenableFileGivesTheZeroLineAndExitCode1) {
  tTempDir dir;
  const auto png = dir.WriteFile("p.png", Fixture("png.png")).string();
  const auto missing = (dir.path() / "missing.jpg").string();
  const auto gif = dir.WriteFile("g.gif", Fixture("gif.gif")).string();
  auto r = RunProgram({kCli, "identify", png, missing, gif});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "6\tPNG\t160\t120\t24\t" + png + "\n" +   //
                       "0\t?\t0\t0\t0\t" + missing + "\n" +  //
                       "3\tGIF\t160\t120\t7\t" + gif + "\n");
  // Only the end of the message is checked: the quoted path followed by the system's error text.
  EXPECT_NE(r.err.find(missing + "\". No such file or directory"), std::string::npos) << r.err;
}

TEST(IdentifyCommand, JsonKeepsUtf8AndEscapesOtherBytes) {
  tTempDir dir;
  dir.WriteFile("gr\xc3\xbcn \"q\".png", Fixture("png.png"));
  dir.WriteFile("raw\xff.wmf", Fixture("wmf.wmf"));
  auto r = RunProgram({kCli, "identify", "--json", dir.path().string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string p = dir.path().string() + "/";
  EXPECT_EQ(r.out,
            "[\n"
            "  {\"type\": 6, \"name\": \"PNG\", \"width\": 160, \"height\": 120, \"bpp\": 24, \"path\": \"" +
                p +
                "gr\xc3\xbcn \\\"q\\\".png\"},\n"
                "  {\"type\": 4, \"name\": \"xMF\", \"width\": 0, \"height\": 0, \"bpp\": 0, \"path\": \"" +
                p +
                "raw\\udcff.wmf\"}\n"
                "]\n");
  tTempDir empty;
  // An empty folder still yields a valid JSON array.
  EXPECT_EQ(RunProgram({kCli, "identify", "--json", empty.path().string()}).out, "[]\n");
}

TEST(IdentifyCommand, PictureOverThePixelLimitIsListedAndMarked) {
  tTempDir dir;
  std::string png = Fixture("png.png");
  // In a PNG, the IHDR width is the big-endian 32-bit value at bytes 16 to 19, and the height is
  // at 20 to 23. Byte 16 of the 160-pixel fixture is already 0, so 00 01 00 00 gives 65536.
  png[17] = 0x01, png[18] = png[19] = 0;  // 65536 x 65536
  png[21] = 0x01, png[22] = png[23] = 0;
  const auto path = dir.WriteFile("huge.png", png).string();
  auto r = RunProgram({kCli, "identify", path});
  // Being over the limit is only a warning: the line is still printed and the exit code stays 0.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "6\tPNG\t65536\t65536\t24\t" + path + "\n");
  EXPECT_NE(r.err.find(path + "\": 65536 x 65536 pixels exceed the limit"), std::string::npos) << r.err;
}

TEST(IdentifyCommand, NeverEntersProcOrSysfs) {
  for (const char* pseudo : {"/proc", "/sys"}) {
    // Systems without the folder skip that case. Where it exists, the walk must print nothing and
    // exit with 0.
    if (!fs::is_directory(pseudo)) continue;
    auto r = RunProgram({kCli, "identify", pseudo});
    EXPECT_EQ(r.exit_code, 0) << pseudo << r.err;
    EXPECT_EQ(r.out, "") << pseudo;
  }
}

TEST(IdentifyCommand, UsageAndHelp) {
  auto help = RunProgram({kCli, "identify", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: paravis-cli identify [--json] PATH..."), std::string::npos);
  // No path and an unknown option are both usage errors, with exit code 2.
  auto none = RunProgram({kCli, "identify"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_NE(none.err.find("no PATH given"), std::string::npos) << none.err;
  EXPECT_EQ(RunProgram({kCli, "identify", "--xml", "."}).exit_code, 2);
}

}  // namespace
}  // namespace paravis
