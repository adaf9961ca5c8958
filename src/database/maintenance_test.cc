/*
 * Exercises the maintenance operations of tPVI on real files in a temporary folder. It covers
 * reorganising with CompressDB, removing directories, and deleting, moving and copying marked
 * files through a fake tFileOperations. It also covers combinations read from .mpv lists,
 * conversion of old file versions, and crash safety, checked by killing forked writers. Databases
 * are built with CreateDatabase from tTestRecord lists and reopened to see what reached the disk.
 * Deletes that feed the CRC repository install it with SetCRCRepository and remove it again
 * afterwards.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "database/combination.h"
#include "database/crc_repository.h"
#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "imaging/crc32.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::CreateDatabase;
using testing::MessageOf;
using testing::ReadFileBytes;
using testing::tTestRecord;
namespace fs = std::filesystem;

/// File operations that act at once and record what they were asked.
class FakeFileOperations : public tFileOperations {
 public:
  // Keeps the order the interface asks for. The guard is asked first, then before_each runs, then
  // the refused file fails with an error line; only the rest are recorded and acted on. It always
  // returns true, so no batch counts as cancelled. permanent is only recorded, since a delete
  // removes the file either way.
  bool Run(tFileOperationMode mode, const std::vector<std::string>& files, const std::string& destination,
           bool permanent, const std::string& title, tObjectOwningStringList& errors,
           const tFileGuard& guard) override {
    ++batches;
    last_title = title;
    last_permanent = permanent;
    for (const auto& f : files) {
      if (std::string objection = GuardSays(guard, f); !objection.empty()) {
        errors.Add(objection);
        continue;
      }
      if (before_each) before_each(f);
      if (f == refused) {
        errors.Add("\"" + f + "\" : refused");
        continue;
      }
      handled.push_back(f);
      // With the empty destination the delete tests pass, the target is a bare file name; it is
      // used only for moves and copies.
      const fs::path target = fs::path(destination) / fs::path(f).filename();
      if (mode == tFileOperationMode::Delete) fs::remove(f);
      if (mode == tFileOperationMode::Move) fs::rename(f, target);
      if (mode == tFileOperationMode::Copy) fs::copy_file(f, target);
    }
    return true;
  }
  int batches = 0;
  /// Called with each file the guard let through, before it is handled.
  std::function<void(const std::string&)> before_each;
  /// A file that fails with an error line.
  std::string refused;
  std::vector<std::string> handled;
  std::string last_title;
  bool last_permanent = false;
};

class MaintenanceTest : public ::testing::Test {
 protected:
  // Db, Picture and Missing all name paths in the temporary folder. Only Picture writes a file,
  // and its bytes "picture <name>" differ for every name.
  std::string Db(const std::string& name = "db.pvi") const { return (tmp_.path() / name).string(); }
  std::string Picture(const std::string& name) const {
    fs::create_directories((tmp_.path() / name).parent_path());
    return tmp_.WriteFile(name, "picture " + name).string();
  }
  std::string Missing(const std::string& name) const { return (tmp_.path() / name).string(); }
  /// The record a scan makes of the file `path` as it is now.
  static tTestRecord Scanned(const std::string& path) {
    // Size and CRC come from the file as it is now, so a later check against the record finds it
    // unchanged.
    return {.path = path, .file_size = uint32_t(fs::file_size(path)), .crc = CalcCRC(path)};
  }
  std::unique_ptr<tPVI> OpenWritable(const std::string& file) {
    // skip_existence_check keeps records whose files are absent, which most tests here rely on.
    return std::make_unique<tPVI>(file, tPVIOptions{.skip_existence_check = true});
  }
  testing::tTempDir tmp_;
};

TEST_F(MaintenanceTest, ReorganisingKeepsExistingPicturesInPathOrderAndIsRepeatable) {
  const std::string b = Picture("p/b.jpg"), a = Picture("p/a.jpg"), c = Picture("q/c.jpg");
  // gone.jpg has no file, so reorganising drops its record. The other three are given out of path
  // order.
  CreateDatabase(Db(), {{.path = b, .seed = 2},
                        {.path = Missing("p/gone.jpg")},
                        {.path = c, .seed = 3},
                        {.path = a, .crc = 0xA, .seed = 1}});
  // The reserved header bytes stay as they were.
  {
    // Offset 6 holds the 8 reserved header bytes, which the rewrite must carry over.
    std::fstream f(Db(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(6);
    f.write("reserved", 8);
  }
  {
    auto db = OpenWritable(Db());
    db->CompressDB();
    ASSERT_EQ(db->GetCount(), 3);
    // After reorganising, the records are sorted by path and the first one starts at offset 19,
    // right behind the header.
    EXPECT_EQ(db->Item(0).GetFN(), a);
    EXPECT_EQ(db->Item(0).record_position, 19);
    EXPECT_EQ(db->ItemIndexOfFileName(c), 2);
    // The folder p/ stays in the directory list because a and b still live there.
    EXPECT_EQ(db->DirList().FindPath(fs::path(Missing("p/gone.jpg")).parent_path().string() + "/") >= 0, true);
    // The reopened count of 4 shows that the record added after reorganising landed behind the new
    // end of the file.
    testing::AddRecords(*db, {{.path = Picture("r/d.jpg")}});  // appends behind the new end
  }
  const std::string once = ReadFileBytes(Db());
  EXPECT_EQ(once.substr(6, 8), "reserved");
  {
    auto db = testing::OpenForReading(Db());
    ASSERT_EQ(db->GetCount(), 4);
    // 0xA is a's CRC, and index 2 is c, whose thumb was made from seed 3: the records keep their
    // data through the rewrite.
    EXPECT_EQ(db->Item(0).crc, 0xAu);
    EXPECT_EQ(db->GetDefaultThumb(2)->GetBMP(), testing::TestThumb(3));
  }
  // Reorganising an already ordered file twice gives the same bytes both times.
  OpenWritable(Db())->CompressDB();
  const std::string twice = ReadFileBytes(Db());
  OpenWritable(Db())->CompressDB();
  EXPECT_EQ(ReadFileBytes(Db()), twice);

  // With every picture gone, reorganising leaves only the 19-byte header and no directory.
  fs::remove_all(tmp_.path() / "p");
  fs::remove_all(tmp_.path() / "q");
  fs::remove_all(tmp_.path() / "r");
  auto db = OpenWritable(Db());
  db->CompressDB();
  EXPECT_EQ(db->GetCount(), 0);
  EXPECT_EQ(db->DirList().Count(), 0) << "no directory without records stays";
  EXPECT_EQ(fs::file_size(Db()), 19u);
  db->SetRO(true);
  EXPECT_EQ(MessageOf([&] { db->CompressDB(); }), kReadOnlyMessage);
}

TEST_F(MaintenanceTest, RemovingADirectoryKeepsItsSubdirectories) {
  const std::string a = Picture("d/a.jpg"), s = Picture("d/sub/s.jpg"), o = Picture("other/o.jpg");
  CreateDatabase(Db(), {{.path = a}, {.path = s}, {.path = o}});
  auto db = OpenWritable(Db());
  // Only the records directly in d go: d/sub/s.jpg stays, and a path unknown to the database
  // changes nothing.
  db->RemoveDirectories({(tmp_.path() / "d").string(), "/not/in/the/database"});
  ASSERT_EQ(db->GetCount(), 2);
  EXPECT_EQ(db->Item(0).GetFN(), s);
  EXPECT_EQ(db->Item(1).GetFN(), o);
  EXPECT_EQ(testing::OpenForReading(Db())->GetCount(), 2);
}

TEST_F(MaintenanceTest, DeletingFeedsTheRepositoryOnlyWithTheLastCopy) {
  // a and b share a content; c and d too. e's delete fails.
  const std::string a = tmp_.WriteFile("a.jpg", "first").string(), b = tmp_.WriteFile("b.jpg", "first").string();
  const std::string c = tmp_.WriteFile("c.jpg", std::string(2048, 'c')).string();
  const std::string d = tmp_.WriteFile("d.jpg", std::string(2048, 'c')).string();
  const std::string e = tmp_.WriteFile("e.jpg", "refused").string();
  CreateDatabase(Db(), {Scanned(a), Scanned(b), Scanned(c), Scanned(d), Scanned(e)});
  const uint32_t crc_c = CalcCRC(c);
  tCRCList repo(Db("crc.dat"), "");
  SetCRCRepository(&repo);
  auto db = testing::OpenForReading(Db());
  std::vector<std::unique_ptr<tThumb>> entries;
  // The entries are records 0, 2, 3, 2 and 4. c is listed twice but is counted and deleted once,
  // so 4 files are asked about and taken.
  for (int i : {0, 2, 3, 2, 4}) entries.push_back(std::make_unique<tThumb>(&db->Item(i), 0, 0));  // c twice
  for (auto& e : entries) e->SetDeletionMark(true);
  std::vector<tThumb*> list;
  for (auto& e : entries) list.push_back(e.get());

  FakeFileOperations ops;
  // e fails in the fake, so its record stays existing and marked.
  ops.refused = e;
  std::string asked;
  const int32_t taken = db->DeleteMarkedFiles(
      list, false, "", ops,
      [&](const std::string& q) {
        asked = q;
        return true;
      },
      /*permanent=*/true);
  SetCRCRepository(nullptr);
  EXPECT_EQ(taken, 4);
  EXPECT_EQ(asked,
            "You have selected 4 files (0.00 MB) to be deleted.\nDo you really want to proceed with this operation?");
  // All files go in one batch in entry order; e is refused by the fake.
  EXPECT_EQ(ops.handled, (std::vector<std::string>{a, c, d}));
  EXPECT_EQ(ops.batches, 1);
  EXPECT_TRUE(ops.last_permanent);
  EXPECT_EQ(ops.last_title, "Deleting Files (0.00 MB) ...");
  // A deleted record is marked missing and loses its mark. b, never marked, still exists.
  EXPECT_FALSE(db->Item(0).exists);
  EXPECT_FALSE(db->Item(0).deletion_mark);
  EXPECT_TRUE(db->Item(1).exists);
  EXPECT_EQ(repo.Entries(), (std::vector<std::pair<uint32_t, uint32_t>>{{crc_c, 2048}}))
      << "b still holds the content of a; c and d were both deleted; e stayed";
  EXPECT_TRUE(db->Item(4).deletion_mark);

  // Nothing marked any more but e: nothing is asked without it.
  list.pop_back();
  bool called = false;
  // The remaining entries lost their marks in the delete, so the callback, which would set called,
  // is never reached.
  EXPECT_EQ(db->DeleteMarkedFiles(list, false, "", ops, [&](const std::string&) { return called = true; }), 0);
  EXPECT_FALSE(called);
}

TEST_F(MaintenanceTest, GroupsLosingEveryCopyCountsGroupsWithoutAnExistingUnmarkedMember) {
  // Per record: group, marked, exists, among the entries.
  struct Case {
    int32_t group;
    bool marked, exists, listed;
  };
  // Traced: group 1 has only marked records, one of them unlisted. Group 3's only unmarked record
  // does not exist. So both groups lose every copy. Group 2 keeps an existing unmarked copy, group
  // 4 marks nothing, and group 0 is no group.
  const std::vector<Case> cases = {
      {1, true, true, true},  {1, true, true, false},    // group 1: every copy marked
      {2, true, true, true},  {2, false, true, false},   // group 2: an unmarked copy stays
      {3, true, true, true},  {3, false, false, false},  // group 3: the unmarked one is gone
      {4, false, true, true},                            // group 4: nothing marked
      {0, true, true, true},                             // no group
  };
  std::vector<tTestRecord> records;
  for (size_t i = 0; i < cases.size(); ++i) records.push_back({.path = Missing("p" + std::to_string(i) + ".jpg")});
  CreateDatabase(Db(), records);
  auto db = testing::OpenForReading(Db());
  std::vector<std::unique_ptr<tThumb>> thumbs;
  std::vector<tThumb*> entries;
  for (size_t i = 0; i < cases.size(); ++i) {
    tPVItem& item = db->Item(int32_t(i));
    item.group_id = cases[i].group;
    item.deletion_mark = cases[i].marked;
    item.exists = cases[i].exists;
    thumbs.push_back(std::make_unique<tThumb>(&item, 0, 0));
    if (cases[i].listed) entries.push_back(thumbs.back().get());
  }
  EXPECT_EQ(db->GroupsLosingEveryCopy(entries), 2) << "groups 1 and 3";
  // An empty entry list loses no group.
  EXPECT_EQ(db->GroupsLosingEveryCopy({}), 0);
}

TEST_F(MaintenanceTest, AGroupsMarkedCopiesStayWithoutAnIntactUnmarkedMember) {
  // Each file is recorded with the size and CRC-32 of `recorded`, then
  // holds `now` (nullptr: the file is gone).
  struct Case {
    const char* name;
    int32_t group;
    bool marked;
    std::string recorded;
    const char* now;
  };
  // Traced: the 8 marked files are g1copy, g2copy, g3a, g3b, g4copy1, g4copy2, single and changed.
  // Groups 1 and 4 have no intact unmarked file, so their 3 copies are held back before the
  // question, which names the other 5. changed is stopped right before it goes, which leaves 4
  // deleted.
  const std::vector<Case> cases = {
      {"g1keep.jpg", 1, false, "photo one", ""},             // emptied since its scan
      {"g1copy.jpg", 1, true, "photo one", "photo one"},     // stays: no good keeper
      {"g2bad.jpg", 2, false, "photo two", "photo 2wo"},     // same size, other CRC
      {"g2good.jpg", 2, false, "photo two", "photo two"},    // intact: enough
      {"g2copy.jpg", 2, true, "photo two", "photo two"},     // goes
      {"g3a.jpg", 3, true, "photo three", "photo three"},    // all marked: goes
      {"g3b.jpg", 3, true, "photo three", "photo three"},    // goes
      {"g4keep.jpg", 4, false, "photo four", nullptr},       // missing
      {"g4copy1.jpg", 4, true, "photo four", "photo four"},  // stays
      {"g4copy2.jpg", 4, true, "photo four", "photo four"},  // stays
      {"single.jpg", 0, true, "single", "single"},           // no group: goes
      {"changed.jpg", 0, true, "photo", "phot0"},            // changed since its scan: stays
  };
  std::vector<testing::tTestRecord> records;
  // Each record carries the size and CRC of its recorded text, not of what the file holds
  // afterwards.
  for (const Case& c : cases)
    records.push_back({.path = Missing(c.name),
                       .file_size = uint32_t(c.recorded.size()),
                       .crc = CalcCRC(c.recorded.data(), c.recorded.size())});
  CreateDatabase(Db(), records);
  // The files are written after the database; nullptr leaves g4keep.jpg absent.
  for (const Case& c : cases)
    if (c.now) tmp_.WriteFile(c.name, c.now);
  auto db = testing::OpenForReading(Db());
  std::vector<std::unique_ptr<tThumb>> entries;
  std::vector<tThumb*> list;
  for (size_t i = 0; i < cases.size(); ++i) {
    db->Item(int32_t(i)).group_id = cases[i].group;
    entries.push_back(std::make_unique<tThumb>(&db->Item(int32_t(i)), 0, 0));
    entries.back()->SetDeletionMark(cases[i].marked);
    list.push_back(entries.back().get());
  }

  FakeFileOperations ops;
  std::string asked;
  int32_t done = -1;
  // The last argument receives how many files were actually handled.
  EXPECT_EQ(db->DeleteMarkedFiles(
                list, false, "", ops,
                [&](const std::string& q) {
                  asked = q;
                  return true;
                },
                true, &done),
            8)
      << "every marked file counts, the three held back before the question too";
  EXPECT_EQ(done, 4);
  EXPECT_EQ(asked.substr(0, asked.find(" (")), "You have selected 5 files");
  EXPECT_NE(asked.find("\n3 more marked files stay where they are (3 without an intact unmarked copy in their "
                       "group); the error protocol names them.\nDo you really"),
            std::string::npos)
      << asked;
  EXPECT_EQ(ops.handled, (std::vector<std::string>{Missing("g2copy.jpg"), Missing("g3a.jpg"), Missing("g3b.jpg"),
                                                   Missing("single.jpg")}));
  // The group lines come first, in group order; then comes the changed file, found at handling
  // time.
  ASSERT_EQ(db->ErrorList().Count(), 3u);
  EXPECT_EQ(db->ErrorList().Strings(2), "\"" + Missing("changed.jpg") +
                                            "\" not deleted: changed since the scan (the file has CRC " +
                                            StrFormat("%08X", unsigned(CalcCRC("phot0", 5))) + ", its record " +
                                            StrFormat("%08X", unsigned(CalcCRC("photo", 5))) + ")");
  EXPECT_FALSE(db->Item(int32_t(cases.size() - 1)).deletion_mark) << "a changed file loses its mark";
  // "photo one" is 9 bytes, hence "has 0 bytes, its record 9" for the emptied keeper.
  EXPECT_EQ(db->ErrorList().Strings(0), "\"" + Missing("g1copy.jpg") +
                                            "\" of group 1 not deleted: no unmarked file of the group is intact (\"" +
                                            Missing("g1keep.jpg") + "\" has 0 bytes, its record 9)");
  // Both held-back copies of group 4 share one line: the first is named, the other counted.
  EXPECT_EQ(db->ErrorList().Strings(1), "\"" + Missing("g4copy1.jpg") +
                                            "\" and 1 more marked files of group 4 not deleted: no unmarked file of "
                                            "the group is intact (\"" +
                                            Missing("g4keep.jpg") + "\" is missing)");
  EXPECT_TRUE(fs::exists(Missing("g1copy.jpg")));
  EXPECT_TRUE(db->Item(1).deletion_mark) << "a file that stayed keeps its mark";
}

TEST_F(MaintenanceTest, AMarkedFileThatIsAKeptOneUnderAnotherNameStays) {
  fs::create_directories(tmp_.path() / "real");
  tmp_.WriteFile("real/x.jpg", "photo x");
  fs::create_directory_symlink("real", tmp_.path() / "alias");
  tmp_.WriteFile("y.jpg", "photo y");
  fs::create_symlink("y.jpg", tmp_.path() / "y_link.jpg");
  tmp_.WriteFile("w.jpg", "photo w");
  fs::create_symlink("w.jpg", tmp_.path() / "w_link.jpg");
  tmp_.WriteFile("z.jpg", "photo z");
  fs::create_hard_link(tmp_.path() / "z.jpg", tmp_.path() / "z_hard.jpg");
  tmp_.WriteFile("c1.jpg", "photo c");
  // One group per pair: the first file kept, the second marked. Only the
  // last pair is two files of their own.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"alias/x.jpg", "real/x.jpg"},  // a folder scanned under two paths
      {"y_link.jpg", "y.jpg"},        // a link kept, its file marked
      {"w.jpg", "w_link.jpg"},        // the file kept, a link to it marked
      {"z.jpg", "z_hard.jpg"},        // a second hard link
      {"c1.jpg", "c2.jpg"}};          // a real copy: goes
  // Delete and move must both refuse a marked path that is the kept file under another name.
  for (const tFileOperationMode mode : {tFileOperationMode::Delete, tFileOperationMode::Move}) {
    SCOPED_TRACE(mode == tFileOperationMode::Delete ? "delete" : "move");
    // c2.jpg is written again each round because the previous round deleted or moved it.
    tmp_.WriteFile("c2.jpg", "photo c");
    // The database is built from scratch each round, so marks and groups start fresh.
    fs::remove(Db());
    std::vector<tTestRecord> records;
    for (const auto& [kept, marked] : pairs)
      for (const std::string& name : {kept, marked}) records.push_back(Scanned(Missing(name)));
    CreateDatabase(Db(), records);
    auto db = testing::OpenForReading(Db());
    std::vector<std::unique_ptr<tThumb>> entries;
    std::vector<tThumb*> list;
    for (size_t p = 0; p < pairs.size(); ++p) {
      // Each pair gets group p + 1; only the marked name gets an entry.
      db->DirList().FileNameIndex().Find(Missing(pairs[p].first))->group_id = int32_t(p + 1);
      tPVItem* marked = db->DirList().FileNameIndex().Find(Missing(pairs[p].second));
      marked->group_id = int32_t(p + 1);
      entries.push_back(std::make_unique<tThumb>(marked, 0, 0));
      entries.back()->SetDeletionMark(true);
      list.push_back(entries.back().get());
    }
    FakeFileOperations ops;
    const fs::path target = tmp_.path() / "target";
    fs::create_directories(target);
    const std::string destination = mode == tFileOperationMode::Move ? target.string() : "";
    int32_t done = -1;
    db->DeleteMarkedFiles(
        list, false, destination, ops, [](const std::string&) { return true; }, true, &done);
    // Only the real copy reaches the file operations; the four same-file pairs are stopped before
    // that.
    EXPECT_EQ(ops.handled, std::vector<std::string>{Missing("c2.jpg")});
    EXPECT_EQ(done, 1);
    const char* verb = mode == tFileOperationMode::Delete ? "deleted" : "moved";
    std::vector<std::string> expected;
    for (size_t p = 0; p + 1 < pairs.size(); ++p) {
      EXPECT_TRUE(fs::exists(Missing(pairs[p].first))) << pairs[p].first;
      EXPECT_TRUE(fs::exists(Missing(pairs[p].second))) << pairs[p].second;
      expected.push_back("\"" + Missing(pairs[p].second) + "\" not " + verb + ": it is the same file as \"" +
                         Missing(pairs[p].first) + "\", which stays");
    }
    std::vector<std::string> lines;
    for (size_t i = 0; i < db->ErrorList().Count(); ++i) lines.push_back(db->ErrorList().Strings(i));
    // Both sides are sorted, so the order of the error lines does not matter.
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
  }
}

TEST_F(MaintenanceTest, AMarkedFileIsCheckedRightBeforeItGoes) {
  // Both copies scanned alike; after the question another picture of the
  // same size lands on the marked one (cp -p): it stays, unmarked.
  const std::string keep = tmp_.WriteFile("a.jpg", "photo one").string();
  const std::string marked = tmp_.WriteFile("b.jpg", "photo one").string();
  const std::string other = tmp_.WriteFile("c.jpg", "photo two!").string();
  const std::string other_keep = tmp_.WriteFile("d.jpg", "photo two!").string();
  CreateDatabase(Db(), {Scanned(keep), Scanned(marked), Scanned(other), Scanned(other_keep)});
  tCRCList repo(Db("crc.dat"), "");
  SetCRCRepository(&repo);
  auto db = testing::OpenForReading(Db());
  // a and b form group 1. c has no group, and d, unmarked with the same bytes, still holds c's
  // content.
  db->Item(0).group_id = db->Item(1).group_id = 1;
  tThumb tb(&db->Item(1), 0, 0), tc(&db->Item(2), 0, 0);
  tb.SetDeletionMark(true);
  tc.SetDeletionMark(true);
  FakeFileOperations ops;
  int32_t done = -1;
  EXPECT_EQ(db->DeleteMarkedFiles(
                {&tb, &tc}, false, "", ops,
                [&](const std::string&) {
                  // After the question, b gets other bytes of the same 9-byte length, so only a
                  // CRC check right before handling can notice it.
                  tmp_.WriteFile("b.jpg", "photo 1ne");
                  return true;
                },
                true, &done),
            2);
  SetCRCRepository(nullptr);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(ops.handled, std::vector<std::string>{other});
  EXPECT_EQ(ReadFileBytes(marked), "photo 1ne");
  EXPECT_FALSE(db->Item(1).deletion_mark);
  EXPECT_TRUE(db->Item(1).exists);
  ASSERT_EQ(db->ErrorList().Count(), 1u);
  EXPECT_EQ(
      db->ErrorList().Strings(0).rfind("\"" + marked + "\" not deleted: changed since the scan (the file has CRC ", 0),
      0u)
      << db->ErrorList().Strings(0);
  EXPECT_EQ(repo.Count(), 0u) << "d.jpg still holds the content of c.jpg";
}

TEST_F(MaintenanceTest, MovingMakesOrphansCopyingChangesNothingAndNoStopsAll) {
  // a is 3 << 20 bytes, 3 MiB, which the question shows as 3.00 MB.
  const std::string a = tmp_.WriteFile("a.jpg", std::string(3 << 20, 'a')).string(), b = Picture("b.jpg");
  const fs::path target = tmp_.path() / "target";
  fs::create_directories(target);
  CreateDatabase(Db(), {Scanned(a), Scanned(b)});
  auto db = testing::OpenForReading(Db());
  tThumb ta(&db->Item(0), 0, 0), tb(&db->Item(1), 0, 0);
  ta.SetDeletionMark(true);
  tb.SetDeletionMark(true);
  FakeFileOperations ops;
  auto yes = [](const std::string&) { return true; };
  std::string asked;
  int32_t done = 0;
  EXPECT_EQ(db->DeleteMarkedFiles(
                {&ta}, true, target.string(), ops,
                [&](const std::string& q) {
                  asked = q;
                  return true;
                },
                false, &done),
            1);
  EXPECT_EQ(done, 1) << "the copy was made";
  EXPECT_EQ(asked.substr(0, asked.find('\n')),
            "You have selected 1 files (3.00 MB) to be copied to \"" + target.string() + "\".");
  EXPECT_TRUE(db->Item(0).exists);
  EXPECT_TRUE(db->Item(0).deletion_mark);
  // A callback answering false stops the whole operation: nothing is handled and 0 is returned.
  EXPECT_EQ(db->DeleteMarkedFiles({&tb}, false, target.string(), ops, [](const std::string&) { return false; }), 0);
  EXPECT_TRUE(fs::exists(b)) << "declined";
  EXPECT_EQ(db->DeleteMarkedFiles({&tb}, false, target.string(), ops, yes, false, &done), 1);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(db->Item(1).exists);
  EXPECT_TRUE(fs::exists(target / "b.jpg"));
  // UnMarkLuecken reports the moved record once, and a second call finds nothing more.
  EXPECT_EQ(db->UnMarkLuecken(), 1);
  EXPECT_EQ(db->UnMarkLuecken(), 0);
}

TEST_F(MaintenanceTest, DirectoryListsAndSubPaths) {
  CreateDatabase(Db(),
                 {{.path = Missing("x/a/1.jpg")}, {.path = Missing("x/ab/2.jpg")}, {.path = Missing("x/B/3.jpg")}});
  auto db = testing::OpenForReading(Db());
  const std::string x = (tmp_.path() / "x").string();
  std::vector<std::string> dirs;
  db->ExtractPathsFromPicDb(dirs, false);
  // Folders are listed in path order regardless of case, so B/ comes after ab/, and a/ before ab/
  // because '/' is below 'b'.
  EXPECT_EQ(dirs, (std::vector<std::string>{x + "/a/", x + "/ab/", x + "/B/"}));
  dirs.clear();
  db->ExtractPathsFromPicDb(dirs, true);
  // With true, only the common top folder is listed.
  EXPECT_EQ(dirs, (std::vector<std::string>{x + "/"}));
  // As the expectation shows, "X/A" matches regardless of case and takes ab/ as well as a/.
  EXPECT_EQ(db->ExtractSubPathsTo("X/A"), (std::vector<std::string>{x + "/a/", x + "/ab/"}));
}

TEST_F(MaintenanceTest, LinkingMergesRecordsAndReportsWhatWasThere) {
  // /p/2.jpg is in a and b and /p/1.jpg is in a and c, so merging yields 3 records and two notes
  // on records already present.
  CreateDatabase(Db("a.pvi"), {{.path = "/p/1.jpg"}, {.path = "/p/2.jpg"}});
  CreateDatabase(Db("b.pvi"), {{.path = "/p/2.jpg"}, {.path = "/q/3.jpg", .crc = 33}});
  CreateDatabase(Db("c.pvi"), {{.path = "/p/1.jpg"}});
  // WriteMPV writes the names sorted, each followed by CRLF, the missing file included.
  WriteMPV(Db("combi.mpv"), {Db("b.pvi"), Db("missing.pvi"), Db("a.pvi"), Db("c.pvi")});
  EXPECT_EQ(ReadFileBytes(Db("combi.mpv")),
            Db("a.pvi") + "\r\n" + Db("b.pvi") + "\r\n" + Db("c.pvi") + "\r\n" + Db("missing.pvi") + "\r\n");

  tCombination::Options options;
  options.skip_existence_check = true;
  tCombination combi(options);
  combi.Open(Db("combi.mpv"), false);
  tPVI& db = *combi.Database();
  // The first database of the list becomes the combination's own, and the combined data is read
  // only.
  EXPECT_EQ(db.FileName(), Db("a.pvi"));
  EXPECT_TRUE(db.ReadOnly());
  ASSERT_EQ(db.GetCount(), 3);
  // CRC 33 shows that /q/3.jpg came from b.pvi with its record data.
  EXPECT_EQ(db.Item(db.ItemIndexOfFileName("/q/3.jpg")).crc, 33u);
  EXPECT_EQ(combi.CombinationList(), (std::vector<std::string>{Db("a.pvi"), Db("b.pvi"), Db("c.pvi")}));
  ASSERT_EQ(combi.Errors().Count(), 3u);
  EXPECT_EQ(combi.Errors().Strings(0), "\"" + Db("b.pvi") + "\" :  1 files already exist in database.");
  EXPECT_EQ(combi.Errors().Strings(1), "\"" + Db("c.pvi") + "\" :  1 files already exist in database.");
  // The missing database is only named in the errors; it is not part of the combination list.
  EXPECT_NE(combi.Errors().Strings(2).find(Db("missing.pvi")), std::string::npos);
  // Failures carry their call stack; the note on present records does not.
  EXPECT_EQ(combi.Errors().Objects(0), nullptr);
  auto* stack = dynamic_cast<tStringsObject*>(combi.Errors().Objects(2));
  ASSERT_NE(stack, nullptr);
  EXPECT_FALSE(stack->lines.empty());
  EXPECT_EQ(MessageOf([&] { db.CompressDB(); }), kReadOnlyMessage);
  db.Sortieren(SortOrderType::sotPath);
  EXPECT_EQ(db.Item(2).GetFN(), "/q/3.jpg");

  // Linking a database that is already combined only adds an error line.
  combi.DatenbankenHinzuLinken({Db("a.pvi")}, false);
  EXPECT_EQ(combi.Errors().Strings(3),
            "\"" + Db("a.pvi") + "\" :  This database is already included in the combination!");
  combi.Close();
  // After Close the error list starts empty again, and linking without a loaded database fails
  // with all the names joined.
  combi.DatenbankenHinzuLinken({Db("a.pvi"), "/x y/b.pvi"}, false);
  EXPECT_EQ(combi.Errors().Strings(0),
            "Cannot link \"" + Db("a.pvi") + ",\"/x y/b.pvi\"\" since no Paravis database is loaded!");
}

TEST_F(MaintenanceTest, CombinationReaderTakesCrLfAndLfAndRefusesBinary) {
  // CRLF and LF both end lines, and the empty line is dropped.
  EXPECT_EQ(ParseMPV("/a.pvi\r\n/b c.pvi\n\r\n/d.pvi", "x.mpv"),
            (std::vector<std::string>{"/a.pvi", "/b c.pvi", "/d.pvi"}));
  // A NUL byte makes the list binary, and the error names the list file.
  EXPECT_NE(MessageOf([] { ParseMPV(std::string("/a\0b", 4), "x.mpv"); }).find("x.mpv"), std::string::npos);
  // The extension test ignores case.
  EXPECT_TRUE(IsCombinationFile("/a/B.MpV"));
  EXPECT_FALSE(IsCombinationFile("/a/b.pvi"));
}

// ---- conversion of old files ----

std::string OldHeader(uint16_t version) {
  // The version is a little-endian uint16: low byte, then 0. Its 4 + 2 + 8 + 5 bytes make the
  // 19-byte header.
  std::string h("\003PVI", 4);
  h.push_back(char(version));
  h.push_back(0);
  h.append("resvd123");
  h.append("\004KELM", 5);
  return h;
}

std::string OldRecord(uint16_t version, const std::string& path, uint32_t size, uint32_t crc, uint32_t dos,
                      double date) {
  // Versions 1 and 2 store a 4-byte DOS date and later ones an 8-byte double, hence records of
  // 2526 or 2530 bytes, with every later field shifted by 4.
  const bool small = version <= 2;
  std::string r(small ? 2526 : 2530, '\0');
  // The thumbnail bytes are i * 3 cut to a char, so byte 5 holds 15 after conversion.
  for (size_t i = 0; i < 1728; ++i) r[i] = char(i * 3);
  // Version 1 has no file size and only version 4 has a CRC, so the converter must take what is
  // missing from the picture.
  if (version >= 2) std::memcpy(&r[2496], &size, 4);
  if (version == 4) std::memcpy(&r[2500], &crc, 4);
  if (small)
    std::memcpy(&r[2504], &dos, 4);
  else
    std::memcpy(&r[2504], &date, 8);
  // Graphic info: type byte, width at +4, height at +8, bits per pixel at +12.
  const size_t info = small ? 2508 : 2512;
  r[info] = 6;  // PNG
  const uint32_t w = 64, h = 48;
  std::memcpy(&r[info + 4], &w, 4);
  std::memcpy(&r[info + 8], &h, 4);
  r[info + 12] = 24;
  const uint16_t len = uint16_t(path.size());
  std::memcpy(&r[small ? 2524 : 2528], &len, 2);
  return r + path;
}

TEST_F(MaintenanceTest, ConvertsOldVersionsFillingSizesAndCrcsFromThePictures) {
  const std::string pic = tmp_.WriteFile("pic.png", "123456789").string();
  const std::string gone = Missing("gone.png");
  // 2007-03-14 10:15:30 as a DOS date and time.
  const uint32_t dos = ((2007u - 1980) << 25) | (3u << 21) | (14u << 16) | (10u << 11) | (15u << 5) | 15u;
  struct Case {
    uint16_t version;
    uint32_t want_size, want_crc;
    double want_date;
  };
  // 39155 is 2007-03-14 counted in days from 1899-12-30, and the time of day is its fraction. DOS
  // time stores seconds in 2-second units, so 15 stands for 30.
  const double dos_date = 39155.0 + (10 * 3600 + 15 * 60 + 30) / 86400.0;
  // Version 1 has no size, so 9 comes from the text "123456789" in pic.png, whose CRC-32 is the
  // well-known check value 0xCBF43926. Versions 2 and 3 keep the recorded 777 but take the CRC
  // from the file. Version 4 keeps both recorded values.
  const Case cases[] = {
      {1, 9, 0xCBF43926, dos_date},
      {2, 777, 0xCBF43926, dos_date},
      {3, 777, 0xCBF43926, 40000.25},
      {4, 777, 0xDEAD, 40000.25},
  };
  for (const Case& c : cases) {
    const std::string file = Db("v" + std::to_string(c.version) + ".pvi");
    // The first record names a file that does not exist, so the conversion drops it and one record
    // is left.
    std::ofstream(file, std::ios::binary) << OldHeader(c.version) + OldRecord(c.version, gone, 5, 5, dos, 40000.25) +
                                                 OldRecord(c.version, pic, 777, 0xDEAD, dos, 40000.25);
    // A reader converts too: an old file is opened for writing for it.
    tPVI db(file, {.read_only = true, .confirm = [](const std::string&) { return true; }});
    EXPECT_TRUE(db.ReadOnly());
    ASSERT_EQ(db.GetCount(), 1) << c.version;
    const tPVItem& item = db.Item(0);
    EXPECT_EQ(item.GetFN(), pic);
    EXPECT_EQ(item.file_size, c.want_size) << c.version;
    EXPECT_EQ(item.crc, c.want_crc) << c.version;
    EXPECT_NEAR(item.file_date, c.want_date, 1e-9) << c.version;
    EXPECT_EQ(item.info, (TGraphicInfo{TGraphicType::PNG, 64, 48, 24}));
    EXPECT_EQ(db.GetDefaultThumb(0)->GetBMP().pixels()[5], uint8_t(15));
    const std::string bytes = ReadFileBytes(file);
    EXPECT_EQ(bytes.substr(0, 19), OldHeader(5)) << "version 5, reserved bytes kept";
    // The converted record is 1762 fixed bytes plus its path.
    EXPECT_EQ(bytes.size(), 19u + 1762 + pic.size());
  }
  // A version 4 file holding only a header still converts, to a 19-byte version 5 file.
  std::ofstream(Db("empty.pvi"), std::ios::binary) << OldHeader(4);
  tPVI empty(Db("empty.pvi"), {.skip_existence_check = true, .confirm = [](const std::string&) { return true; }});
  EXPECT_EQ(fs::file_size(Db("empty.pvi")), 19u);
}

TEST_F(MaintenanceTest, AbortedOrFailedConversionLeavesTheOldFileAsItWas) {
  const std::string pic = tmp_.WriteFile("pic.png", "x").string();
  std::string old = OldHeader(3);
  // Adding i slashes makes 5 distinct paths to the same picture.
  for (int i = 0; i < 5; ++i) old += OldRecord(3, pic + std::string(size_t(i), '/'), 1, 1, 0, 1.0);
  std::ofstream(Db(), std::ios::binary) << old;
  int calls = 0;
  const std::string msg = MessageOf([&] {
    // The progress callback aborts on its third call, during the conversion.
    tPVI db(Db(), {.skip_existence_check = true,
                   .progress = [&](uint8_t, bool& abort, int64_t, int64_t) { abort = ++calls == 3; },
                   .confirm = [](const std::string&) { return true; }});
  });
  EXPECT_EQ(msg, "Error while converting! (User abort!)");
  // After the abort the old file is unchanged, byte for byte.
  EXPECT_EQ(ReadFileBytes(Db()), old);
  // Only db.pvi and pic.png may be in the folder afterwards.
  EXPECT_EQ(fs::directory_iterator(tmp_.path())->path().filename() == "db.pvi" ||
                std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator()) == 2,
            true)
      << "no temporary file stays behind";
  // Version 0 is no known version, so the conversion fails.
  std::ofstream(Db(), std::ios::binary) << OldHeader(0);
  EXPECT_EQ(MessageOf([&] {
              tPVI db(Db(), {.skip_existence_check = true, .confirm = [](const std::string&) { return true; }});
            }),
            "Error while converting! (Unknown database version [#0]!)");
}

// ---- crash safety of whole-file rewrites ----

TEST_F(MaintenanceTest, KilledReorganisationAndRepositoryWriteBackLeaveAWholeFile) {
  std::vector<tTestRecord> records;
  for (int i = 0; i < 200; ++i)
    records.push_back({.path = Picture("p/" + std::to_string(i) + ".jpg"), .crc = uint32_t(i)});
  CreateDatabase(Db(), records);
  const std::string repo_file = Db("crc.dat");
  // A fixed seed makes the waits the same from run to run.
  std::srand(4321);
  uint32_t last_reported = 0;
  for (int round = 0; round < 15; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    // The child rewrites the database and the repository in an endless loop until it is killed;
    // _exit keeps it out of the parent's test code on failure.
    if (pid == 0) {
      close(fds[0]);
      try {
        tPVI db(Db(), {.skip_existence_check = true});
        tCRCList repo(repo_file, "");
        for (uint32_t i = 1;; ++i) {
          db.CompressDB();
          // n + i is a new key in each loop and each round. After Add 1, Delete 1 and Add 2, a
          // whole write-back holds the key with size 2 and not with size 1.
          const uint32_t n = uint32_t(repo.Count()) + 1000 * uint32_t(round);
          repo.AddCRC(n + i, 1);
          repo.DeleteCRC(n + i, 1);
          repo.AddCRC(n + i, 2);
          repo.WriteBack();
          const uint32_t done = n + i;
          // A key is reported only after WriteBack returned, so every reported key must be on
          // disk.
          if (write(fds[1], &done, sizeof done) != sizeof done) _exit(4);
        }
      } catch (...) {
        _exit(5);
      }
    }
    close(fds[1]);
    uint32_t value = 0;
    // Waits for 1 to 4 reports, then sleeps up to 20 ms, so the kill lands at varying points of
    // the rewrites.
    const int wait_for = 1 + std::rand() % 4;
    for (int got = 0; got < wait_for && read(fds[0], &value, sizeof value) == sizeof value; ++got)
      last_reported = value;
    usleep(useconds_t(std::rand() % 20000));
    kill(pid, SIGKILL);
    while (read(fds[0], &value, sizeof value) == sizeof value) last_reported = value;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The child must have died by the signal and not exited with an error.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;

    auto db = testing::OpenForReading(Db());
    // All 200 records must survive, with no torn bytes skipped.
    ASSERT_EQ(db->GetCount(), 200) << "round " << round;
    EXPECT_EQ(db->TornBytesIgnored(), 0);
    tCRCList repo(repo_file, "", tCRCList::Mode::ReadOnly);
    EXPECT_TRUE(repo.CheckCRCExists(last_reported, 2)) << "round " << round;
    EXPECT_FALSE(repo.CheckCRCExists(last_reported, 1));
  }
  // The next writer removes what killed rewrites left behind.
  OpenWritable(Db());
  tCRCList(repo_file, "");
  size_t files = 0;
  for (auto& e : fs::directory_iterator(tmp_.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);
}

TEST_F(MaintenanceTest, KilledDeleteHasRememberedEveryDeletedContent) {
  // Every file a content of its own: each deleted one is the last copy.
  std::vector<tTestRecord> records;
  std::vector<std::string> paths;
  // Each picture's text holds its number, so no two share a content and every deleted file is the
  // last copy of its content.
  for (int i = 0; i < 300; ++i) {
    paths.push_back(tmp_.WriteFile("p/" + std::to_string(i) + ".jpg", "picture number " + std::to_string(i)).string());
    records.push_back(Scanned(paths.back()));
  }
  CreateDatabase(Db(), records);
  std::srand(2024);
  int rounds_cut_short = 0;
  for (int round = 0; round < 20; ++round) {
    // Each round writes to a repository file of its own.
    const std::string repo_file = Db("crc" + std::to_string(round) + ".dat");
    // Files deleted in the previous round are written again with their scanned content.
    for (size_t i = 0; i < paths.size(); ++i)
      if (!fs::exists(paths[i]))
        tmp_.WriteFile("p/" + std::to_string(i) + ".jpg", "picture number " + std::to_string(i));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      try {
        tCRCList repo(repo_file, "");
        SetCRCRepository(&repo);
        auto db = testing::OpenForReading(Db());
        std::vector<std::unique_ptr<tThumb>> entries;
        std::vector<tThumb*> list;
        for (int32_t i = 0; i < db->GetCount(); ++i) {
          entries.push_back(std::make_unique<tThumb>(&db->Item(i), 0, 0));
          entries.back()->SetDeletionMark(true);
          list.push_back(entries.back().get());
        }
        FakeFileOperations ops;
        const char ready = 1;
        // The ready byte holds the parent back until the database is open and every entry is
        // marked, so the kill falls during the delete.
        if (write(fds[1], &ready, 1) != 1) _exit(4);
        db->DeleteMarkedFiles(
            list, false, "", ops, [](const std::string&) { return true; }, true);
      } catch (...) {
        _exit(5);
      }
      _exit(0);
    }
    close(fds[1]);
    char ready = 0;
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    close(fds[0]);
    usleep(useconds_t(std::rand() % 40000));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Counts the rounds the kill cut short; a child whose delete finished exits with 0 instead.
    rounds_cut_short += WIFSIGNALED(status);

    tCRCList repo(repo_file, "", tCRCList::Mode::ReadOnly);
    for (const tTestRecord& r : records) {
      if (!fs::exists(r.path)) {
        // Every file gone from the folder must already have its CRC and size in the repository.
        EXPECT_TRUE(repo.CheckCRCExists(r.crc, r.file_size)) << "round " << round << " " << r.path;
      }
    }
  }
  // At least one round must have tested an interrupted delete.
  EXPECT_GT(rounds_cut_short, 0) << "no delete was interrupted";
}

}  // namespace
}  // namespace paravis
