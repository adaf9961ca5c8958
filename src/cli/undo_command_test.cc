/*
 * Runs the built paravis-cli end to end in a temporary folder whose home root holds the trash and
 * the journal, and checks undo after search, delete and remove-dirs. The fixture writes pictures
 * and builds database records from their real sizes and CRCs. State joins the output of info, list
 * and blacklist list, so the whole state a user sees is compared as one string before and after.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "database/testing/pvi_builder.h"
#include "imaging/crc32.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::tProgramOptions;
using testing::tTempDir;
namespace fs = std::filesystem;

// Path of the built program, resolved once for all tests.
const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();

class UndoCommand : public ::testing::Test {
 protected:
  std::string Picture(const std::string& name, const std::string& content) {
    fs::create_directories((dir_.path() / name).parent_path());
    return dir_.WriteFile(name, content).string();
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  // Records carry the real size and CRC of the file written, so files with the same content match
  // as copies.
  static testing::tTestRecord Scanned(const std::string& path, uint8_t seed) {
    return {.path = path, .file_size = uint32_t(fs::file_size(path)), .crc = CalcCRC(path), .seed = seed};
  }
  testing::tProgramResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    tProgramOptions o;
    // Every run in a test uses the same home root, so the trash and the journal carry over from
    // one run to the next.
    o.home_root = dir_.path() / "home";
    return RunProgram(args, o);
  }
  /// What a user compares before and after: info, list and the blacklist.
  std::string State(const std::string& db) {
    return Run({"info", db}).out + Run({"list", db}).out + Run({"blacklist", "list"}).out;
  }
  fs::path Trash() const { return dir_.path() / "home" / "data" / "Trash"; }
  tTempDir dir_;
};

// A review as a user does it: overkill deletes the copies to the trash, undo
// brings every file back; the database and the blacklist are as before.
TEST_F(UndoCommand, UndoAfterOverkillDeleteRestoresEverything) {
  // Two pairs of files with the same content, plus "x small.jpg" and lone.jpg, each with content
  // of its own.
  const std::map<std::string, std::string> files = {{"Archive/x.jpg", "photo1"},  {"Phone/x.jpg", "photo1"},
                                                    {"Phone/x small.jpg", "p1s"}, {"Archive/y.jpg", "photo2"},
                                                    {"Phone/y.jpg", "photo2"},    {"lone.jpg", "lone"}};
  std::vector<testing::tTestRecord> records;
  // The seed follows the name: names with an 'x' get 5, names with a 'y' get 9, and lone.jpg gets
  // 30.
  for (const auto& [name, content] : files)
    records.push_back(Scanned(Picture(name, content), name.find('x') != std::string::npos   ? 5
                                                      : name.find('y') != std::string::npos ? 9
                                                                                            : 30));
  const std::string db = Path("db.pvi");
  testing::CreateDatabase(db, records);
  const std::string before = State(db);

  auto r = Run({"search", db, "--overkill", "--delete", "--yes"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  int gone = 0;
  for (const auto& [name, content] : files) gone += fs::exists(Path(name)) ? 0 : 1;
  // At least three files must be gone; the exact count is then checked in the journal line and in
  // the undo report.
  ASSERT_GE(gone, 3) << r.err;
  ASSERT_NE(State(db), before) << "the deleted unique content is blacklisted";

  r = Run({"undo", "--list"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 2), "1\t");
  // A list line is tab-separated: number, time, kind, file count, state, database.
  EXPECT_NE(r.out.find("\ttrash\t" + std::to_string(gone) + "\tdone\t" + db + "\n"), std::string::npos) << r.out;

  r = Run({"undo"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find(StrFormat("Operation 1 (trash): %d files restored, 0 already in place, 0 not restored", gone)),
            std::string::npos)
      << r.err;
  for (const auto& [name, content] : files) EXPECT_EQ(ReadFileBytes(Path(name)), content) << name;
  EXPECT_EQ(State(db), before);
  // Both trash folders are empty, so every trashed file and its info entry were taken back.
  EXPECT_TRUE(fs::is_empty(Trash() / "info"));
  EXPECT_TRUE(fs::is_empty(Trash() / "files"));
  // The journal lives beside the user's blacklist.
  EXPECT_TRUE(fs::exists(dir_.path() / "home" / "data" / "Paravis" / "operations.journal"));

  EXPECT_NE(Run({"undo", "--list"}).out.find("\tundone\t"), std::string::npos);
  // Nothing is left to undo, so this run exits with 1.
  r = Run({"undo"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "paravis-cli undo: There is no operation to undo\n");
}

// A file in the way stays and is named; the rest comes back; once the way is
// clear a second undo finishes. Records removed since are named.
TEST_F(UndoCommand, FileInTheWayAndLostRecords) {
  const std::string a = Picture("p/a.jpg", "aaa"), b = Picture("p/b.jpg", "bbb");
  const std::string db = Path("db.pvi");
  testing::CreateDatabase(db, {Scanned(a, 1), Scanned(b, 2)});
  auto r = Run({"delete", db, a, b, "--yes"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A new file now takes a's name, and remove-dirs drops the records under p, so undo meets both a
  // file in the way and a lost record.
  Picture("p/a.jpg", "new file");
  r = Run({"remove-dirs", db, Path("p")});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  r = Run({"undo"});
  // Exit code 1 because a stays in the trash; b is restored anyway.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("\"" + a + "\" not restored: another file has its name (the deleted one stays in the trash)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("1 restored files have no record in \"" + db + "\" any more: a scan of their folders"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileBytes(a), "new file");
  EXPECT_EQ(ReadFileBytes(b), "bbb");

  fs::remove(a);
  // Operation 1 is retried by number once a's name is free; b counts as already in place.
  r = Run({"undo", "1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("1 files restored, 1 already in place"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(a), "aaa");
}

// Moves go back from the target folder (under a numbered name too); a
// permanent delete is listed but refused.
TEST_F(UndoCommand, MoveBackAndPermanentDeleteRefused) {
  const std::string a = Picture("p/a.jpg", "aaa"), b = Picture("p/b.jpg", "bbb");
  Picture("t/a.jpg", "other");
  const std::string db = Path("db.pvi");
  testing::CreateDatabase(db, {Scanned(a, 1), Scanned(b, 2)});
  ASSERT_EQ(Run({"delete", db, a, "--move-to", Path("t"), "--yes"}).exit_code, 0);
  // t/a.jpg was taken, so the move used the numbered name "a (2).jpg".
  ASSERT_EQ(ReadFileBytes(Path("t/a (2).jpg")), "aaa");
  // Without a journal to write to, nothing is touched.
  auto r = Run({"delete", db, b, "--move-to", Path("t"), "--yes", "--repository", "/proc/none/crc.dat"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("No file moved: the operations journal cannot be written"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(b), "bbb");
  ASSERT_EQ(Run({"delete", db, b, "--permanent", "--yes"}).exit_code, 0);

  // Operation 2 is the permanent delete, and the refused move got no number, so undo without a
  // number takes operation 1.
  r = Run({"undo"});  // the last undoable one: the move
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(a), "aaa");
  EXPECT_FALSE(fs::exists(Path("t/a (2).jpg")));
  EXPECT_EQ(ReadFileBytes(Path("t/a.jpg")), "other");
  r = Run({"undo", "2"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "paravis-cli undo: Operation 2 deleted its files permanently: they cannot be restored\n");
  EXPECT_NE(Run({"undo", "--list"}).out.find("2\t"), std::string::npos);
  // An unknown number is named in the error.
  EXPECT_EQ(Run({"undo", "7"}).err, "paravis-cli undo: There is no operation 7 in the journal\n");
}

// Exact copies become links after a byte comparison; undo gives each its own
// copy back. A copy on another path keeps its record.
TEST_F(UndoCommand, LinkExactCopiesAndUndo) {
  const std::string a = Picture("p/a.jpg", "same"), b = Picture("p/b.jpg", "same"), c = Picture("q/c.jpg", "same");
  const std::string db = Path("db.pvi");
  testing::CreateDatabase(db, {Scanned(a, 1), Scanned(b, 2), Scanned(c, 3)});
  // Exit code 2 is the usage error for --link without --crc.
  EXPECT_EQ(Run({"search", db, "--link", "hard"}).exit_code, 2) << "--link needs --crc";

  auto r = Run({"search", db, "--crc", "--link", "hard", "--yes"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("2 files replaced by hard links"), std::string::npos) << r.err;
  // All three paths share one file after the two replacements.
  EXPECT_EQ(fs::hard_link_count(a), 3u);
  EXPECT_EQ(ReadFileBytes(b), "same");
  // Linking keeps all three records.
  EXPECT_EQ(testing::OpenForReading(db)->GetCount(), 3);
  // Linked already: nothing to do, nothing journaled.
  r = Run({"search", db, "--crc", "--link", "hard", "--yes"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("0 files replaced by hard links"), std::string::npos) << r.err;

  r = Run({"undo"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const std::string& f : {a, b, c}) {
    // After the undo each path has its own file again, with the same bytes.
    EXPECT_EQ(fs::hard_link_count(f), 1u) << f;
    EXPECT_EQ(ReadFileBytes(f), "same") << f;
  }

  r = Run({"search", db, "--crc", "--link", "symbolic", "--yes"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(b));
  // The link points at a, the copy that was kept.
  EXPECT_EQ(fs::read_symlink(b), a);
  ASSERT_EQ(Run({"undo"}).exit_code, 0);
  EXPECT_FALSE(fs::is_symlink(b));
  EXPECT_EQ(ReadFileBytes(b), "same");
}

// While another program holds the database for writing, undo refuses and
// names it; nothing is restored.
TEST_F(UndoCommand, RefusesWhileTheDatabaseIsHeld) {
  const std::string a = Picture("p/a.jpg", "aaa");
  const std::string db = Path("db.pvi");
  testing::CreateDatabase(db, {Scanned(a, 1)});
  ASSERT_EQ(Run({"delete", db, a, "--yes"}).exit_code, 0);

  testing::tProgramResult r;
  int holder = 0;
  {
    // The lock lasts while paravis is in scope, so undo runs while the database is held, and the
    // lock ends at the closing brace.
    const testing::tLockingProcess paravis(db);
    holder = paravis.pid();
    r = Run({"undo"});
  }
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("The database \"" + db + "\" is in use by "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" (process " + std::to_string(holder) + "): close it there, then undo again"), std::string::npos)
      << r.err;
  // The refused undo restored nothing.
  EXPECT_FALSE(fs::exists(a));
  // With the lock released, the same undo succeeds.
  EXPECT_EQ(Run({"undo"}).exit_code, 0);
  EXPECT_EQ(ReadFileBytes(a), "aaa");
}

}  // namespace
}  // namespace paravis
