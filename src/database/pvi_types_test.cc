/*
 * Tests for the record types: case-folding text order, the directory table and its lazily rebuilt
 * rank, the byte-exact file-name index, moving a record between directory lists, compression
 * percentage, deletion marks, path order with priority directories, and the locked file queue.
 * Records come from MakeItem, which enters each one into the given tDirList and its index, so
 * records made in one test share that list's directory ids and refuse duplicate paths.
 */
#include "database/pvi_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "database/format.h"
#include "database/text_compare.h"
#include "database/thumb.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fmt = pvi_format;

// A zeroed record block with only picture info and file size set, passed to tPVItem::Create at
// position 0; the directory of `path` is added to `dirs` as a side effect, and a duplicate path
// throws from here.
std::unique_ptr<tPVItem> MakeItem(tDirList& dirs, const std::string& path, TGraphicInfo info = {}, uint32_t size = 0) {
  std::vector<uint8_t> block(fmt::kRecordFixedSize, 0);
  StoreGraphicInfo(info, block.data() + fmt::kGraphicInfoOffset);
  std::memcpy(block.data() + fmt::kFileSizeOffset, &size, 4);
  return tPVItem::Create(block.data(), 0, path, &dirs);
}

TEST(TextCompareTest, FoldsCaseAndBreaksTiesByteWise) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abc", "ABD", -1},                    // case ignored first
      {"ABC", "abc", -1},                    // tie broken byte-wise: 'A' < 'a'
      {"abc", "abc", 0},                     // only identical strings are equal
      {"ab", "abc", -1},                     // prefix first
      {"Zebra", "apple", 1},                 // not byte order
      {"\xC3\x84pfel", "\xC3\xA4pfel", -1},  // Ä vs ä: equal folded, tie-break
      {"\xC3\xA4x", "\xC3\x84y", -1},        // ä...x before Ä...y
      {"a\xFF", "a\xC3\xA4", 1},             // invalid byte after every character
      {"_", "a", -1},
  };
  // Each case runs in both argument orders, so the order must be antisymmetric; results are
  // reduced to their sign because only the sign is promised.
  for (const Case& c : cases) {
    int r = CompareTextCI(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    int back = CompareTextCI(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
  EXPECT_TRUE(SameTextCI("\xC3\x84PFEL.JPG", "\xC3\xA4pfel.jpg"));
}

TEST(DirListTest, IdsAreByteExactAndStableWhileTheRankIsRebuiltLazily) {
  tDirList dirs;
  EXPECT_EQ(dirs.AddPath("/b/pics"), 0);
  EXPECT_EQ(dirs.AddPath("/b/pics/"), 0);  // the delimiter is added
  EXPECT_EQ(dirs.AddPath("/B/pics/"), 1);  // other case: another directory
  EXPECT_EQ(dirs.GetPath(0), "/b/pics/");
  EXPECT_EQ(dirs.GetSortIndex(0), 1);  // "/b/pics/" after "/B/pics/" (byte tie-break)
  EXPECT_EQ(dirs.GetSortIndex(1), 0);
  EXPECT_TRUE(dirs.SortIndexValid());
  EXPECT_EQ(dirs.AddPath("/a"), 2);
  EXPECT_FALSE(dirs.SortIndexValid());
  // Adding "/a" invalidated the rank; the first lookup rebuilds it, shifting ids 0 and 1 down one
  // rank while their ids stay as they were.
  EXPECT_EQ(dirs.GetSortIndex(2), 0);  // rebuilt on demand
  EXPECT_EQ(dirs.GetSortIndex(1), 1);
  EXPECT_EQ(dirs.GetSortIndex(0), 2);
  EXPECT_EQ(dirs.GetPath(0), "/b/pics/");
  // FindPath takes the path with its delimiter and does not fold case, unlike the rank order.
  EXPECT_EQ(dirs.FindPath("/a/"), 2);
  EXPECT_EQ(dirs.FindPath("/A/"), -1);
}

TEST(FileNameIndexTest, LooksUpByteExactPathsAndRefusesDuplicates) {
  tDirList dirs;
  auto a = MakeItem(dirs, "/pics/a.jpg");
  auto upper = MakeItem(dirs, "/pics/A.jpg");  // another file on Linux
  // GetItemIndex returns this field of the found record, so setting it by hand stands in for the
  // position the owning list would write.
  a->index = 7;
  upper->index = 8;
  auto& idx = dirs.FileNameIndex();
  EXPECT_EQ(idx.GetItemIndex("/pics/a.jpg"), 7);
  EXPECT_EQ(idx.GetItemIndex("/pics/A.jpg"), 8);
  EXPECT_EQ(idx.GetItemIndex("/pics/b.jpg"), -1);  // known directory, unknown file
  EXPECT_EQ(idx.GetItemIndex("/other/a.jpg"), -1);
  EXPECT_EQ(a->GetFN(), "/pics/a.jpg");
  EXPECT_EQ(a->GetPathName(), "/pics/");

  // The inner try checks the message prefix, then rethrows so EXPECT_THROW still sees
  // EStringListError.
  EXPECT_THROW(
      {
        try {
          MakeItem(dirs, "/pics/a.jpg");
        } catch (const EStringListError& e) {
          EXPECT_STRNE(std::strstr(e.what(), "String list does not allow duplicates"), nullptr);
          throw;
        }
      },
      EStringListError);
  // The refused duplicate entered nothing, so only the two earlier records remain.
  EXPECT_EQ(idx.Count(), 2u);
  upper.reset();  // destruction leaves the index
  EXPECT_EQ(idx.GetItemIndex("/pics/A.jpg"), -1);
  EXPECT_EQ(idx.GetItemIndex("/pics/a.jpg"), 7);
}

TEST(PVItemTest, MovesToAnotherDirListWithItsIndexEntry) {
  tDirList from, to;
  // Taking id 0 in `to` first means the moved record must get a new id there (1), showing
  // AssignNewDirList re-enters the path instead of keeping its old id.
  to.AddPath("/zzz/");
  auto item = MakeItem(from, "/pics/x.png");
  item->index = 3;
  item->AssignNewDirList(&to);
  EXPECT_EQ(from.FileNameIndex().GetItemIndex("/pics/x.png"), -1);
  EXPECT_EQ(to.FileNameIndex().GetItemIndex("/pics/x.png"), 3);
  EXPECT_EQ(item->DirId(), 1);
  EXPECT_EQ(item->GetFN(), "/pics/x.png");
}

TEST(PVItemTest, CompressionPercent) {
  tDirList dirs;
  struct Case {
    TGraphicInfo info;
    uint32_t size;
    double percent;
  };
  // Percent = size x 100 / (width x height x bits / 8): 3000 x 100 / (100 x 100 x 24 / 8 = 30000)
  // = 10. Any zero dimension gives 0.
  const Case cases[] = {
      {{TGraphicType::BMP, 100, 100, 24}, 3000, 10.0},
      {{TGraphicType::BMP, 0, 100, 24}, 3000, 0.0},
      {{TGraphicType::BMP, 100, 0, 24}, 3000, 0.0},
      {{TGraphicType::BMP, 100, 100, 0}, 3000, 0.0},
      // size x 100 must not overflow 32 bits
      {{TGraphicType::BMP, 65536, 65536, 8}, 0xFFFFFFFFu, 0xFFFFFFFFu * 100.0 / 65536 / 65536},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each record needs its own path, or Create would throw the duplicate error.
    auto item = MakeItem(dirs, "/p/" + std::to_string(n++), c.info, c.size);
    EXPECT_DOUBLE_EQ(item->GetCompressionPercent(), c.percent);
  }
}

// A mark on a record whose file is missing reads back false: present.jpg is written to disk,
// gone.jpg is only named.
TEST(PVItemTest, DeletionMarkNeedsTheFileToExistNow) {
  testing::tTempDir tmp;
  auto file = tmp.WriteFile("present.jpg", "x");
  tDirList dirs;
  auto present = MakeItem(dirs, file.string());
  auto gone = MakeItem(dirs, (tmp.path() / "gone.jpg").string());
  tThumb t1(present.get(), 1, -1), t2(gone.get(), 1, -1);
  t1.SetDeletionMark(true);
  t2.SetDeletionMark(true);
  EXPECT_TRUE(t1.GetDeletionMark());
  EXPECT_FALSE(t2.GetDeletionMark());
  t1.SetDeletionMark(false);
  EXPECT_FALSE(t1.GetDeletionMark());
}

TEST(SortByPathTest, DirectoryRankThenNameWithPriorityDirectoriesFirst) {
  tDirList dirs;
  auto b2 = MakeItem(dirs, "/b/2.jpg");
  auto b10 = MakeItem(dirs, "/b/10.jpg");
  auto a = MakeItem(dirs, "/a/z.jpg");
  auto c = MakeItem(dirs, "/C/x.jpg");
  auto upper = MakeItem(dirs, "/b/B.jpg");
  auto lower = MakeItem(dirs, "/b/b.jpg");
  // The priority set is process-wide, so it is cleared before relying on plain rank order.
  SetPriorityDirectories({});
  EXPECT_LT(SortByPath(*a, *b2), 0);
  EXPECT_LT(SortByPath(*b2, *c), 0);    // "/b/" before "/C/": case ignored
  // Names compare character by character, so '1' before '2' puts "10.jpg" first; no numeric
  // ordering.
  EXPECT_LT(SortByPath(*b10, *b2), 0);  // names compare as text
  // "B.jpg" and "b.jpg" fold to the same text; the byte tie-break puts 'B' first.
  EXPECT_LT(SortByPath(*upper, *lower), 0);
  EXPECT_GT(SortByPath(*lower, *upper), 0);
  EXPECT_EQ(SortByPath(*a, *a), 0);

  SetPriorityDirectories({c->DirId()});
  EXPECT_GT(SortByPath(*a, *c), 0);  // the priority directory comes first
  EXPECT_LT(SortByPath(*c, *b2), 0);
  // With neither directory in the set, /a/ ranks before /b/ as in plain order.
  EXPECT_LT(SortByPath(*a, *b2), 0);  // neither in the set: rank decides
  // Cleared again so later tests do not inherit the priority directory.
  SetPriorityDirectories({});
  EXPECT_LT(SortByPath(*a, *c), 0);
}

TEST(FileQueueTest, FirstInFirstOutAndAnEmptyQueueRaises) {
  tFileQueue q;
  std::string name;
  TGraphicInfo info;
  EXPECT_THROW(
      {
        try {
          // The inner try pins the exact message, then rethrows for EXPECT_THROW.
          q.GetFile(name, info);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "tFileQueue.GetFile: no files in list");
          throw;
        }
      },
      std::runtime_error);
  q.Add("/a", {TGraphicType::PNG, 1, 2, 8});
  q.Add("/b", {});
  EXPECT_EQ(q.Count(), 2);
  q.GetFile(name, info);
  EXPECT_EQ(name, "/a");
  EXPECT_EQ(info.type, TGraphicType::PNG);
  q.GetFile(name, info);
  EXPECT_EQ(name, "/b");
  EXPECT_THROW(q.GetFile(name, info), std::runtime_error);
  q.Add("/c", {});  // an emptied queue takes files at its head again
  q.GetFile(name, info);
  EXPECT_EQ(name, "/c");
  EXPECT_EQ(q.Count(), 0);
}

// Two producers add 2000 names each while this thread consumes; an empty queue throws, which the
// loop takes as "not yet" and retries after yielding.
TEST(FileQueueTest, ProducersAndConsumersInOtherThreads) {
  tFileQueue q;
  constexpr int kPerProducer = 2000;
  std::thread p1([&] {
    for (int i = 0; i < kPerProducer; ++i) q.Add("/1/" + std::to_string(i), {});
  });
  std::thread p2([&] {
    for (int i = 0; i < kPerProducer; ++i) q.Add("/2/" + std::to_string(i), {});
  });
  int taken = 0, next1 = 0, next2 = 0;
  while (taken < 2 * kPerProducer) {
    std::string name;
    TGraphicInfo info;
    try {
      q.GetFile(name, info);
    } catch (const std::runtime_error&) {
      std::this_thread::yield();
      continue;
    }
    // Names look like "/1/<n>" or "/2/<n>": name[1] picks the producer and substr(3) must be that
    // producer's next number, though the two streams interleave.
    int& next = name[1] == '1' ? next1 : next2;
    ASSERT_EQ(name.substr(3), std::to_string(next));  // each producer's order is kept
    ++next;
    ++taken;
  }
  // Joined only after all 4000 names were taken, so both producers have finished adding.
  p1.join();
  p2.join();
  EXPECT_EQ(q.Count(), 0);
}

}  // namespace
}  // namespace paravis
