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

TEST(MemoryBudgetTest, AJobThatCannotFitIsRefusedInsteadOfExceedingTheBudget) {
  tMemoryBudget budget(100);
  using tRefusal = tMemoryBudget::tRefusal;
  tRefusal why = tRefusal::kNone;
  // More than the whole budget: refused at once.
  EXPECT_EQ(budget.ReserveForJob(101, nullptr, &why).bytes(), 0);
  EXPECT_EQ(why, tRefusal::kLargerThanBudget);
  EXPECT_EQ(budget.ReserveForJob(100, nullptr, &why).bytes(), 100);
  EXPECT_EQ(why, tRefusal::kNone);
  EXPECT_EQ(budget.reserved(), 0);

  // Upload buffers leave too little and no job would give memory back: the
  // job gives up after a while instead of running beyond the budget.
  tReservation upload;
  ASSERT_TRUE(budget.Grow(upload, 50));
  EXPECT_EQ(budget.ReserveForJob(60, nullptr, &why, 100ms).bytes(), 0);
  EXPECT_EQ(why, tRefusal::kHeldByBuffers);
  EXPECT_EQ(budget.waiting(), 0);
  // While a job runs, the next one waits for it rather than giving up.
  tReservation running = budget.ReserveForJob(40);
  tReservation next;
  std::thread t([&] { next = budget.ReserveForJob(40, nullptr, &why, 100ms); });
  ASSERT_TRUE(Eventually([&] { return budget.waiting() == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(budget.waiting(), 1);
  running.Release();
  t.join();
  EXPECT_EQ(next.bytes(), 40);
  EXPECT_EQ(budget.reserved(), 90);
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
  // No job is counted as running any more: a job of the whole budget starts at once.
  EXPECT_EQ(budget.ReserveForJob(100).bytes(), 100);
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
  tMemoryBudget budget(int64_t{1} << 30);
  tZoomwellSettings settings;
  settings.memory_budget = &budget;
  std::atomic<bool> cancel{false};
  for (bool cancelled : {false, true}) {
    tReservation other = budget.ReserveForJob(budget.limit());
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
    // The result's share stays with the job until it is gone.
    const int64_t kept = cancelled ? 0 : ResultMemory(job.GetFinalResult().bmp_file.size());
    EXPECT_EQ(budget.reserved(), kept);
    tReservation handed_on = job.TakeMemory();
    EXPECT_EQ(handed_on.bytes(), kept);
    handed_on.Release();
    EXPECT_EQ(budget.reserved(), 0);
  }
}

// The share covers what the result will take: a tiny picture scaled to a
// large target is refused when that does not fit.
TEST(MemoryBudgetTest, AJobWhoseResultExceedsTheBudgetIsRefusedBeforeDecoding) {
  const auto png = testing::ReadFileBytes<std::vector<uint8_t>>(PARAVIS_TESTDATA "/formats/png.png");
  tMemoryBudget budget(64 << 20);
  tZoomwellSettings settings;
  settings.memory_budget = &budget;
  settings.max_x = 4000;
  settings.max_y = 4000;  // 48 MB of pixels, their BMP file beside them
  tMemoryView source(png);
  tThread_Zoomwell job(source, settings);
  job.Execute();
  EXPECT_EQ(job.GetFinalResult().error,
            "The picture needs about 92 MB to be scaled, more than the engine host's memory budget of 64 MB");
  EXPECT_EQ(job.loaded_width(), 0u);
  EXPECT_EQ(budget.reserved(), 0);
}

}  // namespace
}  // namespace paravis
