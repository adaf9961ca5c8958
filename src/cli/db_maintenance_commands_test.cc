/*
 * Runs the built paravis-cli binary as a child process for each command and checks its exit codes,
 * stdout, stderr and the files it leaves behind. Each test works inside its own temporary folder,
 * which also holds the isolated home, so the default CRC blacklist and the trash never touch the
 * real user's data. The fixture writes the picture files and builds the databases directly, and
 * the tests then drive the blacklist, delete/move/copy/trash, reorganize, remove-dirs,
 * combination, damaged-database repair and engine-setting commands. Several tests run commands in
 * sequence, and each step depends on what the steps before it left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "database/crc_repository.h"
#include "database/pvi.h"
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

// The path of the command-line binary; each Run prepends it as argv[0].
const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();

class DbMaintenanceCommands : public ::testing::Test {
 protected:
  // Creates any missing parent folders first, so names such as "p/a.jpg" or "d/sub/s.jpg" can be
  // written directly; returns the full path of the new file.
  std::string Picture(const std::string& name, const std::string& content) {
    fs::create_directories((dir_.path() / name).parent_path());
    return dir_.WriteFile(name, content).string();
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  /// The record a scan makes of the file `path`.
  static testing::tTestRecord Scanned(const std::string& path) {
    // Takes the size and CRC from the file on disk, so the record matches the file as it is and
    // the delete command's CRC bookkeeping sees real values.
    return {.path = path, .file_size = uint32_t(fs::file_size(path)), .crc = CalcCRC(path)};
  }
  /// A blacklist line: the CRC of `content`, a tab, its size.
  static std::string Listed(const std::string& content) {
    // Upper-case hex padded to eight digits, then a tab and the decimal size, ending in a newline;
    // the expected output of "blacklist list" is these lines joined.
    return StrFormat("%08X\t%d\n", unsigned(CalcCRC(content.data(), content.size())), int(content.size()));
  }
  // HOME is rooted at dir_/home, so the default repository and the trash land there; the last test
  // checks that the folder exists after a default-repository delete.
  testing::tProgramResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    tProgramOptions o;
    o.home_root = dir_.path() / "home";
    return RunProgram(args, o);
  }
  tTempDir dir_;
};

// a and c have the same content "aaa". Deleting a therefore does not blacklist "aaa" while c still
// holds it; only b's content is listed until c is deleted too.
TEST_F(DbMaintenanceCommands, DeleteFeedsTheBlacklistWhichCanBeListedAndEdited) {
  const std::string a = Picture("p/a.jpg", "aaa"), b = Picture("p/b.jpg", "bbb"), c = Picture("p/c.jpg", "aaa");
  const std::string db = Path("db.pvi"), repo = Path("crc.dat");
  testing::CreateDatabase(db, {Scanned(a), Scanned(b), Scanned(c)});
  // Without --yes and without a terminal the answer is No.
  auto r = Run({"delete", db, a, "--permanent", "--repository", repo});
  // Exit code 0 with the file still present shows that a declined question is no failure.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::exists(a));

  // The unknown path makes the command exit with 1, but a and b are still deleted, so the summary
  // counts 2.
  r = Run({"delete", db, a, b, Path("p/unknown.jpg"), "--permanent", "--yes", "--repository", repo});
  EXPECT_EQ(r.exit_code, 1) << "an unknown path fails the command";
  EXPECT_NE(r.err.find(Path("p/unknown.jpg") + "\" is not in the database"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n2 files deleted permanently\n"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  r = Run({"blacklist", "list", "--repository", repo});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Listed("bbb")) << "c still holds the content of a";

  // Lower-case hex without padding, so the remove command accepts a CRC in a form other than the
  // one list prints.
  const std::string crc_b = StrFormat("%x", unsigned(CalcCRC("bbb", 3)));
  r = Run({"blacklist", "remove", crc_b, "3", "--repository", repo});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Removing the only entry leaves an empty file rather than deleting it.
  EXPECT_EQ(fs::file_size(repo), 0u);
  // Removing the same entry again fails with 1 (not listed); a word that is not hex fails with 2,
  // the usage-error code.
  EXPECT_EQ(Run({"blacklist", "remove", crc_b, "3", "--repository", repo}).exit_code, 1);
  EXPECT_EQ(Run({"blacklist", "remove", "xyz", "3", "--repository", repo}).exit_code, 2);

  // The default place is below XDG_DATA_HOME.
  r = Run({"delete", db, c, "--permanent", "--yes"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Run({"blacklist", "list"}).out, Listed("aaa"));
  EXPECT_TRUE(fs::exists(dir_.path() / "home"));
}

// The test process keeps the repository open, so the child's writable open of the same file fails,
// while a read-only list still succeeds.
TEST_F(DbMaintenanceCommands, HeldRepositoryRefusesChangesWithTheStartUpMessage) {
  const std::string repo = Path("crc.dat");
  tCRCList held(repo, "");
  auto r = Run({"blacklist", "remove", "1", "1", "--repository", repo});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Paravis needs Write-Access to \"" + repo + "\"! (Maybe another Paravis process"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Run({"blacklist", "list", "--repository", repo}).exit_code, 0) << "reading takes no lock";
}

// t/a.jpg already exists, so copying a names the copy "a (2).jpg" and the later move takes "a
// (3).jpg"; the existing file keeps its content.
TEST_F(DbMaintenanceCommands, MoveCopyAndTrashKeepEveryFile) {
  const std::string a = Picture("p/a.jpg", "A"), b = Picture("p/b.jpg", "B");
  Picture("t/a.jpg", "taken");
  const std::string db = Path("db.pvi");
  testing::CreateDatabase(db, {Scanned(a), Scanned(b)});
  auto r = Run({"delete", db, a, "--copy-to", Path("t"), "--yes"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "1 file copied to \"" + Path("t") + "\"\n");
  r = Run({"delete", db, a, "--move-to", Path("t"), "--yes"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "1 file moved to \"" + Path("t") + "\"\n");
  EXPECT_EQ(ReadFileBytes(Path("t/a (2).jpg")), "A");
  EXPECT_EQ(ReadFileBytes(Path("t/a (3).jpg")), "A");
  EXPECT_EQ(ReadFileBytes(Path("t/a.jpg")), "taken");
  EXPECT_FALSE(fs::exists(a));
  // To the trash of the isolated home ($XDG_DATA_HOME/Trash).
  r = Run({"delete", db, b, "--yes", "--repository", Path("crc.dat")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(r.err, "1 file moved to the trash\n");
  const fs::path trash = dir_.path() / "home" / "data" / "Trash";
  EXPECT_EQ(ReadFileBytes(trash / "files" / "b.jpg"), "B");
  EXPECT_NE(ReadFileBytes(trash / "info" / "b.jpg.trashinfo").find("\nPath=" + b + "\n"), std::string::npos);
}

// The records carry only paths. d/gone.jpg does not exist, so use-orphans reports one orphan and
// reorganize removes it.
TEST_F(DbMaintenanceCommands, ReorganizeRemoveDirsDirsAndOrphans) {
  const std::string a = Picture("d/a.jpg", "a"), s = Picture("d/sub/s.jpg", "s");
  const std::string db = Path("db.pvi");
  testing::CreateDatabase(db, {{.path = a}, {.path = s}, {.path = Path("d/gone.jpg")}});
  auto r = Run({"use-orphans", db});
  EXPECT_EQ(r.out, "1 orphans have been unlocked.\n");
  // "dirs" lists every folder with a trailing slash; with --merge, d/sub is folded into d.
  r = Run({"dirs", db});
  EXPECT_EQ(r.out, Path("d") + "/\n" + Path("d/sub") + "/\n");
  EXPECT_EQ(Run({"dirs", db, "--merge"}).out, Path("d") + "/\n");
  r = Run({"reorganize", db});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("2 records kept, 1 records of missing pictures removed"), std::string::npos) << r.err;
  EXPECT_EQ(testing::OpenForReading(db)->GetCount(), 2);
  // A folder without records is an error, not a silent success; alone it
  // changes nothing, beside a known one it does not stop the removal.
  Picture("elsewhere/x.jpg", "x");
  // A folder with no records fails with 1 and leaves the count at 2.
  r = Run({"remove-dirs", db, Path("elsewhere")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("\"" + Path("elsewhere") + "\" : no picture of the database"), std::string::npos) << r.err;
  EXPECT_EQ(testing::OpenForReading(db)->GetCount(), 2);
  // Removing d takes only a, the record directly in d; s in d/sub stays. The unknown "nowhere"
  // still makes the exit code 1 after the removal is done.
  r = Run({"remove-dirs", db, Path("d"), Path("nowhere")});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("1 records removed; the database holds 1 records."), std::string::npos) << r.err;
  auto opened = testing::OpenForReading(db);
  ASSERT_EQ(opened->GetCount(), 1);
  EXPECT_EQ(opened->Item(0).GetFN(), s);
  // Reorganizing a missing database fails and does not create the file.
  EXPECT_EQ(Run({"reorganize", Path("missing.pvi")}).exit_code, 1);
  EXPECT_FALSE(fs::exists(Path("missing.pvi")));
}

TEST_F(DbMaintenanceCommands, CombinationsOpenWhereverADatabaseIsTaken) {
  const std::string one = Path("one.pvi"), two = Path("two.pvi"), mpv = Path("both.mpv");
  testing::CreateDatabase(one, {{.path = "/x/1.jpg"}});
  testing::CreateDatabase(two, {{.path = "/x/2.jpg"}, {.path = "/x/1.jpg"}});
  // The members are given as two, one, but the .mpv lists them as one, two, each ending in CRLF.
  auto r = Run({"combine", mpv, two, one});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(mpv), one + "\r\n" + two + "\r\n");
  // /x/1.jpg is in both members, so the duplicate is reported (exit 1) and the list shows two
  // unique lines.
  r = Run({"list", mpv, "--skip-existence-check"});
  EXPECT_EQ(r.exit_code, 1) << "a record found twice is reported";
  EXPECT_NE(r.err.find("1 files already exist in database."), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
  // A missing member makes combine fail without writing the .mpv.
  EXPECT_EQ(Run({"combine", Path("bad.mpv"), one, Path("none.pvi")}).exit_code, 1);
  EXPECT_FALSE(fs::exists(Path("bad.mpv")));
  // Reorganizing the combination reorganizes each member; no /x pictures exist, so every record is
  // dropped.
  r = Run({"reorganize", mpv});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fs::file_size(one), 19u) << "every member was reorganised (its pictures are missing)";

  // A member that went missing fails every command that opens the combination.
  fs::remove(two);
  for (const char* command : {"info", "list", "dirs"}) {
    r = Run({command, mpv, "--skip-existence-check"});
    EXPECT_EQ(r.exit_code, 1) << command;
    EXPECT_NE(r.err.find(two), std::string::npos) << command << ": " << r.err;
  }
}

// A combination is read-only as a database, but its pictures are the user's:
// deleting through it works for search --delete as for delete (and in the
// result window), and the member files stay as they were.
TEST_F(DbMaintenanceCommands, DeletingThroughACombinationWorksForEveryCommand) {
  // a and b share the content "same" and sit in different members, so the CRC search across the
  // combination finds them as duplicates; c is unique and is moved later with delete.
  const std::string a = Picture("p/a.jpg", "same"), b = Picture("p/b.jpg", "same"), c = Picture("p/c.jpg", "other");
  // Builds the record from the file bytes, giving the same size and CRC as a scan would.
  auto record = [](const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    return testing::tTestRecord{
        .path = path, .file_size = uint32_t(bytes.size()), .crc = CalcCRC(bytes.data(), bytes.size())};
  };
  const std::string one = Path("one.pvi"), two = Path("two.pvi"), mpv = Path("both.mpv");
  testing::CreateDatabase(one, {record(a), record(c)});
  testing::CreateDatabase(two, {record(b)});
  ASSERT_EQ(Run({"combine", mpv, one, two}).exit_code, 0);
  const std::string one_bytes = ReadFileBytes(one), two_bytes = ReadFileBytes(two);

  // Only b, the second of the pair, is deleted; a is kept.
  auto r = Run({"search", mpv, "--crc", "--overkill", "--delete", "--permanent", "--yes"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("1 file deleted permanently"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  fs::create_directories(Path("kept"));
  r = Run({"delete", mpv, c, "--move-to", Path("kept"), "--yes"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::exists(Path("kept/c.jpg")));
  // The member databases are byte-for-byte unchanged after both deletes through the combination.
  EXPECT_EQ(ReadFileBytes(one), one_bytes);
  EXPECT_EQ(ReadFileBytes(two), two_bytes);
}

TEST_F(DbMaintenanceCommands, DamagedDatabaseIsReadWithAWarningRefusedForWritingAndRepaired) {
  const std::string db = Path("db.pvi");
  // 200 generated records, written by the builder so the byte layout is the database's own.
  const auto records = testing::SyntheticRecords(200, 5);
  testing::CreateDatabase(db, records);
  const std::string sound = ReadFileBytes(db);
  // Record 100's path length becomes 65535.
  size_t at = 19;
  for (int i = 0; i < 100; ++i) at += 1762 + records[size_t(i)].path.size();
  std::string damaged = sound;
  // Both bytes set to 0xFF give the 65535 path length stated above.
  damaged[at + 1760] = damaged[at + 1761] = char(0xFF);
  dir_.WriteFile("db.pvi", damaged);
  const std::string message = "\"" + db + "\" is damaged: the record at byte " + std::to_string(at) +
                              " does not parse, and " + std::to_string(damaged.size() - at) +
                              " bytes follow it; paravis-cli repair \"" + db + "\" recovers its records";

  // Reading still works: a single warning line on stderr, and all 200 entries counted and listed.
  auto r = Run({"info", db, "--skip-existence-check"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "paravis-cli: warning: " + message + "\n");
  EXPECT_NE(r.out.find("Database entries :\t200\n"), std::string::npos) << r.out;
  r = Run({"list", db, "--skip-existence-check"});
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 200);

  fs::create_directories(Path("empty"));
  // Each command that would write is refused with exit 1 and the read-only message that quotes the
  // damage, and the file stays exactly as damaged.
  const std::vector<std::vector<std::string>> writers = {
      {"scan", db, Path("empty")},
      {"reorganize", db},
      {"remove-dirs", db, fs::path(records[0].path).parent_path().string()},
      {"delete", db, records[0].path, "--yes", "--repository", Path("crc.dat")},
      {"search", db, "--crc", "--overkill", "--delete", "--yes", "--repository", Path("crc.dat")},
  };
  for (const auto& command : writers) {
    r = Run(command);
    EXPECT_EQ(r.exit_code, 1) << command[0] << ": " << r.err;
    EXPECT_NE(r.err.find(std::string(kReadOnlyMessage) + " (" + message + ")"), std::string::npos)
        << command[0] << ": " << r.err;
    EXPECT_EQ(ReadFileBytes(db), damaged) << command[0];
  }

  // The repair restores the original bytes exactly and keeps the damaged file beside it as
  // .damaged.
  r = Run({"repair", db});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "Repaired \"" + db +
                       "\": 200 records recovered (1 with a mended path length), 0 damaged byte ranges skipped.\n"
                       "The damaged file is kept as \"" +
                       db + ".damaged\".\n");
  EXPECT_EQ(ReadFileBytes(db), sound);
  EXPECT_EQ(ReadFileBytes(db + ".damaged"), damaged);
  // A second repair finds nothing to do and creates no .damaged.2.
  r = Run({"repair", db});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "\"" + db + "\" is not damaged; nothing was changed.\n");
  EXPECT_FALSE(fs::exists(db + ".damaged.2"));
  EXPECT_NE(Run({"--help"}).out.find("\n  repair "), std::string::npos);
}

// A relative --engine-token path is stored as the absolute path of the same file.
TEST_F(DbMaintenanceCommands, EngineSettingsKeepAbsoluteTokenPaths) {
  const std::string token = Picture("keys/token", "secret");
  const std::string relative = fs::relative(token, fs::current_path()).string();
  ASSERT_NE(relative.front(), '/');
  auto r = Run({"engines", "set", "far:47020=3", "--engine-token", relative});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Run({"engines", "list"});
  EXPECT_EQ(r.out, "far:47020\t3\t" + token + "\n");
  // A token file that does not exist fails the set, names the path, and leaves the stored list as
  // it was.
  r = Run({"engines", "set", "far:47020=3", "--engine-token", Path("keys/none")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(Path("keys/none")), std::string::npos) << r.err;
  EXPECT_EQ(Run({"engines", "list"}).out, "far:47020\t3\t" + token + "\n") << "a refused set changes nothing";
}

}  // namespace
}  // namespace paravis
