/*
 * Tests the pattern pool through its public interface: filling and overflowing collections, reuse
 * of freed slots, deletion of emptied collections, the wrap-around search for the next free slot,
 * the row-block layout and the RowPreLock split. The pool and the RowPreLock option are
 * process-wide. The fixture therefore requires an empty pool before each test and checks after
 * each one that destroying the test's patterns freed every collection.
 */
#include "database/muster_memory.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace paravis {
namespace {

using Patterns = std::vector<std::unique_ptr<tMusterMem>>;

// Handles are created in order, so in an empty pool the i-th handle gets slot i of the first
// collection.
Patterns Make(int n) {
  Patterns p;
  for (int i = 0; i < n; ++i) p.push_back(std::make_unique<tMusterMem>());
  return p;
}

class MusterMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(tMusterPuffer::Global().Count(), 0u); }
  void TearDown() override {
    // Restored here so that a test which changes the split does not affect the collections of the
    // next test.
    SetRowPreLock(kRowPreLockDefault);
    EXPECT_EQ(tMusterPuffer::Global().Count(), 0u) << "an unloaded set of patterns left a collection behind";
  }
};

TEST_F(MusterMemoryTest, FillsOneCollectionThenStartsTheNext) {
  auto& pool = tMusterPuffer::Global();
  Patterns p = Make(kPatternSlotsPerCollection);
  ASSERT_EQ(pool.Count(), 1u);
  EXPECT_FALSE(pool.At(0)->HasSpace());
  EXPECT_EQ(pool.At(0)->NextFreeSlot(), -1);
  for (int i = 0; i < kPatternSlotsPerCollection; ++i) EXPECT_EQ(p[i]->Slot(), i);

  // Slot 3640 does not exist, so this pattern has to start a second collection.
  p.push_back(std::make_unique<tMusterMem>());
  ASSERT_EQ(pool.Count(), 2u);
  EXPECT_EQ(&p.back()->Collection(), pool.At(1));
  EXPECT_EQ(p.back()->Slot(), 0);

  // A gap in the full first collection is filled before the second grows,
  // and exactly the freed slot is taken.
  p[1234].reset();
  EXPECT_EQ(pool.At(0)->NextFreeSlot(), 1234);
  // The scan starts at first_candidate_, which FreeIndex reset to 0, so collection 0 is found
  // before collection 1.
  auto reuse = std::make_unique<tMusterMem>();
  EXPECT_EQ(&reuse->Collection(), pool.At(0));
  EXPECT_EQ(reuse->Slot(), 1234);
  EXPECT_EQ(pool.At(0)->NextFreeSlot(), -1);
  EXPECT_EQ(pool.At(1)->SlotsInUse(), 1);
}

TEST_F(MusterMemoryTest, EmptiedCollectionIsFreedAndLaterPatternsCreateANewOne) {
  auto& pool = tMusterPuffer::Global();
  Patterns first = Make(kPatternSlotsPerCollection);
  Patterns second = Make(3);
  ASSERT_EQ(pool.Count(), 2u);
  tMusterCollection* survivor = pool.At(1);
  // Releasing all 3640 patterns deletes collection 0, so the survivor moves to index 0.
  first.clear();
  ASSERT_EQ(pool.Count(), 1u);
  EXPECT_EQ(pool.At(0), survivor);
  second.clear();
  EXPECT_EQ(pool.Count(), 0u);
  // With the pool empty, a fresh collection is created and its slot search starts at 0 again.
  auto again = std::make_unique<tMusterMem>();
  EXPECT_EQ(pool.Count(), 1u);
  EXPECT_EQ(again->Slot(), 0);
}

TEST_F(MusterMemoryTest, NextFreeSlotWrapsAroundBelowTheTakenSlot) {
  Patterns p = Make(5);
  tMusterCollection& c = p[0]->Collection();
  // Free 1 and 3: the freed slot is the next taken; after it the search goes
  // upward first (finds 5), so 1 is reached only by wrapping around.
  p[1].reset();
  p[3].reset();
  EXPECT_EQ(c.NextFreeSlot(), 3);
  auto a = std::make_unique<tMusterMem>();
  EXPECT_EQ(a->Slot(), 3);
  EXPECT_EQ(c.NextFreeSlot(), 5);
  // This takes 3635 slots from 5 to 3639, and then the wrap-around finds slot 1, the 3636th.
  Patterns rest = Make(kPatternSlotsPerCollection - 4);  // slots 5..3639 and then 1
  EXPECT_EQ(rest.back()->Slot(), 1);
  EXPECT_FALSE(c.HasSpace());
}

TEST_F(MusterMemoryTest, ThumbDataRoundTripsAndRowsAreInterleavedByRowBlock) {
  Patterns p = Make(2);
  std::vector<uint8_t> a(kPatternBytes), b(kPatternBytes), out(kPatternBytes);
  // The uint8_t sequence wraps after 255, which is harmless because only equality is compared.
  std::iota(a.begin(), a.end(), uint8_t{0});
  std::iota(b.begin(), b.end(), uint8_t{100});
  p[0]->AssignFromThumbData(a.data());
  p[1]->AssignFromThumbData(b.data());
  p[0]->ExportToThumbData(out.data());
  EXPECT_EQ(out, a);
  // Row r of neighbouring slots are neighbours in memory.
  for (int r : {0, 8, 9, 23}) {
    // Rows 0 and 8 lie at or below the default split and rows 9 and 23 above it, so both kinds of
    // row are checked; the locks are released at the end of each iteration.
    tPatternRowLock r0(*p[0], r), r1(*p[1], r);
    EXPECT_EQ(r1.data() - r0.data(), kPatternBytesPerRow) << "row " << r;
    // Readers in place find row r a fixed stride after row 0.
    EXPECT_EQ(r1.data(), p[1]->RowsUnlocked() + r * kPatternRowStride) << "row " << r;
  }
  tBitmap24 bmp = GetBitmapFromMuster(*p[1]);
  ASSERT_EQ(bmp.width(), 24u);
  ASSERT_EQ(bmp.height(), 24u);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), bmp.pixels().begin()));
}

TEST_F(MusterMemoryTest, RowPreLockSplitsFixedAndLockedRowsPerCollection) {
  struct Case {
    int pre_lock;
    uint64_t locks_per_copy;  // rows above the split
  };
  // Each iteration's handle is destroyed at its end, which frees its collection, so the next case
  // gets a new collection with fresh counters under the new split. Rows above the split are
  // counted: a split of 23 leaves none, 0 gives rows 1..23, and 8 gives rows 9..23.
  for (Case c : {Case{23, 0}, Case{0, 23}, Case{8, 15}}) {
    SetRowPreLock(c.pre_lock);
    auto m = std::make_unique<tMusterMem>();
    tMusterCollection& coll = m->Collection();
    EXPECT_EQ(coll.PreLockedRows(), c.pre_lock);
    std::vector<uint8_t> data(kPatternBytes, 7);
    m->AssignFromThumbData(data.data());
    EXPECT_EQ(coll.LocksTaken(), c.locks_per_copy) << "RowPreLock " << c.pre_lock;
    // Every lock taken by AssignFromThumbData has been released.
    EXPECT_EQ(coll.OpenLocks(), 0);
  }
}

TEST_F(MusterMemoryTest, ChangingRowPreLockKeepsExistingCollectionsSplit) {
  SetRowPreLock(3);
  Patterns first = Make(kPatternSlotsPerCollection);
  SetRowPreLock(20);
  // The first collection is full, so this pattern forces a new collection created under split 20.
  Patterns second = Make(1);
  EXPECT_EQ(first[0]->Collection().PreLockedRows(), 3);
  EXPECT_EQ(second[0]->Collection().PreLockedRows(), 20);
}

}  // namespace
}  // namespace paravis
