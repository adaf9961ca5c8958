/*
 * Unit tests for the shared helpers: owning string lists, the growing string builder, number and
 * id formatting, program version and folder, temporary names and the delete-at-exit list,
 * time-stamp names, the debug ring buffer, error log files and the source-unit registry. Tests
 * that check time stamps use ClockFixture, which swaps in a fixed clock so that stamps and log
 * names can be compared as exact strings. RingBufferFixture builds on it and sets the ring buffer
 * back to 1000 slots after each test, because the buffer is process-wide state that every test
 * shares. Deletion at program end is checked by running a separate helper program.
 */
#include "support/needful_things.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/einfmsg.h"
#include "support/exception_stack_frame_logging.h"
#include "support/source_units.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

// The folder the error log files are expected in: the program name below XDG_STATE_HOME, which
// must be set while the tests run because its value goes straight into fs::path.
fs::path ErrLogFolder(const std::string& program = "Paravis") {
  return fs::path(std::getenv("XDG_STATE_HOME")) / program;
}

// A fixed clock: 2007-03-14 10:15:30.045 UTC.
int64_t FixedClock() { return 1173867330045; }

// Installs the fixed clock before each test and removes it afterwards, so that no later test sees
// the frozen time.
class ClockFixture : public ::testing::Test {
 protected:
  void SetUp() override { diagnostics_testing::SetClock(FixedClock); }
  void TearDown() override { diagnostics_testing::SetClock(nullptr); }
};

// ---- Lists and strings ---------------------------------------------------------

TEST(ObjectOwningStringList, ClearFreesObjectsFirstEntryFirstAndDestructionClears) {
  std::vector<std::string> freed;
  // Adds its name to the shared log when destroyed, so the test sees which owned objects were
  // freed and in what order.
  struct Tracked : tListObject {
    Tracked(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~Tracked() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
  };
  {
    tObjectOwningStringList list;
    list.Add("one", std::make_unique<Tracked>(freed, "1"));
    list.Add("no object");
    list.Add("three", std::make_unique<Tracked>(freed, "3"));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Objects(1), nullptr);
    EXPECT_EQ(list.Strings(2), "three");
    // Clear frees the owned objects in entry order; the entry added without an object frees
    // nothing, so the log holds "1" then "3".
    list.Clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"1", "3"}));
    EXPECT_TRUE(list.Empty());
    // Added after Clear and never cleared by hand, so it is freed only when the list goes out of
    // scope, which shows that destruction clears too.
    list.Add("four", std::make_unique<Tracked>(freed, "4"));
  }
  EXPECT_EQ(freed, (std::vector<std::string>{"1", "3", "4"}));
}

TEST(FastConcatString, GrowthRuleAndRightStr) {
  TFastConcatString s;
  s.Append("");
  EXPECT_EQ(s.Capacity(), 0u);  // empty text changes nothing
  s.Append("abc");
  // A default builder starts with capacity 0; the first text that is not empty raises it straight
  // to 4096, although only 3 bytes are needed.
  EXPECT_EQ(s.Capacity(), 4096u);
  s.Append(std::string(4094, 'x'));  // 4097 needed: 4096 -> 6144
  EXPECT_EQ(s.Capacity(), 6144u);
  s.Append(std::string(10000, 'y'));  // 14097 needed: 6144 -> 9216 -> 13824 -> 20736
  EXPECT_EQ(s.Capacity(), 20736u);
  EXPECT_EQ(s.Length(), 14097u);

  TFastConcatString tiny(1);
  tiny.Append("abc");  // 1 -> 2 -> 3: half of 1 rounds down to 0 and must not stall
  EXPECT_EQ(tiny.Capacity(), 3u);
  EXPECT_EQ(tiny.GetString(), "abc");

  TFastConcatString small(3);
  small.Append("abcd");  // 3 -> 4
  EXPECT_EQ(small.Capacity(), 4u);
  small.AppendFmt("-%d", 42);
  EXPECT_EQ(small.GetString(), "abcd-42");

  // RightStr(n) gives the last n characters of the 7-character text "abcd-42": n of 0 or less
  // gives "", and n beyond the length gives the whole text.
  const struct {
    int64_t n;
    std::string expected;
  } cases[] = {{-1, ""},       {0, ""},        {1, "2"},         {3, "-42"},
               {7, "abcd-42"}, {8, "abcd-42"}, {1000, "abcd-42"}};
  for (const auto& c : cases) EXPECT_EQ(small.RightStr(c.n), c.expected) << c.n;

  // GetString(true) hands out the text and empties the builder but keeps its buffer, so the
  // following Clear("new") must leave the capacity unchanged.
  size_t capacity = small.Capacity();
  EXPECT_EQ(small.GetString(true), "abcd-42");
  EXPECT_EQ(small.GetString(), "");
  EXPECT_EQ(small.RightStr(3), "");
  small.Clear("new");
  EXPECT_EQ(small.GetString(), "new");
  EXPECT_EQ(small.Capacity(), capacity);
}

TEST(NeedfulThings, NumbersNamesAndVersion) {
  // IntToStr pads to the given width but never cuts a longer number (12345 stays five digits);
  // width 0 means no padding, and 64-bit negatives keep their sign.
  EXPECT_EQ(IntToStr(4, '0', 17), "0017");
  EXPECT_EQ(IntToStr(4, '0', 12345), "12345");
  EXPECT_EQ(IntToStr(3, ' ', 0), "  0");
  EXPECT_EQ(IntToStr(0, '0', -9000000000LL), "-9000000000");

  // Ids use letters and digits only; length 0 gives an empty id, and two 16-character ids are
  // expected to differ.
  EXPECT_EQ(GetRandomId(0), "");
  std::string id = GetRandomId(200);
  EXPECT_TRUE(std::regex_match(id, std::regex("[A-Za-z0-9]{200}"))) << id;
  EXPECT_NE(GetRandomId(16), GetRandomId(16));

  EXPECT_TRUE(std::regex_match(AppVersionText(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
      << AppVersionText();
  TAppVersion v = AppVersion();
  // The file-name style pads major to 4 digits, minor and release to 2 and build to 5, so it is
  // checked against the same padding done with StrFormat.
  EXPECT_EQ(AppVersionText(true),
            StrFormat("%04d_%02d_%02d;%05d", v.major, v.minor, v.release, v.build));

  std::string name;
  // The test binary is named diagnostics_test; AppPath must return its folder with a trailing "/"
  // and the name without any extension.
  std::string dir = AppPath(&name);
  EXPECT_EQ(name, "diagnostics_test");
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(fs::exists(dir + "diagnostics_test"));

  EXPECT_FALSE(GetComputerName().empty());
  EXPECT_FALSE(GetUserNameAsString().empty());
}

TEST(NeedfulThings, TemporaryFileNames) {
  testing::TempDir dir;
  const struct {
    std::string extension, suffix;
  } cases[] = {{".tmp", ".tmp"}, {"tmp", ".tmp"}, {"", ""}};
  for (const auto& c : cases) {
    // Each name is 8 letters or digits in the given folder; a missing dot is added to the
    // extension, and an empty extension adds nothing.
    std::string path = GenerateTempFileName(dir.path().string(), c.extension);
    // The dot of the suffix is escaped so that the regex matches only a literal dot.
    std::string expected = dir.path().string() + "/[A-Za-z0-9]{8}" +
                           std::regex_replace(c.suffix, std::regex("\\."), "\\.");
    EXPECT_TRUE(std::regex_match(path, std::regex(expected))) << path;
    EXPECT_FALSE(fs::exists(path));  // not created
  }
  // Without a folder the name lies in the system temporary folder; the extension "bmp" gets its
  // dot as well.
  std::string tmp = GetTemporaryFileName("bmp");
  EXPECT_TRUE(fs::equivalent(fs::path(tmp).parent_path(), fs::temp_directory_path())) << tmp;
  EXPECT_EQ(fs::path(tmp).extension(), ".bmp");
}

// Files handed to the delete-at-exit list are gone after a normal program end;
// one that cannot be deleted is logged and does not stop the others.
TEST(NeedfulThings, FilesAreDeletedAtProgramEnd) {
  // Deletion happens only when a process ends, so a helper program is run with the files as
  // arguments; its home is redirected so that its error log lands in a fresh, empty folder.
  testing::TempDir dir, home;
  auto first = dir.WriteFile("first.tmp", "1");
  // A folder with content cannot be removed by a plain delete, so it survives and produces the one
  // error log.
  auto undeletable = dir.path() / "full folder";
  fs::create_directories(undeletable / "inside");
  auto last = dir.WriteFile("last.tmp", "3");
  // A path that never existed is handed over as well; since exactly one log is expected, a missing
  // file must not produce a log.
  auto never_made = dir.path() / "never made";
  testing::ProgramOptions options;
  options.home_root = home.path();
  auto r = testing::RunProgram(
      {testing::BuiltProgram("src/support/delete_at_end_helper").string(), first.string(),
       undeletable.string(), never_made.string(), last.string()},
      options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(last));
  EXPECT_TRUE(fs::exists(undeletable / "inside"));
  std::vector<fs::path> logs;
  // The helper's error-log folder below the redirected home; every file in it is collected and
  // exactly one is expected.
  for (const auto& entry : fs::directory_iterator(home.path() / "state" / "Paravis"))
    logs.push_back(entry.path());
  ASSERT_EQ(logs.size(), 1u);
  std::string log = ReadFileBytes(logs[0]);
  // The log starts with the exception's type name, names the folder that failed and the method
  // that raised it, with CR LF line ends.
  EXPECT_EQ(log.rfind("std::filesystem::__cxx11::filesystem_error-Exception", 0), 0u) << log;
  EXPECT_NE(log.find(undeletable.string()), std::string::npos) << log;
  EXPECT_NE(log.find("in NeedfulThings.ClearFileDeleteList\r\n"), std::string::npos) << log;
}

// ---- Time stamps -----------------------------------------------------------------

TEST_F(ClockFixture, TimeStampsWithinOneMillisecondGetAdvancingLetters) {
  // With true the stamp has no letter and does not use up one; without it each call in the same
  // millisecond takes the next letter, starting at A.
  EXPECT_EQ(GetTimeStampFileName(true), "2007_03_14 10,15,30;045");
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;045;A");
  EXPECT_EQ(GetTimeStampFileName(true), "2007_03_14 10,15,30;045");  // remembers nothing
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;045;B");
  // These 23 calls take C through Y, so the next one gets Z; after Z a number follows the letter,
  // so no name repeats within a millisecond.
  for (int i = 0; i < 23; ++i) GetTimeStampFileName();
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;045;Z");
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;045;Z26");  // never a repeated name
  diagnostics_testing::SetClock([]() -> int64_t { return 1173867330046; });
  // A new millisecond starts the letters again at A.
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;046;A");
}

TEST(TimeStamps, RealClockFollowsTheRule) {
  std::string previous;
  for (int i = 0; i < 200; ++i) {
    // Uses the real clock, so which calls share a millisecond is not known in advance; each stamp
    // is checked only against the one before it.
    std::string s = GetTimeStampFileName();
    ASSERT_TRUE(std::regex_match(s, std::regex(R"(\d{4}_\d\d_\d\d \d\d,\d\d,\d\d;\d{3};[A-Z]\d*)")))
        << s;
    // The first 23 characters are the stamp up to the milliseconds; a length of 25 means a single
    // letter and no number. Within the same millisecond the letter must advance by one, and after
    // a change it must restart at ";A".
    if (!previous.empty() && previous.substr(0, 23) == s.substr(0, 23) && previous.size() == 25 &&
        s.size() == 25) {
      EXPECT_EQ(s[24], previous[24] + 1) << previous << " then " << s;
    } else if (previous.substr(0, 23) != s.substr(0, 23)) {
      EXPECT_EQ(s.substr(23), ";A");
    }
    previous = s;
  }
}

// ---- Debug lines ------------------------------------------------------------------

class RingBufferFixture : public ClockFixture {
 protected:
  // The buffer is shared by the whole process, so each test leaves it with the default 1000 slots
  // for the ones after it.
  void TearDown() override {
    ResetOutputDebugStrRingBuffer(1000);
    ClockFixture::TearDown();
  }
  static std::vector<std::string> Buffer() {
    std::vector<std::string> lines;
    GetDebugOutputBuffer(lines);
    return lines;
  }
};

TEST_F(RingBufferFixture, KeepsTheLast1000LinesNewestFirst) {
  ResetOutputDebugStrRingBuffer(1000);
  for (int i = 1; i <= 1003; ++i) OutputDebugStr(kDebugLevel, "line " + std::to_string(i));
  auto lines = Buffer();
  ASSERT_EQ(lines.size(), 1000u);
  // Each kept line gets its position as four digits: the oldest kept line is 0001 and the newest
  // 1000, so the first three of the 1003 lines were overwritten.
  EXPECT_EQ(lines.front(), "1000: 2007_03_14 10,15,30;045: D| line 1003");
  EXPECT_EQ(lines[1], "0999: 2007_03_14 10,15,30;045: D| line 1002");
  EXPECT_EQ(lines.back(), "0001: 2007_03_14 10,15,30;045: D| line 4");
}

TEST_F(RingBufferFixture, LevelsBufferFlagAndStderr) {
  // Five slots are enough for the four lines kept below, so none is overwritten.
  ResetOutputDebugStrRingBuffer(5);
  ::setenv("PARAVIS_DEBUG", "1", 1);
  ::testing::internal::CaptureStderr();
  // Debug lines are kept only with the buffer flag; warnings and errors are kept either way.
  OutputDebugStr(kDebugLevel, "dropped", false);
  OutputDebugStr(kDebugLevel, "kept");
  OutputDebugStr(kWarningLevel, "warned only", false);
  OutputDebugStr(kErrorLevel, "error");
  OutputDebugStrF(kWarningLevel, true, 0, "%d files left", 3);
  std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("PARAVIS_DEBUG");
  // With PARAVIS_DEBUG set, warnings and errors also go to stderr with their level letter, while
  // debug lines never do.
  EXPECT_EQ(err, "W| warned only\nE| error\nW| 3 files left\n");
  // Warnings and errors are kept even without the buffer flag.
  EXPECT_EQ(Buffer(), (std::vector<std::string>{"0004: 2007_03_14 10,15,30;045: W| 3 files left",
                                                "0003: 2007_03_14 10,15,30;045: E| error",
                                                "0002: 2007_03_14 10,15,30;045: W| warned only",
                                                "0001: 2007_03_14 10,15,30;045: D| kept"}));

  ::testing::internal::CaptureStderr();
  // Once PARAVIS_DEBUG is unset, not even an error line reaches stderr.
  OutputDebugStr(kErrorLevel, "quiet without PARAVIS_DEBUG");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  ResetOutputDebugStrRingBuffer(0);  // no slots: lines go nowhere, nothing breaks
  OutputDebugStr(kDebugLevel, "nowhere");
  EXPECT_TRUE(Buffer().empty());
}

// Kept out of line so that it has its own stack frame, which depth 1 resolves to this function and
// its source line.
[[gnu::noinline]] void DebugLineWithLocation() {
  OutputDebugStr(kWarningLevel, "here", true, 1);
  asm volatile("");  // no tail call: this frame must stay on the stack
}

TEST_F(RingBufferFixture, DepthAddsTheSourceLocationOfTheCaller) {
  ResetOutputDebugStrRingBuffer(10);
  DebugLineWithLocation();
  auto lines = Buffer();
  ASSERT_EQ(lines.size(), 1u);
  // The message is padded, followed by "@", the calling function, its file and line, and further
  // location detail.
  EXPECT_TRUE(std::regex_search(
      lines[0],
      std::regex(
          R"(W\| here     @.*DebugLineWithLocation\(\) \(needful_things_test\.cc:\d+\) \(<needful_things_test\.cc:\d+\..*)")))
      << lines[0];
}

TEST_F(RingBufferFixture, ThreadsShareTheBufferSafely) {
  // Four threads write 400 lines each, 1600 in all, into 1000 slots; every kept line must be
  // whole, which shows that writes do not interleave.
  ResetOutputDebugStrRingBuffer(1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 400; ++i)
        OutputDebugStrF(kDebugLevel, true, 0, "thread %d line %d", t, i);
    });
  for (auto& th : threads) th.join();
  auto lines = Buffer();
  ASSERT_EQ(lines.size(), 1000u);
  for (const auto& line : lines)
    ASSERT_TRUE(std::regex_match(line, std::regex(R"(\d{4}: .{23}: D\| thread \d line \d+)")))
        << line;
}

// ---- Error logs ----------------------------------------------------------------

TEST_F(RingBufferFixture, ErrorLogsInTheSameMillisecondDifferInTheLetter) {
  ResetOutputDebugStrRingBuffer(1000);
  // This line must show up in the history section of the error log written next.
  OutputDebugStr(kDebugLevel, "before the failure");
  std::vector<std::string> extra = {"file: /pictures/a.jpg", "size: 17"};
  // Both logs are written within the same fixed millisecond, so they differ only in the letter, A
  // then B; the last argument names a subfolder.
  std::string first = ErrorLogFile(nullptr, "Class_PVI", "Reorganize", &extra);
  std::string second = ErrorLogFile(nullptr, "Class_PVI", "Reorganize", nullptr, "sub");
  EXPECT_EQ(first, (ErrLogFolder() / "2007_03_14 10,15,30;045;A.ErrLog").string());
  EXPECT_EQ(second, (ErrLogFolder() / "sub" / "2007_03_14 10,15,30;045;B.ErrLog").string());

  std::string log = ReadFileBytes(first);
  // Without an exception the heading says "fake" for type and message, then names class and
  // method; a marker line follows, then the extra lines and "---".
  EXPECT_EQ(log.rfind("fake-Exception \"fake\" in Class_PVI.Reorganize\r\n"
                      "----- logged by NeedfulThings.ErrorLogFile -----\r\n"
                      "file: /pictures/a.jpg\r\nsize: 17\r\n---\r\n",
                      0),
            0u)
      << log;
  // Every line ends in CR LF: the first LF comes right after the first CR, and the counts of CR
  // and LF are equal throughout the log.
  EXPECT_EQ(log.find('\n', 0), log.find("\r\n", 0) + 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::count(log.begin(), log.end(), '\r'));
  // The log also holds the debug line history and the list of registered source units.
  EXPECT_NE(log.find("*** OuputDebugString history ***\r\n"), std::string::npos);
  EXPECT_NE(log.find(": D| before the failure\r\n"), std::string::npos);
  EXPECT_NE(log.find("*** SVN Files ***\r\n"), std::string::npos);
  // The heading went into the ring buffer as an error line, too.
  auto lines = Buffer();
  // The newest line in the buffer is the heading, written as an error line.
  EXPECT_NE(lines[0].find("E| !! fake-Exception \"fake\" in Class_PVI.Reorganize"),
            std::string::npos)
      << lines[0];
}

TEST_F(ClockFixture, ErrorLogNamesTheExceptionAndTheProgramFolder) {
  // typeid of a local struct supplies the class name, and the exception's own type name opens the
  // heading.
  struct tPVI {};
  // The program name chooses the folder of the error log.
  SetProgramName("Zoomwell");
  std::string path;
  try {
    throw std::out_of_range("index 7 beyond 3");
  } catch (const std::exception& e) {
    path = ErrorLogFile(&e, typeid(tPVI), "GetItem");
  }
  // The default name is put back right after the call, before any check runs.
  SetProgramName("Paravis");
  EXPECT_EQ(fs::path(path).parent_path(), ErrLogFolder("Zoomwell"));
  std::string log = ReadFileBytes(path);
  EXPECT_EQ(log.rfind("std::out_of_range-Exception \"index 7 beyond 3\" in ", 0), 0u) << log;
  EXPECT_NE(log.find("tPVI.GetItem\r\n"), std::string::npos);
}

TEST(ErrorLog, DefaultProviderSaysTheStackUnitIsMissing) {
  // Without an installed provider the default one writes a line saying the stack unit is missing,
  // and the error log records that line.
  SetExceptionStackFrameProc(nullptr);  // back to the default
  std::vector<std::string> lines;
  DefaultExceptionStackFrameProc(lines, nullptr);
  std::string path = ErrorLogFile(nullptr, "Unit", "Method");
  // Installs the real stack-frame logging again, so that later tests get real frames.
  InstallExceptionStackFrameLogging();  // as at start
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "!! no ExceptionStackFrameProc assigned in NeedfulThings (Unit "
            "ExceptionStackFrameLogging is not part "
            "of the project! !!");
  EXPECT_NE(ReadFileBytes(path).find(lines[0]), std::string::npos);
}

TEST(ErrorLog, UnwritableFolderRaises) {
  testing::TempDir dir;
  // A file with the program's name takes the place of the log folder, so creating the folder
  // fails.
  dir.WriteFile("Paravis", "a file where the folder should be");
  std::string saved = std::getenv("XDG_STATE_HOME");
  ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  EXPECT_THROW(ErrorLogFile(nullptr, "Unit", "Method"), std::filesystem::filesystem_error);
  ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

// ---- Unit registry ------------------------------------------------------------

TEST(SourceUnits, RegistryKeepsOneEntryPerLineAndIgnoresUnfilledOnes) {
  auto list = [] {
    std::vector<std::string> l;
    GetSubVersionUnitList(l);
    return l;
  };
  ResetOutputDebugStrRingBuffer(1000);
  const size_t before = list().size();
  // The same id line is registered twice and must appear once; "$Id$" and a line without the
  // keyword must not appear at all, so the list grows by exactly one.
  RegisterSubVersionUnit("$Id: Unit_Test.pas 1234 2007-03-14 10:15:30Z kelm $");
  RegisterSubVersionUnit("$Id: Unit_Test.pas 1234 2007-03-14 10:15:30Z kelm $");
  RegisterSubVersionUnit("$Id$");
  RegisterSubVersionUnit("no keyword here");
  auto after = list();
  ASSERT_EQ(after.size(), before + 1);
  int found = 0;
  for (const auto& line : after)
    if (std::regex_match(
            line,
            std::regex(R"(\[[ 0-9a-f]{8,}\] \(diagnostics_test\) Unit_Test\.pas 1234 .*kelm)")))
      ++found;
  EXPECT_EQ(found, 1);

  std::vector<std::string> debug;
  GetDebugOutputBuffer(debug);
  ASSERT_FALSE(debug.empty());
  // A line that was not filled in is reported as an error line in the debug buffer.
  EXPECT_NE(debug[0].find("E| !!RegisterSubVersionUnit: Given string was not substituted by SVN!!"),
            std::string::npos);

  // Our own units are registered at start with the build's line.
  bool own = false;
  for (const auto& line : after)
    if (line.find("(diagnostics_test) needful_things.cc ") != std::string::npos) own = true;
  EXPECT_TRUE(own);
  // UnitIdLine builds an id line for a unit name with four fields filled in.
  EXPECT_TRUE(std::regex_match(UnitIdLine("x.cc"), std::regex(R"(\$Id: x\.cc \S+ \S+ \S+ \S+ \$)")))
      << UnitIdLine("x.cc");

  std::vector<std::string> headed = {"first"};
  // The heading is appended after what the list already holds, so the list is not replaced.
  GetSubVersionUnitList(headed, "*** SVN Files ***");
  EXPECT_EQ(headed[1], "*** SVN Files ***");
}

}  // namespace
}  // namespace paravis
