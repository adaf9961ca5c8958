/*
 * Tests for the operations journal, undo, ReplaceByLink and LockHolder. Each undo test records an
 * operation with Begin, lays out the files as the operation would have left them, and calls
 * Complete unless the test needs an operation cut short. It then runs UndoOperation and checks
 * each file's outcome, the bytes on disk, the CRC blacklist and the database records. Undo matches
 * files by the size and CRC in the journal, so the placed contents must agree with what FileOf
 * recorded.
 */
#include "database/undo.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "database/crc_repository.h"
#include "database/link_copies.h"
#include "database/operations_journal.h"
#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "database/testing/trash_entry.h"
#include "imaging/crc32.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::ReadFileBytes;
using testing::tTempDir;
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) { return ReadFileBytes(p); }

// Builds a journal entry whose size and CRC come from `content`; for example "AAA" gives size 3
// and the CRC of those three bytes. Undo compares a candidate file against these two values, so a
// file with other bytes of the same length (such as "XXX") is not taken.
tJournalFile FileOf(const std::string& path, const std::string& content) {
  return JournalFileAt(path, uint32_t(content.size()), CalcCRC(content.data(), content.size()));
}

TEST(OperationsJournal, RoundTripTornLinesAndFind) {
  tTempDir dir;
  tOperationsJournal journal((dir.path() / "j" / "operations.journal").string());
  EXPECT_TRUE(journal.Read().empty());
  // Names with what would break a line or a field.
  const std::string odd = "/pics/a b%c\nd\t-.jpg";
  tJournalOperation op;
  op.kind = tJournalKind::Move;
  op.database = "/db/my db.pvi";
  op.destination = "/to";
  op.files = {{.path = odd, .size = 7, .crc = 0xDEADBEEF, .mtime = 12, .target = "", .done = false},
              {.path = "-", .size = 1, .crc = 1, .mtime = 0, .target = "/k", .done = false}};
  // In an empty journal the first operation is numbered 1.
  journal.Begin(op);
  EXPECT_EQ(op.number, 1);
  op.files[0].done = true;
  op.blacklisted = {{0xDEADBEEF, 7}};
  // Complete stores the done flags and blacklist entries as they are now and sets an end time,
  // which the test later reads back as a nonzero `ended`.
  journal.Complete(op);
  tJournalOperation permanent;
  permanent.kind = tJournalKind::Delete;
  // The permanent delete is begun but never completed, so its `ended` stays 0. Find(0) must still
  // pass over it.
  journal.Begin(permanent);
  EXPECT_EQ(permanent.number, 2);
  // A write cut by a kill: the line without its line break is skipped.
  std::ofstream(journal.Path(), std::ios::app) << "undone 1 99";

  // The torn "undone 1 99" has no line break, so Read ignores it and operation 1 stays not undone.
  const auto ops = journal.Read();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].database, op.database);
  EXPECT_EQ(ops[0].destination, "/to");
  ASSERT_EQ(ops[0].files.size(), 2u);
  EXPECT_EQ(ops[0].files[0].path, odd);
  EXPECT_EQ(ops[0].files[0].crc, 0xDEADBEEFu);
  EXPECT_TRUE(ops[0].files[0].done);
  EXPECT_EQ(ops[0].files[1].path, "-");
  EXPECT_EQ(ops[0].files[1].target, "/k");
  EXPECT_FALSE(ops[0].files[1].done);
  EXPECT_EQ(ops[0].blacklisted, op.blacklisted);
  EXPECT_NE(ops[0].ended, 0);
  EXPECT_EQ(ops[0].undone, 0);
  EXPECT_EQ(ops[1].ended, 0) << "never completed";
  // The last undoable one: the permanent delete is skipped.
  EXPECT_EQ(journal.Find(0)->number, 1);
  // Ending the torn line first keeps the record that MarkUndone appends from being joined onto it.
  std::ofstream(journal.Path(), std::ios::app) << "\n";
  journal.MarkUndone(1);
  // Operation 1 is now undone and operation 2 is a permanent delete, so no undoable operation is
  // left for 0 to find.
  EXPECT_FALSE(journal.Find(0));
  EXPECT_NE(journal.Find(1)->undone, 0);
}

TEST(OperationsJournal, KeepsTheLastHundredOfThirtyDays) {
  tTempDir dir;
  const std::string path = (dir.path() / "operations.journal").string();
  // Every operation starts 60 seconds ago except number 100, which starts 31 days ago and so falls
  // outside the thirty-day window.
  const int64_t now = std::time(nullptr);
  {
    std::ofstream out(path);
    out << "# paravis operations journal 1\n";
    for (int i = 1; i <= 105; ++i)
      out << "op " << i << " " << (i == 100 ? now - 31 * 86400 : now - 60) << " trash - -\nfile " << i
          << " 3 0000ABCD 0 /p/" << i << " -\nend " << i << " " << now - 50 << "\n";
  }
  tOperationsJournal journal(path);
  tJournalOperation op;
  // Begin numbers the new operation one past the highest existing number and rewrites the journal.
  // Of the 106 operations, the newest hundred (7..106) are kept, and 100 is dropped for its age.
  journal.Begin(op);
  EXPECT_EQ(op.number, 106);
  const auto ops = journal.Read();
  ASSERT_EQ(ops.size(), 99u);  // 7..105 without the stale 100, and 106
  EXPECT_EQ(ops.front().number, 7);
  EXPECT_EQ(ops.front().files.at(0).path, "/p/7");
  EXPECT_NE(ops.front().ended, 0);
  EXPECT_EQ(ops.back().number, 106);
  for (const auto& o : ops) EXPECT_NE(o.number, 100);
  // The rewrite leaves no temporary file beside the journal.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

/// A hand-made freedesktop trash with entries for `journal`'s files.
class UndoFromTrash : public ::testing::Test {
 protected:
  tTempDir dir;
  fs::path trash = dir.path() / "Trash";
  // Creates the parent folders first, so callers can place files in folders that don't exist yet.
  std::string Place(const std::string& name, const std::string& content) {
    fs::create_directories((dir.path() / name).parent_path());
    return dir.WriteFile(name, content).string();
  }
  /// Puts `content` into the trash as `trash_name`, deleted `when` for `original`.
  void Trashed(const std::string& trash_name, const std::string& original, const std::string& content, time_t when) {
    testing::WriteTrashEntry(trash, trash_name, original, content, when);
  }
};

TEST_F(UndoFromTrash, ChoosesByTimeAndContentNamesTheRest) {
  const std::string a = (dir.path() / "p" / "a b.jpg").string(), b = (dir.path() / "p" / "b.jpg").string(),
                    c = (dir.path() / "p" / "c.jpg").string(), d = (dir.path() / "gone" / "d.jpg").string();
  const std::string db = (dir.path() / "db.pvi").string();
  // Records exist for a, b and c only, so restoring d has to land in `without_record`.
  testing::CreateDatabase(db, {{.path = a}, {.path = b}, {.path = c}});
  tCRCList repository((dir.path() / "crc.dat").string(), "");
  tOperationsJournal journal((dir.path() / "operations.journal").string());
  tJournalOperation op;
  op.kind = tJournalKind::Trash;
  op.database = db;
  op.files = {FileOf(a, "AAA"), FileOf(b, "BBB"), FileOf(c, "CCC"), FileOf(d, "DDD")};
  journal.Begin(op);
  const time_t now = std::time(nullptr);
  // a: an older deletion of the same path, one of the operation's time with
  // other bytes, and the right one. b: the right one, but a file is in the
  // way. c: only an older one (gone). d: its folder went too.
  Trashed("a b.jpg", a, "AAA", now - 3600);
  // Same time and size as the right entry but other bytes: the CRC check rejects it.
  Trashed("a b.2.jpg", a, "XXX", now);
  // Same bytes and the operation's time: this is the entry undo must pick for a.
  Trashed("a b.3.jpg", a, "AAA", now);
  Trashed("b.jpg", b, "BBB", now);
  // The file now at b's path has other bytes, so b is reported InTheWay rather than overwritten.
  Place("p/b.jpg", "in the way");
  Trashed("c.jpg", c, "CCC", now - 3600);
  Trashed("d.jpg", d, "DDD", now);
  for (auto& f : op.files) f.done = true;
  // The operation records blacklisting AAA, BBB and DDD but not CCC.
  op.blacklisted = {{CalcCRC("AAA", 3), 3}, {CalcCRC("BBB", 3), 3}, {CalcCRC("DDD", 3), 3}};
  journal.Complete(op);
  // The repository holds all four CRCs. Only those the operation added and whose file came back
  // may leave, which gives AAA and DDD (2). BBB stays because b was not restored, and CCC stays
  // because the operation never added it.
  repository.AddCRCs({{CalcCRC("AAA", 3), 3}, {CalcCRC("BBB", 3), 3}, {CalcCRC("CCC", 3), 3}, {CalcCRC("DDD", 3), 3}});
  auto records = testing::OpenForReading(db);

  tUndoOptions options;
  options.repository = &repository;
  options.database = records.get();
  options.trash_folders = {trash.string()};
  // Number 0 picks the last undoable operation not yet undone, here the only one.
  const tUndoReport report = UndoOperation(journal, 0, options);
  ASSERT_EQ(report.files.size(), 4u);
  EXPECT_EQ(report.files[0].outcome, tUndoOutcome::Restored);
  EXPECT_EQ(Slurp(a), "AAA");
  EXPECT_TRUE(fs::exists(trash / "files" / "a b.jpg")) << "the older deletion stays";
  EXPECT_TRUE(fs::exists(trash / "files" / "a b.2.jpg")) << "other bytes stay";
  // Restoring removes the chosen entry's info file along with taking the file out of the trash.
  EXPECT_FALSE(fs::exists(trash / "info" / "a b.3.jpg.trashinfo"));
  EXPECT_EQ(report.files[1].outcome, tUndoOutcome::InTheWay);
  EXPECT_EQ(Slurp(b), "in the way");
  EXPECT_TRUE(fs::exists(trash / "files" / "b.jpg"));
  EXPECT_EQ(report.files[2].outcome, tUndoOutcome::Gone);
  EXPECT_EQ(report.files[2].message, "\"" + c + "\" not restored: it is no longer in the trash");
  EXPECT_EQ(report.files[3].outcome, tUndoOutcome::Restored);
  EXPECT_EQ(Slurp(d), "DDD");
  // Only the restored contents leave the blacklist.
  EXPECT_EQ(report.unblacklisted, 2);
  EXPECT_FALSE(repository.CheckCRCExists(CalcCRC("AAA", 3), 3));
  EXPECT_TRUE(repository.CheckCRCExists(CalcCRC("BBB", 3), 3));
  EXPECT_TRUE(repository.CheckCRCExists(CalcCRC("CCC", 3), 3));
  EXPECT_FALSE(repository.CheckCRCExists(CalcCRC("DDD", 3), 3));
  // Records: a exists again; d has none.
  EXPECT_TRUE(records->Item(records->ItemIndexOfFileName(a)).exists);
  EXPECT_EQ(report.without_record, std::vector<std::string>{d});
  // Not complete: the operation can be undone again once the way is clear.
  EXPECT_FALSE(report.Complete());
  fs::remove(b);
  // The first report was not complete, so the journal did not mark the operation undone and it can
  // be named again. a and d are now InPlace, b is restored, and c is still Gone.
  const tUndoReport again = UndoOperation(journal, op.number, options);
  EXPECT_EQ(again.Count(tUndoOutcome::Restored), 1);
  EXPECT_EQ(again.Count(tUndoOutcome::InPlace), 2);
  EXPECT_EQ(Slurp(b), "BBB");
}

// Killed during the delete: no end line. Undo tries every file and takes the
// contents it restores off the blacklist.
TEST_F(UndoFromTrash, OperationCutShort) {
  // b is still at its original path with the recorded bytes, so undo counts it as InPlace.
  const std::string a = (dir.path() / "a.jpg").string(), b = Place("b.jpg", "BBB");
  tCRCList repository((dir.path() / "crc.dat").string(), "");
  tOperationsJournal journal((dir.path() / "operations.journal").string());
  tJournalOperation op;
  op.files = {FileOf(a, "AAA"), FileOf(b, "BBB")};
  // Begin without Complete mimics a kill during the operation: there is no end line and no
  // recorded blacklist.
  journal.Begin(op);
  Trashed("a.jpg", a, "AAA", std::time(nullptr));
  // Both CRCs leave the blacklist although the operation listed none. For a cut-short operation,
  // the contents of the in-place b count along with the restored a.
  repository.AddCRCs({{CalcCRC("AAA", 3), 3}, {CalcCRC("BBB", 3), 3}});
  tUndoOptions options;
  options.repository = &repository;
  options.trash_folders = {trash.string()};
  const tUndoReport report = UndoOperation(journal, op.number, options);
  EXPECT_TRUE(report.Complete());
  EXPECT_EQ(report.Count(tUndoOutcome::Restored), 1);
  EXPECT_EQ(report.Count(tUndoOutcome::InPlace), 1);
  EXPECT_EQ(Slurp(a), "AAA");
  EXPECT_EQ(repository.Count(), 0u);
  // The complete report marked operation 1 undone, so a second attempt throws EInfMsg.
  EXPECT_EQ(testing::MessageOf([&] { UndoOperation(journal, op.number, options); }), "Operation 1 was undone already");
}

// The trash at the top of a file system holds paths relative to the top.
TEST_F(UndoFromTrash, TopTrashWithRelativePaths) {
  const std::string a = (dir.path() / "p" / "a.jpg").string();
  tOperationsJournal journal((dir.path() / "operations.journal").string());
  tJournalOperation op;
  op.files = {FileOf(a, "AAA")};
  journal.Begin(op);
  // A trash at the top of a file system is named ".Trash-" followed by the user id.
  trash = dir.path() / (".Trash-" + std::to_string(::getuid()));
  // The info file records "p/a.jpg" relative to the folder holding the trash, which must resolve
  // to `a`. Folder p does not exist yet and is created by the restore.
  Trashed("a.jpg", "p/a.jpg", "AAA", std::time(nullptr));
  tUndoOptions options;
  options.trash_folders = {trash.string()};
  EXPECT_TRUE(UndoOperation(journal, 0, options).Complete());
  EXPECT_EQ(Slurp(a), "AAA");
}

// A move across file systems comes back as a copy with the file's date; a
// file of the same name but other bytes in the target folder stays.
TEST(UndoMove, AcrossFileSystemsKeepsTheDate) {
  tTempDir dir;
  std::error_code ec;
  // Under /dev/shm there is usually a separate file system; the device check below decides whether
  // the test can run.
  const fs::path other = fs::path("/dev/shm") / ("paravis-undo-" + std::to_string(::getpid()));
  fs::create_directories(other, ec);
  struct stat here {
  }, there{};
  if (ec || ::stat(dir.path().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system to move to";
  const std::string a = (dir.path() / "a.jpg").string();
  // Holds the name the moved file would have had but with other bytes, so undo must leave it
  // alone.
  std::ofstream(other / "a.jpg") << "other";
  // The moved file itself, renamed on arrival because a.jpg was taken.
  std::ofstream(other / "a (2).jpg") << "AAA";
  testing::SetMTime(other / "a (2).jpg", 1000000000);
  tOperationsJournal journal((dir.path() / "operations.journal").string());
  tJournalOperation op;
  op.kind = tJournalKind::Move;
  op.destination = other.string();
  op.files = {FileOf(a, "AAA")};
  journal.Begin(op);
  journal.Complete(op);
  // With no options there is no blacklist or database to update, and the default trash search
  // never comes into play for a move.
  const tUndoReport report = UndoOperation(journal, 0);
  EXPECT_TRUE(report.Complete());
  EXPECT_EQ(Slurp(a), "AAA");
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  // The move back crosses file systems, so it is a copy that must keep the modification time.
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_FALSE(fs::exists(other / "a (2).jpg"));
  EXPECT_EQ(Slurp(other / "a.jpg"), "other");
  fs::remove_all(other);
}

// Exact copies of one name moved or copied into one folder became "a.jpg",
// "a (2).jpg", "a (3).jpg": each file taken back leaves a gap in the numbers,
// and the next one is still found.
TEST(UndoMove, SameNamesAndContentsInOneFolder) {
  // The same layout is checked for both kinds: a move is taken back by moving, a copy by removing
  // the copy.
  for (const tJournalKind kind : {tJournalKind::Move, tJournalKind::Copy}) {
    SCOPED_TRACE(JournalKindName(kind));
    tTempDir dir;
    const fs::path to = dir.path() / "to";
    fs::create_directories(to);
    tJournalOperation op;
    op.kind = kind;
    op.destination = to.string();
    for (const char* name : {"a.jpg", "a (2).jpg", "a (3).jpg", "a (4).jpg"}) std::ofstream(to / name) << "AAA";
    // Same bytes but another base name, so it must not be mistaken for a numbered copy of a.jpg.
    std::ofstream(to / "b (2).jpg") << "AAA";
    for (int i = 1; i <= 4; ++i) {
      const fs::path original = dir.path() / ("p" + std::to_string(i)) / "a.jpg";
      // For a copy, the originals still exist with their content; for a move they are gone and
      // undo brings them back.
      if (kind == tJournalKind::Copy) fs::create_directories(original.parent_path());
      if (kind == tJournalKind::Copy) std::ofstream(original) << "AAA";
      op.files.push_back(FileOf(original.string(), "AAA"));
    }
    tOperationsJournal journal((dir.path() / "operations.journal").string());
    journal.Begin(op);
    journal.Complete(op);
    const tUndoReport report = UndoOperation(journal, 0);
    EXPECT_TRUE(report.Complete());
    EXPECT_EQ(report.Count(tUndoOutcome::Restored), 4);
    for (const tJournalFile& f : op.files) EXPECT_EQ(Slurp(f.path), "AAA");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(to)) left.push_back(e.path().filename().string());
    // All four numbered a.jpg files are taken back even as gaps open in the numbering. Only b
    // (2).jpg remains.
    EXPECT_EQ(left, std::vector<std::string>{"b (2).jpg"});
  }
}

TEST(ReplaceByLink, RefusesWhatIsNotAnExactCopy) {
  tTempDir dir;
  const std::string kept = dir.WriteFile("k.jpg", "same").string(), copy = dir.WriteFile("c.jpg", "same").string(),
                    other = dir.WriteFile("o.jpg", "samf").string();
  // Same length but one byte differs, so the link is refused and the file stays untouched.
  EXPECT_EQ(testing::MessageOf([&] { ReplaceByLink(kept, other, tLinkKind::Hard); }),
            "\"" + other + "\" not replaced by a link: its bytes differ from the kept file \"" + kept + "\"");
  EXPECT_EQ(Slurp(other), "samf");
  ReplaceByLink(kept, copy, tLinkKind::Hard);
  EXPECT_TRUE(fs::equivalent(kept, copy));
  // After the hard link both names are one file, so a second replacement is refused with its own
  // message.
  EXPECT_EQ(testing::MessageOf([&] { ReplaceByLink(kept, copy, tLinkKind::Hard); }),
            "\"" + copy + "\" not replaced by a link: it is the kept file already");
  // No temporary name is left behind.
  int entries = 0;
  // A dot-named entry counts 100, so any temporary name left behind pushes the total far from 3.
  for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename().string()[0] == '.' ? 100 : 1;
  EXPECT_EQ(entries, 3);
}

TEST(LockHolder, NamesTheProcessHoldingTheFile) {
  tTempDir dir;
  const std::string file = dir.WriteFile("db.pvi", "x").string();
  EXPECT_EQ(LockHolder(file), "");
  std::string holder;
  int child = 0;
  {
    // The helper process holds an exclusive flock on `file` until the end of this scope.
    const testing::tLockingProcess process(file);
    child = process.pid();
    holder = LockHolder(file);
  }
  // Only the " (process <pid>)" suffix is checked, so the program name in front may vary.
  EXPECT_TRUE(holder.ends_with(" (process " + std::to_string(child) + ")")) << holder;
  // The lock is released once the helper process ends.
  EXPECT_EQ(LockHolder(file), "");
}

}  // namespace
}  // namespace paravis
