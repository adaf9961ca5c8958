/*
 * Checks that a priority change reaches the search's worker threads while a search runs, that the
 * program's own thread keeps its nice value, and that a raise the system refuses leaves the
 * priority in force. The first test makes the search long enough to still be running at its second
 * progress report, then reads each thread's nice value from /proc before and after switching from
 * Idle to Lower. The second runs in a child process, so dropping root and the nice limit does not
 * touch the test process.
 */
#include "search/search_priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "search/search_test_util.h"

namespace paravis {
namespace {

// The nice values of this process's threads other than the calling one, read
// from /proc.
std::vector<int> OtherThreadNices() {
  std::vector<int> nices;
  // The calling thread is left out, so only the other threads are counted.
  const long self = ::syscall(SYS_gettid);
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (std::stol(task.path().filename().string()) == self) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command's closing parenthesis; nice is field 19.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    // Reads fields 3 to 19 and keeps only the last one read, which is the nice value.
    for (int i = 3; i <= 19 && rest >> field; ++i) {
    }
    nices.push_back(std::stoi(field));
  }
  return nices;
}

TEST(SearchPriority, ReachesTheWorkersWhileTheSearchRuns) {
  // The test goes back to Normal after Idle and Lower, and a lower nice value needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "raising the priority again needs root";
  std::vector<testing::tRec> records;
  std::mt19937 random(7);
  // 3000 thumbs of random pixels from a fixed seed hardly match each other, which keeps the search
  // busy past its second report.
  for (int i = 0; i < 3000; ++i) {
    testing::tRec r{"p" + std::to_string(i) + ".jpg", testing::Flat(0)};
    for (auto& v : r.thumb.pixels()) v = uint8_t(random());
    records.push_back(std::move(r));
  }
  testing::tTestDb t(records);
  search_detail::SetWorkerThreads(2);
  const int own_nice = ::getpriority(PRIO_PROCESS, 0);
  // Set before the search starts, so each worker takes nice 19 when it registers.
  ASSERT_TRUE(SetSearchPriority(tSearchPriority::Idle));

  std::vector<int> at_start, after_change;
  int members = 0;
  TGroupedThumbList list;
  std::string message;
  int reports = 0;
  DuplikateSuchen(t.db(), list, tSearchParams{}, message, [&](uint8_t, bool&, int64_t, int64_t maximum) {
    // Reports without a maximum are not counted.
    if (maximum <= 0) return;
    ++reports;
    if (reports == 2) {
      members = search_detail::PriorityMembers();
      at_start = OtherThreadNices();
      EXPECT_TRUE(SetSearchPriority(tSearchPriority::Lower));
      after_change = OtherThreadNices();
    }
  });
  EXPECT_EQ(search_detail::PriorityMembers(), 0) << "the workers have ended";
  EXPECT_EQ(SearchPriority(), tSearchPriority::Lower);
  ASSERT_TRUE(SetSearchPriority(tSearchPriority::Normal));
  EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), own_nice) << "the program's own thread keeps its priority";

  // No member was seen, so the two nice lists hold nothing to compare.
  if (members == 0) GTEST_SKIP() << "the workers had finished before the second report";
  // The threads at nice 19 must number exactly the registered workers.
  EXPECT_EQ(std::count(at_start.begin(), at_start.end(), 19), members);
  EXPECT_EQ(std::count(after_change.begin(), after_change.end(), 10), members);
}

// In a child process: drops root and the nice limit, then lowers and tries to
// raise the priority again.
void LowerThenRaiseUnprivileged() {
  // Exit code 3 tells a failed drop of root apart from a failed check.
  if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
  rlimit none{};
  ::setrlimit(RLIMIT_NICE, &none);
  // With no worker running, nothing is applied: Idle (19) lies above the thread's nice value and
  // is recorded, while High (-10) lies below it and is refused, so Idle stays in force.
  const bool lowered = SetSearchPriority(tSearchPriority::Idle);
  const bool raised = SetSearchPriority(tSearchPriority::High);
  std::_Exit(lowered && !raised && SearchPriority() == tSearchPriority::Idle ? 0 : 1);
}

TEST(SearchPriority, ARaiseTheSystemRefusesLeavesThePriorityInForce) {
  // The expectation runs in a forked child that must exit with 0.
  EXPECT_EXIT(LowerThenRaiseUnprivileged(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace paravis
