/*
 * Pins the clock to one fixed millisecond through a fixture and checks the stamp suffix rule, the
 * ring's size, order and numbering, which levels reach the buffer and stderr, the source location
 * suffix and concurrent writers. The RingBuffer fixture puts back 1000 slots and the real clock
 * after each test so that later tests see the defaults.
 */
#include "support/debug_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace paravis {
namespace {

// A fixed clock: 2007-03-14 10:15:30.045 UTC.
int64_t FixedMs() { return 1173867330045; }

class FixedClock : public ::testing::Test {
 protected:
  // A stamp at millisecond 0 moves the remembered millisecond away from the fixed one; without it,
  // an earlier test on the same fixed clock would leave the counter advanced and the first letter
  // would not be A.
  void SetUp() override {
    // A stamp in another millisecond first, so that the fixed one starts at "A".
    diagnostics_testing::SetClock([]() -> int64_t { return 0; });
    GetTimeStampFileName();
    diagnostics_testing::SetClock(FixedMs);
  }
  // Restores the system clock for tests outside the fixture.
  void TearDown() override { diagnostics_testing::SetClock(nullptr); }
};

// ---- Time stamps -----------------------------------------------------------------

TEST_F(FixedClock, TimeStampsWithinOneMillisecondGetAdvancingLetters) {
  EXPECT_EQ(GetTimeStampFileName(true), "2007_03_14 10,15,30;045");
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;045;A");
  // An unsuffixed stamp leaves the counter alone, which is why the next suffixed one is B rather
  // than C.
  EXPECT_EQ(GetTimeStampFileName(true), "2007_03_14 10,15,30;045");  // remembers nothing
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;045;B");
  // After A and B these 23 calls take C to Y, so the next call is the 26th and gets Z.
  for (int i = 0; i < 23; ++i) GetTimeStampFileName();
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;045;Z");
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;045;Z26");  // never a repeated name
  // A later millisecond resets the counter to A.
  diagnostics_testing::SetClock([]() -> int64_t { return 1173867330046; });
  EXPECT_EQ(GetTimeStampFileName(), "2007_03_14 10,15,30;046;A");
}

TEST(TimeStamps, RealClockFollowsTheRule) {
  std::string previous;
  for (int i = 0; i < 200; ++i) {
    std::string s = GetTimeStampFileName();
    ASSERT_TRUE(std::regex_match(s, std::regex(R"(\d{4}_\d\d_\d\d \d\d,\d\d,\d\d;\d{3};[A-Z]\d*)"))) << s;
    // The first 23 characters are the unsuffixed stamp; a length of 25 means a single-letter
    // suffix, so within one millisecond the letter must rise by exactly one. Numbered suffixes
    // after Z are skipped by this check.
    if (!previous.empty() && previous.substr(0, 23) == s.substr(0, 23) && previous.size() == 25 && s.size() == 25) {
      EXPECT_EQ(s[24], previous[24] + 1) << previous << " then " << s;
    } else if (previous.substr(0, 23) != s.substr(0, 23)) {
      // A stamp in a new millisecond must start over at A.
      EXPECT_EQ(s.substr(23), ";A");
    }
    previous = s;
  }
}

// ---- Debug lines ------------------------------------------------------------------

class RingBuffer : public FixedClock {
 protected:
  // The buffer is reset before the base fixture restores the clock, keeping the default 1000 slots
  // for later tests.
  void TearDown() override {
    ResetOutputDebugStrRingBuffer(1000);
    FixedClock::TearDown();
  }
  static std::vector<std::string> Buffer() {
    std::vector<std::string> lines;
    GetDebugOutputBuffer(lines);
    return lines;
  }
};

TEST_F(RingBuffer, KeepsTheLast1000LinesNewestFirst) {
  ResetOutputDebugStrRingBuffer(1000);
  for (int i = 1; i <= 1003; ++i) OutputDebugStr(kDebugLevel, "line " + std::to_string(i));
  auto lines = Buffer();
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines.front(), "1000: 2007_03_14 10,15,30;045: D| line 1003");
  EXPECT_EQ(lines[1], "0999: 2007_03_14 10,15,30;045: D| line 1002");
  EXPECT_EQ(lines.back(), "0001: 2007_03_14 10,15,30;045: D| line 4");
}

TEST_F(RingBuffer, LevelsBufferFlagAndStderr) {
  // Five slots hold the four lines this test keeps.
  ResetOutputDebugStrRingBuffer(5);
  ::setenv("PARAVIS_DEBUG", "1", 1);
  ::testing::internal::CaptureStderr();
  // A level-0 line without the buffer flag reaches neither stderr nor the buffer.
  OutputDebugStr(kDebugLevel, "dropped", false);
  OutputDebugStr(kDebugLevel, "kept");
  // A warning without the buffer flag is still echoed and still buffered.
  OutputDebugStr(kWarningLevel, "warned only", false);
  OutputDebugStr(kErrorLevel, "error");
  OutputDebugStrF(kWarningLevel, true, 0, "%d files left", 3);
  std::string err = ::testing::internal::GetCapturedStderr();
  ::unsetenv("PARAVIS_DEBUG");
  // Only levels 1 and 2 are echoed; the buffered debug line "kept" is absent here.
  EXPECT_EQ(err, "W| warned only\nE| error\nW| 3 files left\n");
  // Warnings and errors are kept even without the buffer flag.
  EXPECT_EQ(Buffer(), (std::vector<std::string>{
                          "0004: 2007_03_14 10,15,30;045: W| 3 files left", "0003: 2007_03_14 10,15,30;045: E| error",
                          "0002: 2007_03_14 10,15,30;045: W| warned only", "0001: 2007_03_14 10,15,30;045: D| kept"}));

  ::testing::internal::CaptureStderr();
  // With the variable unset, even an error stays off stderr.
  OutputDebugStr(kErrorLevel, "quiet without PARAVIS_DEBUG");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  ResetOutputDebugStrRingBuffer(0);  // no slots: lines go nowhere, nothing breaks
  OutputDebugStr(kDebugLevel, "nowhere");
  EXPECT_TRUE(Buffer().empty());
}

// Kept out of line so that it has its own frame and depth 1 names this function.
[[gnu::noinline]] void DebugLineWithLocation() {
  OutputDebugStr(kWarningLevel, "here", true, 1);
  asm volatile("");  // no tail call: this frame must stay on the stack
}

TEST_F(RingBuffer, DepthAddsTheSourceLocationOfTheCaller) {
  ResetOutputDebugStrRingBuffer(10);
  DebugLineWithLocation();
  auto lines = Buffer();
  ASSERT_EQ(lines.size(), 1u);
  // The expected text is what the installed location provider writes: the function name with file
  // and line, then a further parenthesised part.
  EXPECT_TRUE(std::regex_search(
      lines[0],
      std::regex(
          R"(W\| here     @.*DebugLineWithLocation\(\) \(debug_log_test\.cc:\d+\) \(<debug_log_test\.cc:\d+\..*)")))
      << lines[0];
}

TEST_F(RingBuffer, ThreadsShareTheBufferSafely) {
  ResetOutputDebugStrRingBuffer(1000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 400; ++i) OutputDebugStrF(kDebugLevel, true, 0, "thread %d line %d", t, i);
    });
  for (auto& th : threads) th.join();
  auto lines = Buffer();
  ASSERT_EQ(lines.size(), 1000u);
  for (const auto& line : lines)
    ASSERT_TRUE(std::regex_match(line, std::regex(R"(\d{4}: .{23}: D\| thread \d line \d+)"))) << line;
}

}  // namespace
}  // namespace paravis
