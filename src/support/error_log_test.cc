/*
 * Tests error log files under a clock fixed by the fixture, with the folder taken from
 * XDG_STATE_HOME. The checks cover the file name and its same-millisecond letter, the CR LF layout
 * of heading, extra lines and provider sections, and the heading's copy in the debug ring buffer.
 * They also cover the demangled exception class, the program-name folder, the default provider's
 * note, and the filesystem_error raised when the folder cannot be created. Tests that change the
 * program name, provider or environment set them back themselves.
 */
#include "support/error_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/debug_log.h"
#include "support/exception_stack_frame_logging.h"
#include "support/program_info.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

using testing::ReadFileBytes;

fs::path ErrLogFolder(const std::string& program = "Paravis") {
  return fs::path(std::getenv("XDG_STATE_HOME")) / program;
}

// A fixed clock: 2007-03-14 10:15:30.045 UTC.
int64_t FixedMs() { return 1173867330045; }

class ErrorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stamp in another millisecond first, so that the fixed one starts at "A".
    diagnostics_testing::SetClock([]() -> int64_t { return 0; });
    GetTimeStampFileName();
    diagnostics_testing::SetClock(FixedMs);
  }
  void TearDown() override {
    // Restores the ring buffer and the real clock, so later tests see neither the fixed time nor
    // these lines.
    ResetOutputDebugStrRingBuffer(1000);
    diagnostics_testing::SetClock(nullptr);
  }
  static std::vector<std::string> Buffer() {
    std::vector<std::string> lines;
    GetDebugOutputBuffer(lines);
    return lines;
  }
};

TEST_F(ErrorLog, ErrorLogsInTheSameMillisecondDifferInTheLetter) {
  // Emptied first, so the heading written by the first log is lines[0].
  ResetOutputDebugStrRingBuffer(1000);
  OutputDebugStr(kDebugLevel, "before the failure");
  std::vector<std::string> extra = {"file: /pictures/a.jpg", "size: 17"};
  std::string first = ErrorLogFile(nullptr, "Class_PVI", "Reorganize", &extra);
  std::string second = ErrorLogFile(nullptr, "Class_PVI", "Reorganize", nullptr, "sub");
  // Both logs fall in the same fixed millisecond, and the letter goes on from A to B although the
  // second goes into "sub".
  EXPECT_EQ(first, (ErrLogFolder() / "2007_03_14 10,15,30;045;A.ErrLog").string());
  EXPECT_EQ(second, (ErrLogFolder() / "sub" / "2007_03_14 10,15,30;045;B.ErrLog").string());

  std::string log = ReadFileBytes(first);
  // rfind from position 0 succeeds only for a prefix match.
  EXPECT_EQ(log.rfind("fake-Exception \"fake\" in Class_PVI.Reorganize\r\n"
                      "----- logged by NeedfulThings.ErrorLogFile -----\r\n"
                      "file: /pictures/a.jpg\r\nsize: 17\r\n---\r\n",
                      0),
            0u)
      << log;
  // Every line ends in CR LF: the first LF directly follows a CR, and both characters occur
  // equally often.
  EXPECT_EQ(log.find('\n', 0), log.find("\r\n", 0) + 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::count(log.begin(), log.end(), '\r'));
  // These sections come from the provider that the stack-frame logging unit installs when linked.
  EXPECT_NE(log.find("*** OuputDebugString history ***\r\n"), std::string::npos);
  EXPECT_NE(log.find(": D| before the failure\r\n"), std::string::npos);
  EXPECT_NE(log.find("*** SVN Files ***\r\n"), std::string::npos);
  // The heading went into the ring buffer as an error line, too.
  auto lines = Buffer();
  EXPECT_NE(lines[0].find("E| !! fake-Exception \"fake\" in Class_PVI.Reorganize"), std::string::npos) << lines[0];
}

TEST_F(ErrorLog, ErrorLogNamesTheExceptionAndTheProgramFolder) {
  // Declared inside the test, so its demangled name is qualified, and only the "tPVI.GetItem"
  // ending is looked for.
  struct tPVI {};
  SetProgramName("Zoomwell");
  std::string path;
  try {
    throw std::out_of_range("index 7 beyond 3");
  } catch (const std::exception& e) {
    path = ErrorLogFile(&e, typeid(tPVI), "GetItem");
  }
  // Restored before the checks so that later tests write under the usual folder.
  SetProgramName("Paravis");
  EXPECT_EQ(fs::path(path).parent_path(), ErrLogFolder("Zoomwell"));
  std::string log = ReadFileBytes(path);
  EXPECT_EQ(log.rfind("std::out_of_range-Exception \"index 7 beyond 3\" in ", 0), 0u) << log;
  EXPECT_NE(log.find("tPVI.GetItem\r\n"), std::string::npos);
}

TEST_F(ErrorLog, DefaultProviderSaysTheStackUnitIsMissing) {
  // The log written next uses the default provider; the call after it reinstalls the real one for
  // later tests.
  SetExceptionStackFrameProc(nullptr);  // back to the default
  std::vector<std::string> lines;
  DefaultExceptionStackFrameProc(lines, nullptr);
  std::string path = ErrorLogFile(nullptr, "Unit", "Method");
  InstallExceptionStackFrameLogging();  // as at start
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "!! no ExceptionStackFrameProc assigned in NeedfulThings (Unit "
            "ExceptionStackFrameLogging is not part "
            "of the project! !!");
  EXPECT_NE(ReadFileBytes(path).find(lines[0]), std::string::npos);
}

TEST_F(ErrorLog, UnwritableFolderRaises) {
  testing::tTempDir dir;
  // A file named like the program folder makes create_directories fail inside the temporary state
  // folder.
  dir.WriteFile("Paravis", "a file where the folder should be");
  std::string saved = std::getenv("XDG_STATE_HOME");
  ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  EXPECT_THROW(ErrorLogFile(nullptr, "Unit", "Method"), std::filesystem::filesystem_error);
  ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace paravis
