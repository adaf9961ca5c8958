#include "engine/memory_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/thread_zoomwell.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using namespace std::chrono_literals;
using tReservation = tMemoryBudget::tReservation;

// Waits until `done` holds (the budget's counters tell where the other
// threads are, so no test depends on timing).
template <class F>
bool Eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(MemoryBudgetTest, JobsWaitForMemoryAndTakeTurnsInOrder) {
  tMemoryBudget budget(100);
  tReservation a = budget.ReserveForJob(60);
  tReservation b, c;
  std::thread tb([&] { b = budget.ReserveForJob(60); });
  ASSERT_TRUE(Eventually([&] { return budget.waiting() == 1; }));
  // 10 bytes would fit beside a, but b asked first.
  std::thread tc([&] { c = budget.ReserveForJob(10); });
  ASSERT_TRUE(Eventually([&] { return budget.waiting() == 2; }));
  EXPECT_EQ(budget.reserved(), 60);
  a.Release();
  tb.join();
  tc.join();
  EXPECT_EQ(b.bytes(), 60);
  EXPECT_EQ(c.bytes(), 10);
  EXPECT_EQ(budget.reserved(), 70);
}

TEST(MemoryBudgetTest, AJobLargerThanTheBudgetRunsAloneAmongTheJobs) {
  tMemoryBudget budget(100);
  // Upload buffers do not keep it waiting: they are not given back by themselves.
  tReservation upload;
  ASSERT_TRUE(budget.Grow(upload, 50));
  tReservation small = budget.ReserveForJob(30);
  tReservation big, after;
  std::thread tbig([&] { big = budget.ReserveForJob(500); });
  ASSERT_TRUE(Eventually([&] { return budget.waiting() == 1; }));
  std::thread tafter([&] { after = budget.ReserveForJob(1); });
  ASSERT_TRUE(Eventually([&] { return budget.waiting() == 2; }));
  small.Release();
  tbig.join();
  EXPECT_EQ(budget.reserved(), 550);
  // While the big one runs, even the smallest job waits.
  EXPECT_EQ(budget.waiting(), 1);
  big.Release();
  tafter.join();
  EXPECT_EQ(budget.reserved(), 51);
}

TEST(MemoryBudgetTest, SharesComeBackOnEveryPath) {
  tMemoryBudget budget(100);
  try {
    tReservation r = budget.ReserveForJob(80);
    throw std::runtime_error("the decoder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(budget.reserved(), 0);

  // A job cancelled while it waits gets nothing and holds up nobody.
  tReservation held = budget.ReserveForJob(80);
  std::atomic<bool> cancel{false};
  tReservation cancelled;
  std::thread t([&] { cancelled = budget.ReserveForJob(80, &cancel); });
  ASSERT_TRUE(Eventually([&] { return budget.waiting() == 1; }));
  cancel = true;
  t.join();
  EXPECT_EQ(cancelled.bytes(), 0);
  EXPECT_EQ(budget.waiting(), 0);

  // A moved share is given back once.
  tReservation moved = std::move(held);
  EXPECT_EQ(budget.reserved(), 80);
  moved.Release();
  held.Release();
  EXPECT_EQ(budget.reserved(), 0);
  // No job is counted as running any more: a job beyond the budget starts at once.
  EXPECT_EQ(budget.ReserveForJob(1000).bytes(), 1000);
  EXPECT_EQ(budget.reserved(), 0);
}

TEST(MemoryBudgetTest, BuffersGrowWhileThereIsRoomAndWaitOnlyForJobs) {
  tMemoryBudget budget(100);
  tReservation a, b;
  EXPECT_TRUE(budget.Grow(a, 40));
  EXPECT_TRUE(budget.Grow(a, 30));
  EXPECT_EQ(a.bytes(), 70);
  // Other buffers leave no room: refused without waiting.
  EXPECT_FALSE(budget.Grow(b, 40, 60s));
  EXPECT_EQ(b.bytes(), 0);
  a.Shrink(50);
  EXPECT_EQ(budget.reserved(), 20);

  // A job's share comes back: a buffer may wait for it, for a while.
  tReservation job = budget.ReserveForJob(60);
  EXPECT_FALSE(budget.Grow(b, 40, 10ms));
  bool grown = false;
  std::thread t([&] { grown = budget.Grow(b, 40, 60s); });
  std::this_thread::sleep_for(50ms);
  job.Release();
  t.join();
  EXPECT_TRUE(grown);
  EXPECT_EQ(budget.reserved(), 60);
}

// The scaling job's part: it waits for its share before decoding and gives it
// back when it has run.
TEST(MemoryBudgetTest, AScalingJobWaitsForItsShareBeforeDecoding) {
  const auto png = testing::ReadFileBytes<std::vector<uint8_t>>(PARAVIS_TESTDATA "/formats/png.png");
  ASSERT_FALSE(png.empty());
  tMemoryBudget budget(1);
  tZoomwellSettings settings;
  settings.memory_budget = &budget;
  std::atomic<bool> cancel{false};
  for (bool cancelled : {false, true}) {
    tReservation other = budget.ReserveForJob(1);
    tMemoryView source(png);
    tThread_Zoomwell job(source, settings);
    job.SetCancelFlag(&cancel);
    job.Start();
    // Waiting, not decoding.
    ASSERT_TRUE(Eventually([&] { return budget.waiting() == 1; }));
    if (cancelled)
      cancel = true;
    else
      other.Release();
    job.WaitFor();
    const tZoomwellResult result = job.GetFinalResult();
    if (cancelled) {
      EXPECT_EQ(result.error, kJobCancelled);
    } else {
      EXPECT_FALSE(result.failed()) << result.error;
      EXPECT_GT(job.loaded_width(), 0u);
    }
    other.Release();
    EXPECT_EQ(budget.reserved(), 0);
  }
}

}  // namespace
}  // namespace paravis
