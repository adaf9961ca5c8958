#include "support/exception_stack_frame_logging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/error_log.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

[[gnu::noinline]] void ThrowFromDeepInside(int n) {
  if (n > 0) throw std::runtime_error("deep failure " + std::to_string(n));
  asm volatile("");
}

[[gnu::noinline]] void ThrowSomethingElse() {
  throw std::logic_error("second failure");
  asm volatile("");
}

[[gnu::noinline]] void ThrowVectorAt() {
  std::vector<int> v(2);
  (void)v.at(5);
}

TEST(ExceptionStacks, ALoggedExceptionCarriesTheStackOfItsThrow) {
  if (!stack_capture::Active()) GTEST_SKIP() << "throws are not recorded in this build";
  std::string path;
  try {
    ThrowFromDeepInside(3);
  } catch (const std::exception& e) {
    path = ErrorLogFile(&e, "Thread_Zoomwell", "Execute");
  }
  const std::string text = testing::ReadFileBytes(path);
  EXPECT_EQ(text.rfind("std::runtime_error-Exception \"deep failure 3\" in Thread_Zoomwell.Execute\r\n", 0), 0u);
  // The first frame line after the header is the throwing function, with its source line.
  size_t frames = text.find("-----\r\n") + 7;
  std::string first_frame = text.substr(frames, text.find("\r\n", frames) - frames);
  EXPECT_NE(first_frame.find("ThrowFromDeepInside(int)"), std::string::npos) << text;
  EXPECT_NE(first_frame.find("exception_stack_frame_logging_test.cc:"), std::string::npos) << first_frame;
  EXPECT_NE(first_frame.find("(diagnostics_test+0x"), std::string::npos) << first_frame;
}

// A handler that throws and catches again before it logs must still log the
// stack of the exception it is handling.
TEST(ExceptionStacks, NestedThrowsKeepTheirOwnStacks) {
  if (!stack_capture::Active()) GTEST_SKIP() << "throws are not recorded in this build";
  try {
    ThrowFromDeepInside(1);
  } catch (const std::exception& outer) {
    try {
      ThrowSomethingElse();
    } catch (const std::exception& inner) {
      EXPECT_NE(Joined(ExceptionStackLines()).find("ThrowSomethingElse"), std::string::npos);
    }
    std::string outer_stack = Joined(ExceptionStackLines());  // the exception being handled again
    EXPECT_NE(outer_stack.find("ThrowFromDeepInside"), std::string::npos) << outer_stack;
    EXPECT_EQ(outer_stack.find("ThrowSomethingElse"), std::string::npos) << outer_stack;
    EXPECT_EQ(Joined(ExceptionStackLines(&outer)), outer_stack);
  }
}

TEST(ExceptionStacks, LibraryThrowsAndMissingRecords) {
  try {
    ThrowVectorAt();
  } catch (const std::out_of_range& e) {
    std::vector<std::string> lines;
    GetExceptionStackFrame(lines, &e);
    std::string all = Joined(lines);
    // Whether or not the library's own throw was recorded, the handler's
    // function is on the stack that is logged.
    EXPECT_NE(all.find("ThrowVectorAt"), std::string::npos) << all;
    EXPECT_NE(all.find("*** OuputDebugString history ***"), std::string::npos);
  }
  // No exception at all: the stack of the call stands in.
  std::vector<std::string> lines;
  GetExceptionStackFrame(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("(no call stack was recorded", 0), 0u);
  // It starts at the caller, not inside the logging code.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[1].find("LibraryThrowsAndMissingRecords"), std::string::npos) << lines[1];
}

[[gnu::noinline]] std::string LocationOfMe() {
  std::string s = GetCurrentSourceLocation(0);
  asm volatile("");
  return s;
}

TEST(ExceptionStacks, CurrentSourceLocationNamesTheFunctionAndItsCaller) {
  std::string loc = LocationOfMe();
  EXPECT_TRUE(std::regex_search(
      loc,
      std::regex(
          R"(^.*LocationOfMe(\[abi:cxx11\])?\(\) \(exception_stack_frame_logging_test\.cc:\d+\) \(<exception_stack_frame_logging_test\.cc:\d+\..*CurrentSourceLocationNamesTheFunctionAndItsCaller.*\)$)")))
      << loc;
}

}  // namespace
}  // namespace paravis
