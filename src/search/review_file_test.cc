/*
 * Tests the review file over a temporary database of four records and the image files they name.
 * The tests cover a full write, read and restore; a restore when records or files are gone;
 * snapshots that reuse the last rows; the database stamp; damaged text being refused; and where
 * the file lives. SetUp builds and opens the database for each fixture test, and Fill puts the
 * same two blocks into any list, so the original and the restored lists can be compared row by
 * row.
 */
#include "search/review_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "database/pvi_types.h"
#include "database/testing/pvi_builder.h"
#include "support/file_util.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::tTestRecord;

class ReviewFileTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::vector<tTestRecord> records;
    // The fourth name holds a newline and a backslash, so its path can only come back through the
    // one-row-a-line format if it is escaped and unescaped.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "odd\nname\\x.jpg"}) {
      records.push_back({.path = tmp_.WriteFile(name, name).string()});
    }
    db_file_ = (tmp_.path() / "db.pvi").string();
    testing::CreateDatabase(db_file_, records);
    db_ = testing::OpenForReading(db_file_);
  }
  std::string Path(const char* name) const { return (tmp_.path() / name).string(); }
  tPVItem* Find(const char* name) const { return db_->DirList().FileNameIndex().Find(Path(name)); }
  /// A list of two blocks: {a, b} and {c, the odd name}.
  void Fill(TGroupedThumbList& list) {
    // Rows before the "|" get side 0, and the last two thumb arguments come out as -2 and 0 (side
    // * 7 - 2, side * 3). Rows after it get side 1, 5 and 3.
    int side = 0;
    for (const char* name : {"a.jpg", "b.jpg", "|", "c.jpg", "odd\nname\\x.jpg"}) {
      if (name[0] == '|') {
        side = 1;
        continue;
      }
      list.Add(Path(name), std::make_unique<tThumb>(Find(name), uint8_t(side), side * 7 - 2, uint8_t(side * 3)));
    }
  }

  testing::tTempDir tmp_;
  std::string db_file_;
  std::unique_ptr<tPVI> db_;
};

TEST_F(ReviewFileTest, RoundTripKeepsListsMarksAndViewThroughTheFile) {
  TGroupedThumbList blocks, groups;
  Fill(blocks);
  Fill(groups);
  // Flipping the first group makes its side differ from the first block's. The check that side 1
  // comes back then shows that the groups are stored apart from the blocks.
  groups.Objects(0)->ToggleLeftRight();
  // Marks are kept on the database items and read through the thumbs, so setting them here is what
  // makes those rows get '1'.
  Find("b.jpg")->deletion_mark = true;
  Find("odd\nname\\x.jpg")->deletion_mark = true;
  tReviewSource source{.stamp = StampOf(*db_),
                       .grouped_shown = true,
                       .sort = 4,
                       .reference_folders = {Path("ref")},
                       .blocks = &blocks,
                       .groups = &groups,
                       .db = db_.get()};
  const std::string file = ReviewFilePath(db_file_);
  WriteReviewFile(file, SerializeReview(source));
  const std::optional<tReview> review = ReadReviewFile(file);
  ASSERT_TRUE(review);
  EXPECT_EQ(review->stamp, StampOf(*db_));
  EXPECT_TRUE(review->grouped_shown);
  EXPECT_EQ(review->sort, 4);
  EXPECT_EQ(review->reference_folders, std::vector<std::string>{Path("ref")});
  ASSERT_TRUE(review->groups);
  EXPECT_EQ(review->groups->at(0).side, 1);

  // Restored over a fresh copy of the database: the same rows and marks.
  const std::unique_ptr<tPVI> again = testing::OpenForReading(db_file_);
  TGroupedThumbList again_blocks, again_groups;
  // Starting at -1 lets the check of 0 show that RestoreReview wrote the count.
  int32_t missing = -1;
  RestoreReview(*again, *review, again_blocks, &again_groups, missing);
  EXPECT_EQ(missing, 0);
  ASSERT_EQ(again_blocks.Count(), blocks.Count());
  ASSERT_EQ(again_groups.Count(), groups.Count());
  for (int32_t i = 0; i < blocks.Count(); ++i) {
    SCOPED_TRACE(i);
    const tThumb& was = *blocks.Objects(i);
    const tThumb& now = *again_blocks.Objects(i);
    EXPECT_EQ(now.Item()->GetFN(), was.Item()->GetFN());
    EXPECT_EQ(now.Side(), was.Side());
    EXPECT_EQ(now.Difference(), was.Difference());
    EXPECT_EQ(now.Orientation(), was.Orientation());
    EXPECT_EQ(now.GetDeletionMark(), was.GetDeletionMark());
  }
  EXPECT_EQ(again_groups.Objects(0)->Side(), 1);
}

TEST_F(ReviewFileTest, RestoreLeavesOutGoneRecordsAndMarksOfGoneFiles) {
  TGroupedThumbList blocks;
  Fill(blocks);
  Find("a.jpg")->deletion_mark = true;
  Find("c.jpg")->deletion_mark = true;
  // The source has no db and no groups, so each path is put together from its record and the
  // review comes back without groups.
  tReview review = ParseReview(SerializeReview({.blocks = &blocks}));
  // Row 1 was b.jpg. With a path the database lacks, the row is left out and counted, which leaves
  // 3 rows.
  review.blocks[1].path = Path("not-in-db.jpg");
  // c.jpg's record stays but its file is gone, so its row is restored without its mark.
  fs::remove(Path("c.jpg"));
  TGroupedThumbList restored, groups;
  int32_t missing = 0;
  RestoreReview(*db_, review, restored, &groups, missing);
  EXPECT_EQ(missing, 1);
  ASSERT_EQ(restored.Count(), 3);
  EXPECT_TRUE(restored.Objects(0)->GetDeletionMark());
  EXPECT_FALSE(restored.Objects(1)->GetDeletionMark()) << "c.jpg is gone: its mark is not set again";
  EXPECT_EQ(groups.Count(), 0) << "the review had no grouped view";
}

// A save takes only the marks over the rows of the last one; every change
// of the rows themselves must still reach the file.
TEST_F(ReviewFileTest, SnapshotOverTheLastRowsWritesWhatAFreshOneWould) {
  TGroupedThumbList blocks, groups;
  Fill(blocks);
  Fill(groups);
  const tReviewSource source{.blocks = &blocks, .groups = &groups, .db = db_.get()};
  struct tCase {
    const char* change;
    std::function<void()> make;
    bool same_rows;
  };
  // Each case changes the state left by the previous one. same_rows tells whether the new snapshot
  // should share the last one's rows.
  const std::vector<tCase> cases = {
      {"a mark set", [&] { Find("b.jpg")->deletion_mark = true; }, true},
      {"marks taken off and set", [&] { Find("b.jpg")->deletion_mark = false, Find("a.jpg")->deletion_mark = true; },
       true},
      {"a block's sides turned", [&] { groups.Objects(2)->ToggleLeftRight(), groups.Objects(3)->ToggleLeftRight(); },
       false},
      {"a row removed", [&] { blocks.Delete(1); }, false},
      {"an entry replaced", [&] { groups.Delete(0), groups.Add({}, std::make_unique<tThumb>(Find("a.jpg"), 0, 5)); },
       false},
  };
  tReviewSnapshot last = TakeReviewSnapshot(source);
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    tReviewSnapshot next = TakeReviewSnapshot(source, &last);
    // Reuse shows as the very same shared_ptr, not as equal text.
    EXPECT_EQ(next.blocks == last.blocks && next.groups == last.groups, c.same_rows);
    std::string text;
    SerializeReview(next, text);
    // The reused rows with fresh marks must give the same bytes as serializing the lists from
    // scratch.
    EXPECT_EQ(text, SerializeReview(source));
    // The writer's way gives the same bytes.
    const std::string file = ReviewFilePath(db_file_);
    WriteReviewFile(file, next);
    EXPECT_EQ(testing::ReadFileBytes(file), text);
    // The next case then compares against the rows just taken.
    last = std::move(next);
  }
}

TEST_F(ReviewFileTest, StampFollowsTheDatabaseFile) {
  const tDatabaseStamp before = StampOf(*db_);
  EXPECT_EQ(before.records, 4);
  EXPECT_EQ(before.file_size, int64_t(fs::file_size(db_file_)));
  // The reading handle is closed before the database is opened for writing.
  db_.reset();
  {
    tPVI writable(db_file_, {.skip_existence_check = true});
    testing::AddRecords(writable, {{.path = tmp_.WriteFile("d.jpg", "d").string()}});
  }
  db_ = testing::OpenForReading(db_file_);
  const tDatabaseStamp after = StampOf(*db_);
  // The added record changes the record count, the file size and the time, so the stamps differ.
  EXPECT_NE(after, before);
  EXPECT_EQ(after.records, 5);
}

TEST(ReviewFile, DamagedFilesAreRefusedWithTheLine) {
  TGroupedThumbList empty;
  const std::string good = SerializeReview({.blocks = &empty});
  const std::string row = "0 5 0 1 /p/a.jpg\n";
  // Replaces "blocks 0\n" (9 characters) with the given count and rows, which keeps the rest of a
  // valid file around them.
  auto with_rows = [&](const std::string& rows, const std::string& count) {
    std::string text = good;
    const size_t at = text.find("blocks 0\n");
    return text.replace(at, 9, "blocks " + count + "\n" + rows);
  };
  EXPECT_NO_THROW(ParseReview(with_rows(row, "1")));
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another file", "PNG\n"},
      {"newer version", "Paravis review 2\n" + good.substr(good.find('\n') + 1)},
      {"cut short", good.substr(0, good.size() - 4)},
      {"cut within a row", with_rows(row, "1").substr(0, good.size() - 8)},
      {"count too large", with_rows(row, "2")},
      {"huge count", with_rows(row, "99999999999")},
      {"bad side", with_rows("2 5 0 1 /p/a.jpg\n", "1")},
      {"bad mark", with_rows("0 5 0 x /p/a.jpg\n", "1")},
      {"relative path", with_rows("0 5 0 1 a.jpg\n", "1")},
      {"bad escape", with_rows("0 5 0 1 /p/a\\q.jpg\n", "1")},
      {"no path", with_rows("0 5 0 1\n", "1")},
      {"text after the end", good + "x\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(ParseReview(c.text), EReviewFileError);
  }
  EXPECT_THROW(ParseReview(cases[2].text), EReviewFileError);
  try {
    ParseReview(cases[2].text);
  } catch (const EReviewFileError& e) {
    EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
  }
}

TEST(ReviewFile, PathIsPerDatabaseBelowTheDataFolder) {
  testing::tTempDir tmp;
  const std::string db = (tmp.path() / "x.pvi").string();
  const std::string file = ReviewFilePath(db);
  // The test reads XDG_DATA_HOME, so it needs the variable set.
  EXPECT_TRUE(file.starts_with(std::string(std::getenv("XDG_DATA_HOME")) + "/Paravis/reviews/")) << file;
  EXPECT_TRUE(file.ends_with(".review"));
  // The canonical path is hashed, so a "." in the path names the same file.
  EXPECT_EQ(ReviewFilePath((tmp.path() / "." / "x.pvi").string()), file) << "the canonical path names it";
  EXPECT_NE(ReviewFilePath((tmp.path() / "y.pvi").string()), file);
  // Nothing has been written for this database, so there is no review to read.
  EXPECT_FALSE(ReadReviewFile(file)) << "no review yet";
}

}  // namespace
}  // namespace paravis
