/*
 * Runs the built paravis-cli binary's crc command in a child process and checks its stdout, stderr
 * and exit code. Each readable file gets one line. Each unreadable file gets its own error message
 * and makes the exit code 1. A call without files is a usage error with exit code 2.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::RunProgram;
using testing::tTempDir;

const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();

// Each line is the CRC as eight uppercase hex digits, the byte count and the path, separated by
// tabs. An empty file gives 00000000 and 0, and a space in a path is printed as it is.
TEST(CrcCommand, PrintsCrcSizeAndPathPerFile) {
  tTempDir dir;
  auto nine = dir.WriteFile("nine.txt", "123456789").string();
  auto empty = dir.WriteFile("empty", "").string();
  auto spaced = dir.WriteFile("with space.jpg", "abc").string();
  auto r = RunProgram({kCli, "crc", nine, empty, spaced});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "CBF43926\t9\t" + nine + "\n" +       //
                       "00000000\t0\t" + empty + "\n" +  //
                       "352441C2\t3\t" + spaced + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(CrcCommand, UnreadableFilesAreNamedAndTheOthersStillDone) {
  tTempDir dir;
  auto good = dir.WriteFile("good", "abc").string();
  auto missing = (dir.path() / "missing").string();
  auto folder = dir.path().string();
  // The readable file sits between two failing operands, so its output line shows that processing
  // goes on past an error.
  auto r = RunProgram({kCli, "crc", missing, good, folder});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "352441C2\t3\t" + good + "\n");
  EXPECT_NE(r.err.find(missing + "\". No such file or directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(folder + "\". Is a directory"), std::string::npos) << r.err;

  if (::geteuid() != 0) {  // root reads everything
    auto locked = dir.WriteFile("locked", "x").string();
    ::chmod(locked.c_str(), 0);
    r = RunProgram({kCli, "crc", locked});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
  }
}

TEST(CrcCommand, UsageAndHelp) {
  auto help = RunProgram({kCli, "crc", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: paravis-cli crc FILE..."), std::string::npos);
  auto none = RunProgram({kCli, "crc"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_NE(none.err.find("no file given"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace paravis
