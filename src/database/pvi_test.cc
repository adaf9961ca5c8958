/*
 * Tests tPVI, the thumbnail database file, end to end. Some tests build byte images by hand to pin
 * down the 19-byte header and the record layout. Others drive the class through real child
 * processes, file-size limits, file permissions and progress callbacks. They cover bad headers and
 * versions, a torn last record (left out by readers, cut off and saved beside the file by
 * writers), overwriting in place, duplicate paths, read-only mode and locking between processes,
 * aborted and shortened loads, consistency after SIGKILL, and the return of pooled pattern memory.
 * Each test works in the fixture's own temporary directory.
 */
#include "database/pvi.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "database/testing/pvi_builder.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::CreateDatabase;
using testing::MessageOf;
using testing::OpenForReading;
using testing::ReadFileBytes;
using testing::tTestRecord;
namespace fs = std::filesystem;

// ---- hand-built files: offsets written out here on purpose, independent of
// the constants the code uses ----

std::string Header(uint16_t version = 5) {
  // The header is 4 bytes of length-prefixed text, a 2-byte version, 8 zero bytes and 5 more bytes
  // of length-prefixed text, so 4 + 2 + 8 + 5 = 19 bytes, the size the tests check.
  std::string h("\003PVI", 4);
  // The version goes low byte first, so the default 5 is written as the bytes 05 00.
  h.push_back(char(version & 0xFF));
  h.push_back(char(version >> 8));
  h.append(8, '\0');
  h.append("\004KELM", 5);
  return h;
}

// memcpy writes the raw bytes of v at any offset, including unaligned ones such as 1748, without
// alignment faults.
template <typename T>
void Put(std::string& s, size_t at, T v) {
  std::memcpy(s.data() + at, &v, sizeof v);
}

std::string RecordBytes(const std::string& path, uint32_t size, uint32_t crc, double date, uint8_t type, uint32_t w,
                        uint32_t h, uint8_t bpp, uint8_t thumb_fill) {
  // The fixed part is 1762 bytes: 1728 thumb bytes, then size at 1728, crc at 1732, date at 1736,
  // type byte at 1744, width at 1748, height at 1752, bits per pixel at 1756 and a 16-bit name
  // length at 1760. The name bytes follow, and the gaps between fields stay zero.
  std::string r(1762, '\0');
  // Byte i of the thumb is thumb_fill + i, wrapping at 256, so a loaded thumb can be checked byte
  // by byte and two records' thumbs differ.
  for (size_t i = 0; i < 1728; ++i) r[i] = char(thumb_fill + i);
  Put(r, 1728, size);
  Put(r, 1732, crc);
  Put(r, 1736, date);
  r[1744] = char(type);
  Put(r, 1748, w);
  Put(r, 1752, h);
  r[1756] = char(bpp);
  Put(r, 1760, uint16_t(path.size()));
  return r + path;
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Fixture that gives each test a fresh temporary directory, with Db() naming files inside it.
class PVITest : public ::testing::Test {
 protected:
  fs::path Db(const std::string& name = "db.pvi") const { return tmp_.path() / name; }
  testing::tTempDir tmp_;
};

// A read_only request for a file that does not exist still creates it and opens it writable, and
// the new file holds only the header.
TEST_F(PVITest, NewFileIsTheBareHeaderAndWritableEvenWhenReadOnlyWasAsked) {
  {
    tPVI db(Db(), {.read_only = true});
    EXPECT_FALSE(db.ReadOnly());
    EXPECT_TRUE(db.GetIsEmpty());
  }
  EXPECT_EQ(ReadFileBytes(Db()), Header(5));
  EXPECT_EQ(fs::file_size(Db()), 19u);
}

TEST_F(PVITest, CreatingOnAFullDiskLeavesNoFileBehind) {
  // Writes beyond 10 bytes fail with EFBIG, as on a full disk.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ would kill the test process when a write passes the limit; ignoring it
  // makes the write fail with EFBIG instead.
  const sighandler_t old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The constructor must throw, and the message it throws is kept for the checks below.
  const std::string message = MessageOf([&] { tPVI db(Db()); });
  // The limit and handler are restored before any check runs, so a failing expectation cannot
  // leave later tests stuck with a 10-byte file limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(Db())) << "a later open would refuse the empty file";
}

TEST_F(PVITest, WrittenRecordHasTheByteLayout) {
  {
    tPVI db(Db(), {.skip_existence_check = true});
    tFileInformation fi{{TGraphicType::PNG, 640, 480, 24}, 44197.75, 123456, 0xDEADBEEF};
    db.WriteRecord(testing::TestThumb(9), fi, "/pics/a b.png");
  }
  std::string bytes = ReadFileBytes(Db());
  // 19 header bytes + 1762 fixed bytes + 13 bytes for "/pics/a b.png".
  ASSERT_EQ(bytes.size(), 19u + 1762 + 13);
  std::string expected_thumb(reinterpret_cast<const char*>(testing::TestThumb(9).pixels().data()), 1728);
  std::string record = bytes.substr(19);
  std::string want = RecordBytes("/pics/a b.png", 123456, 0xDEADBEEF, 44197.75, 6, 640, 480, 24, 0);
  // The thumb area of the expected record is replaced with the test thumb's pixels, since
  // RecordBytes fills it with a counting pattern.
  want.replace(0, 1728, expected_thumb);
  EXPECT_EQ(record, want);
}

TEST_F(PVITest, LoadsHandBuiltRecords) {
  // Two records with thumb fills 3 and 4; the second also uses the largest crc value.
  WriteAll(Db(), Header() + RecordBytes("/p/one.jpg", 10, 0x01020304, 45000.5, 1, 3000, 2000, 24, 3) +
                     RecordBytes("/q/Two.gif", 20, 0xFFFFFFFF, 1.25, 3, 1, 2, 8, 4));
  auto db = OpenForReading(Db());
  ASSERT_EQ(db->GetCount(), 2);
  const tPVItem& a = db->Item(0);
  EXPECT_EQ(a.GetFN(), "/p/one.jpg");
  // record_position is the record's offset in the file: the first comes right after the header,
  // and the second follows 19 + 1762 + 10 bytes of "/p/one.jpg".
  EXPECT_EQ(a.record_position, 19);
  EXPECT_EQ(a.file_size, 10u);
  EXPECT_EQ(a.crc, 0x01020304u);
  EXPECT_EQ(a.file_date, 45000.5);
  EXPECT_EQ(a.info, (TGraphicInfo{TGraphicType::JPEG, 3000, 2000, 24}));
  EXPECT_EQ(a.index, 0);
  const tPVItem& b = db->Item(1);
  EXPECT_EQ(b.record_position, 19 + 1762 + 10);
  EXPECT_EQ(b.GetFN(), "/q/Two.gif");
  // The crc is shown as 8 upper-case hex digits.
  EXPECT_EQ(db->GetDefaultThumb(1)->GetCRC(), "FFFFFFFF");
  tBitmap24 bmp = db->GetDefaultThumb(1)->GetBMP();
  for (size_t i = 0; i < 1728; ++i) ASSERT_EQ(bmp.pixels()[i], uint8_t(4 + i)) << i;
  EXPECT_EQ(db->ItemIndexOfFileName("/q/Two.gif"), 1);
  // Name lookup is case-sensitive, so the lower-case spelling is a different file.
  EXPECT_EQ(db->ItemIndexOfFileName("/q/two.gif"), -1);
}

// Type numbers 20-24 (WebP, HEIF, AVIF, JPEG XL, camera raw) are stored like
// the others and load as what they are.
TEST_F(PVITest, RecordsOfTheNewerTypesLoad) {
  // The type number also serves as crc and thumb fill, so each record is distinct.
  std::string file = Header();
  for (uint8_t type = 20; type <= 24; ++type)
    file += RecordBytes("/p/" + std::to_string(type), 10, type, 45000.5, type, 4000, 3000, 24, type);
  WriteAll(Db(), file);
  auto db = OpenForReading(Db());
  ASSERT_EQ(db->GetCount(), 5);
  const char* names[] = {"WebP", "HEIF", "AVIF", "JPEG XL", "RAW"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<int>(db->Item(i).info.type), 20 + i);
    EXPECT_EQ(GraphicTypeName(db->Item(i).info.type), names[i]);
  }
}

// Every malformed header is opened both writable and read-only. Each open must throw exactly the
// listed message and leave the file's bytes as they were.
TEST_F(PVITest, BadHeadersAreRefusedWithTheirMessages) {
  const std::string file = Db().string();
  const std::string invalid = "\"" + file + "\" is not a valid Paravis database !";
  std::string lower = Header();
  // Bytes 1 to 3 are the first text, after its length byte at 0.
  lower.replace(1, 3, "pvi");
  std::string len_byte = Header();
  len_byte[0] = 4;
  std::string kelm = Header();
  // Byte 14 is the second length byte and 15 to 18 are its text.
  kelm.replace(15, 4, "Kelm");
  std::string kelm_len = Header();
  kelm_len[14] = 3;
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"empty", "", invalid},
      {"shorter than the header", Header().substr(0, 18), invalid},
      {"lower-case pvi", lower, invalid},
      {"wrong first length", len_byte, invalid},
      {"wrong second text", kelm, invalid},
      {"wrong second length", kelm_len, invalid},
      {"text file", std::string(100, 'x'), invalid},
      {"version 6", Header(6), "Can not load the database because it was created by a newer Paravis version!"},
      {"version 65535", Header(65535), "Can not load the database because it was created by a newer Paravis version!"},
      {"version 4, not converted", Header(4), "outdated file format"},
      {"version 0, not converted", Header(0), "outdated file format"},
  };
  for (const Case& c : cases) {
    for (bool ro : {false, true}) {
      WriteAll(Db(), c.bytes);
      // skip_existence_check keeps the test away from the file system apart from the database
      // itself.
      std::string got = MessageOf([&] { tPVI db(file, {.read_only = ro, .skip_existence_check = true}); });
      EXPECT_EQ(got, c.message) << c.name << (ro ? " (read-only)" : "");
      EXPECT_EQ(ReadFileBytes(Db()), c.bytes) << c.name << ": a refused file must stay untouched";
    }
  }
}

// A version 4 file makes the constructor ask through confirm. Declining throws "outdated file
// format" and leaves the file untouched.
TEST_F(PVITest, OldVersionAsksBeforeConvertingAndDecliningLeavesTheFile) {
  const std::string bytes = Header(4) + std::string(1800, 'r');
  WriteAll(Db(), bytes);
  std::string asked;
  EXPECT_EQ(MessageOf([&] {
              tPVI db(Db(), {.skip_existence_check = true, .confirm = [&](const std::string& q) {
                               asked = q;
                               return false;
                             }});
            }),
            "outdated file format");
  EXPECT_EQ(asked, "\"" + Db().string() +
                       "\" was created by a previous Paravis version!\rShould the database be converted (the "
                       "database will be automatically reorganized in this case)?");
  EXPECT_EQ(ReadFileBytes(Db()), bytes);
  // Version 6 is refused without a question.
  WriteAll(Db(), Header(6));
  bool called = false;
  // The lambda sets called and returns true, so it would accept if it were asked; called staying
  // false shows that version 6 never asks.
  EXPECT_THROW(tPVI(Db(), {.skip_existence_check = true, .confirm = [&](const std::string&) { return called = true; }}),
               EInfMsg);
  EXPECT_FALSE(called);
}

// Cuts the two-record file at every length below its full size. Under 19 bytes the header is
// invalid and the open throws. Otherwise one record loads once the first is whole, and
// TornBytesIgnored counts the bytes after the last whole record. For example, at length 1800 the
// count is 1 and 1800 - 1796 = 4 bytes are ignored.
TEST_F(PVITest, FileCutAtAnyLengthReloadsWithoutCrashingOrGainingRecords) {
  CreateDatabase(Db(), {{.path = "/pics/first.jpg", .seed = 1}, {.path = "/pics/second.jpg", .seed = 2}});
  const std::string full = ReadFileBytes(Db());
  // The first record ends after the header, 1762 fixed bytes and the 15 bytes of
  // "/pics/first.jpg"; the second name has 16 bytes.
  const size_t first_end = 19 + 1762 + 15;
  ASSERT_EQ(full.size(), first_end + 1762 + 16);
  const fs::path cut = Db("cut.pvi");
  // len-- > 0 starts at full.size() - 1 and ends at 0, so every cut shorter than the whole file is
  // tried.
  for (size_t len = full.size(); len-- > 0;) {
    WriteAll(cut, full.substr(0, len));
    if (len < 19) {
      EXPECT_THROW(OpenForReading(cut), EInfMsg) << len;
      continue;
    }
    auto db = OpenForReading(cut);
    const int want = len >= first_end ? 1 : 0;
    ASSERT_EQ(db->GetCount(), want) << "cut at " << len;
    EXPECT_EQ(db->TornBytesIgnored(), int64_t(len - (want ? first_end : 19)));
    EXPECT_EQ(fs::file_size(cut), len) << "a read-only open changed the file";
  }
}

TEST_F(PVITest, TornLastRecordIsCutOffOnTheNextWritableOpen) {
  CreateDatabase(Db(), {{.path = "/pics/a.jpg"}});
  const std::string good = ReadFileBytes(Db());
  // A power loss in the middle of an append: fixed block written, path not.
  const std::string torn = RecordBytes("/pics/b.jpg", 1, 2, 3, 1, 1, 1, 24, 0).substr(0, 1770);
  WriteAll(Db(), good + torn);
  {
    // A reader leaves the file as it is and says so.
    auto reader = OpenForReading(Db());
    EXPECT_EQ(reader->TornMessage(),
              "\"" + Db().string() +
                  "\" ends inside a record: its incomplete last record (1770 bytes) is "
                  "left out (the next writable open cuts it off and keeps it beside the database)");
  }
  {
    // The writable open truncates the file back to the whole records and writes the cut bytes to
    // the ".torn" file.
    tPVI db(Db(), {.skip_existence_check = true});
    EXPECT_EQ(db.GetCount(), 1);
    EXPECT_EQ(db.TornBytesCut(), int64_t(torn.size()));
    EXPECT_EQ(ReadFileBytes(Db()), good);
    EXPECT_EQ(ReadFileBytes(Db().string() + ".torn"), torn) << "the bytes cut are kept beside the database";
    EXPECT_EQ(db.TornMessage(), "\"" + Db().string() +
                                    "\" ended inside a record: its incomplete last record (1770 bytes) was "
                                    "cut off and kept in \"" +
                                    Db().string() + ".torn\"");
    // Appending after the cut places the new record right after the last whole record.
    testing::AddRecords(db, {{.path = "/pics/c.jpg", .crc = 77}});
  }
  auto db = OpenForReading(Db());
  ASSERT_EQ(db->GetCount(), 2);
  EXPECT_EQ(db->Item(1).GetFN(), "/pics/c.jpg");
  EXPECT_EQ(db->Item(1).crc, 77u);
  EXPECT_EQ(db->TornBytesIgnored(), 0);
  EXPECT_EQ(db->TornMessage(), "");
  // A second torn record keeps the first one's bytes and goes beside them.
  db.reset();
  const std::string again = ReadFileBytes(Db());
  WriteAll(Db(), again + torn.substr(0, 100));
  // An existing ".torn" file is not overwritten; the second cut goes to the next name, with ".2"
  // appended.
  EXPECT_EQ(tPVI(Db(), {.skip_existence_check = true}).TornBytesKeptIn(), Db().string() + ".torn.2");
  EXPECT_EQ(ReadFileBytes(Db().string() + ".torn.2"), torn.substr(0, 100));
  EXPECT_EQ(ReadFileBytes(Db().string() + ".torn"), torn);
  EXPECT_EQ(ReadFileBytes(Db()), again);
}

TEST_F(PVITest, OverwriteInPlaceKeepsSizeAndOtherRecords) {
  CreateDatabase(Db(),
                 {{.path = "/p/a.jpg", .seed = 1}, {.path = "/p/b.jpg", .seed = 2}, {.path = "/p/c.jpg", .seed = 3}});
  const std::string before = ReadFileBytes(Db());
  {
    tPVI db(Db(), {.skip_existence_check = true});
    tFileInformation fi{{TGraphicType::TIFF, 7, 8, 1}, 123.0, 55, 0xABCDEF01};
    // The path matches the record at index 1, so the overwrite happens in place and returns that
    // index.
    EXPECT_EQ(db.WriteRecord(testing::TestThumb(99), fi, "/p/b.jpg", 1), 1);
    EXPECT_EQ(db.Item(1).crc, 0xABCDEF01u);
    EXPECT_EQ(db.GetCount(), 3);
    // The path of the record at that index must be the one given.
    EXPECT_THROW(db.WriteRecord(testing::TestThumb(1), fi, "/p/longer-name.jpg", 1), std::invalid_argument);
  }
  const std::string after = ReadFileBytes(Db());
  ASSERT_EQ(after.size(), before.size());
  // Each record is 1762 + 8 bytes ("/p/a.jpg" has 8), so b starts at 19 + 1770 = 1789. The bytes
  // before and after it must be unchanged.
  const size_t rec = 1762 + 8, b_at = 19 + rec;
  EXPECT_EQ(after.substr(0, b_at), before.substr(0, b_at));
  EXPECT_EQ(after.substr(b_at + rec), before.substr(b_at + rec));
  auto db = OpenForReading(Db());
  EXPECT_EQ(db->Item(1).info, (TGraphicInfo{TGraphicType::TIFF, 7, 8, 1}));
  EXPECT_EQ(db->Item(1).file_size, 55u);
  EXPECT_EQ(db->GetDefaultThumb(1)->GetBMP(), testing::TestThumb(99));
}

TEST_F(PVITest, AppendingAPathTwiceIsRefusedBeforeTheFileChanges) {
  CreateDatabase(Db(), {{.path = "/p/a.jpg"}});
  const std::string before = ReadFileBytes(Db());
  tPVI db(Db(), {.skip_existence_check = true});
  // The duplicate is detected before any write, so the file keeps its bytes.
  EXPECT_THROW(testing::AddRecords(db, {{.path = "/p/a.jpg"}}), EStringListError);
  EXPECT_EQ(ReadFileBytes(Db()), before);
  // Names differ by case only, so they count as different files.
  testing::AddRecords(db, {{.path = "/p/A.jpg"}});  // another file
  EXPECT_EQ(db.GetCount(), 2);
}

TEST_F(PVITest, DuplicatePathInTheFileFailsTheLoad) {
  WriteAll(Db(), Header() + RecordBytes("/p/x.jpg", 1, 1, 1, 1, 1, 1, 24, 0) +
                     RecordBytes("/p/X.jpg", 1, 1, 1, 1, 1, 1, 24, 0));
  EXPECT_EQ(OpenForReading(Db())->GetCount(), 2);  // differing case: two files
  WriteAll(Db(), Header() + RecordBytes("/p/x.jpg", 1, 1, 1, 1, 1, 1, 24, 0) +
                     RecordBytes("/p/x.jpg", 1, 1, 1, 1, 1, 1, 24, 0));
  // The duplicate is reported with the message of the file-name hash list.
  EXPECT_NE(MessageOf([&] { OpenForReading(Db()); }).find("String list does not allow duplicates"), std::string::npos);
}

// A database opened read-only can never become writable. A writable one accepts SetRO(false) as a
// no-op, and once it is set read-only it cannot go back.
TEST_F(PVITest, ReadOnlyRefusesChangesAndCannotBeLeft) {
  CreateDatabase(Db(), {{.path = "/p/a.jpg"}});
  const std::string before = ReadFileBytes(Db());
  auto ro = OpenForReading(Db());
  EXPECT_TRUE(ro->ReadOnly());
  EXPECT_EQ(MessageOf([&] { testing::AddRecords(*ro, {{.path = "/p/b.jpg"}}); }), kReadOnlyMessage);
  EXPECT_EQ(MessageOf([&] { ro->SetRO(false); }), "Read-Only-Mode can not be resetted!");
  ro.reset();

  tPVI db(Db(), {.skip_existence_check = true});
  EXPECT_FALSE(db.ReadOnly());
  db.SetRO(false);  // accepted, nothing changes
  EXPECT_FALSE(db.ReadOnly());
  db.SetRO(true);
  EXPECT_EQ(MessageOf([&] { testing::AddRecords(db, {{.path = "/p/b.jpg"}}); }), kReadOnlyMessage);
  EXPECT_THROW(db.SetRO(false), std::runtime_error);
  EXPECT_EQ(ReadFileBytes(Db()), before);
  // SetRO(true) let the write lock go: another writer gets in.
  tPVI other(Db(), {.skip_existence_check = true});
  EXPECT_FALSE(other.ReadOnly());
}

TEST_F(PVITest, SecondWriterFallsBackToReadOnlyUntilTheFirstCloses) {
  CreateDatabase(Db(), {{.path = "/p/a.jpg"}});
  // One pipe tells the parent that the child holds the database; the other tells the child when to
  // let go.
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Exit codes 3 to 6 show where the child failed: it opened read-only, a pipe write or read
    // failed, or it threw.
    int code = 0;
    try {
      tPVI db(Db(), {.skip_existence_check = true});
      code = db.ReadOnly() ? 3 : 0;
      char c = 'o';
      if (write(to_parent[1], &c, 1) != 1) code = 4;
      if (read(to_child[0], &c, 1) != 1) code = 5;  // hold the database until told
    } catch (...) {
      code = 6;
    }
    // _exit ends the child without unwinding, so none of the fixture's or test framework's cleanup
    // runs in it.
    _exit(code);
  }
  char c;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  {
    tPVI second(Db(), {.skip_existence_check = true});
    EXPECT_TRUE(second.ReadOnly());
    EXPECT_EQ(second.GetCount(), 1);
    EXPECT_EQ(MessageOf([&] { testing::AddRecords(second, {{.path = "/p/b.jpg"}}); }),
              std::string(kReadOnlyMessage) + " (\"" + Db().string() + "\" is in use by another program)");
  }
  // Lets the child close its database; once it has exited, a new open gets write access.
  ASSERT_EQ(write(to_child[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  tPVI after(Db(), {.skip_existence_check = true});
  EXPECT_FALSE(after.ReadOnly());
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

TEST_F(PVITest, UnwritableFileOpensReadOnlySilently) {
  // Root ignores permission bits, so the file would still be writable.
  if (geteuid() == 0) GTEST_SKIP() << "root can write any file";
  CreateDatabase(Db(), {{.path = "/p/a.jpg"}});
  fs::permissions(Db(), fs::perms::owner_read);
  tPVI db(Db(), {.skip_existence_check = true});
  EXPECT_TRUE(db.ReadOnly());
  EXPECT_EQ(db.GetCount(), 1);
}

TEST_F(PVITest, ExistenceCheckMarksMissingPicturesUnlessSkipped) {
  const auto present = tmp_.WriteFile("here.jpg", "x").string();
  const auto missing = (tmp_.path() / "gone.jpg").string();
  CreateDatabase(Db(), {{.path = present}, {.path = missing}});
  for (bool skip : {false, true}) {
    // When skipped, the missing picture keeps exists true.
    tPVI db(Db(), {.read_only = true, .skip_existence_check = skip});
    EXPECT_TRUE(db.Item(0).exists);
    EXPECT_EQ(db.Item(1).exists, skip);
  }
}

TEST_F(PVITest, LoadingReportsProgressAndCanBeAborted) {
  std::vector<tTestRecord> records;
  for (int i = 0; i < 1000; ++i)  // records of varying length
    records.push_back({.path = "/p/" + std::string(size_t(i % 97), 'x') + std::to_string(i)});
  CreateDatabase(Db(), records);
  const int64_t size = int64_t(fs::file_size(Db()));
  struct Report {
    uint8_t kind;
    int64_t pos, max;
  };
  std::vector<Report> reports;
  {
    tPVI db(Db(),
            {.read_only = true, .skip_existence_check = true, .progress = [&](uint8_t k, bool&, int64_t p, int64_t m) {
               reports.push_back({k, p, m});
             }});
    EXPECT_EQ(db.GetCount(), 1000);
  }
  ASSERT_GE(reports.size(), 3u);
  for (size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_EQ(reports[i].kind, 0);
    EXPECT_EQ(reports[i].max, size);
    // Once per 64 KiB of the file (the records are much shorter).
    EXPECT_EQ(reports[i].pos / 65536, int64_t(i) + 1);
  }
  // There are size / 65536 boundary reports plus the closing one.
  EXPECT_EQ(reports.size(), size_t(size / 65536) + 1);
  EXPECT_EQ(reports.back().max, 0);  // the display ends

  int calls = 0;
  bool ended = false;
  EXPECT_EQ(MessageOf([&] {
              tPVI db(Db(), {.skip_existence_check = true, .progress = [&](uint8_t, bool& abort, int64_t, int64_t m) {
                               if (m == 0) ended = true;
                               // abort is set at the second report. The constructor then throws
                               // "User abort!", but the closing report (max 0) is still made and
                               // the file keeps its size.
                               abort = ++calls == 2;
                             }});
            }),
            "User abort!");
  EXPECT_TRUE(ended);
  EXPECT_EQ(fs::file_size(Db()), uint64_t(size));
  // A writable open after the abort shows that the aborted load released its handle and lock.
  tPVI again(Db(), {.skip_existence_check = true});  // nothing stayed open or locked
  EXPECT_FALSE(again.ReadOnly());
}

// Another program cuts the file short while it loads: the pages the loader
// has mapped vanish (or read as zeros up to the end of the last page), which
// must give an error naming the file, not a crash or made-up records.
TEST_F(PVITest, FileShortenedWhileLoadingIsAnError) {
  std::vector<tTestRecord> records;
  for (int i = 0; i < 1000; ++i) records.push_back({.path = "/p/" + std::to_string(i)});
  // Each pass cuts the file at a different distance behind the position the progress callback
  // reported.
  for (const int64_t cut_behind : {0, 100, 4096, 5000}) {
    fs::remove(Db());
    CreateDatabase(Db(), records);
    bool cut = false;
    const std::string message = MessageOf([&] {
      tPVI db(
          Db(),
          {.read_only = true, .skip_existence_check = true, .progress = [&](uint8_t, bool&, int64_t pos, int64_t max) {
             // The file is cut only once, at the first report that is not the closing one.
             if (cut || max == 0) return;
             cut = true;
             fs::resize_file(Db(), uint64_t(pos + cut_behind));
           }});
    });
    EXPECT_TRUE(cut);
    EXPECT_EQ(message, "Cannot read \"" + Db().string() + "\": the file was shortened while it was read")
        << "cut " << cut_behind << " bytes behind the position reported";
  }
}

// A child appends records and overwrites record 0's crc, and reports each i through a pipe only
// after both writes have returned. The parent kills it at a random moment. Reopening must then
// show every reported record, with records 1 onward in order and crc i, and record 0's crc at
// least the last reported i.
TEST_F(PVITest, KilledWriterLosesNoRecordWhoseWriteWasReported) {
  CreateDatabase(Db(), {{.path = "/r/0", .crc = 0}});
  // A fixed seed makes the kill timings the same on every run.
  std::srand(12345);
  int last_reported = 0;
  for (int round = 0; round < 12; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      try {
        tPVI db(Db(), {.skip_existence_check = true});
        if (db.ReadOnly()) _exit(3);
        // The loop starts at the current count, so each round continues where the killed one
        // stopped; the bound is never reached, so the child is always killed.
        for (int i = db.GetCount(); i < 1000000; ++i) {
          tFileInformation fi{{TGraphicType::JPEG, 1, 1, 24}, 1.0, uint32_t(i), uint32_t(i)};
          db.WriteRecord(testing::TestThumb(uint8_t(i)), fi, "/r/" + std::to_string(i));
          fi.crc = uint32_t(i);
          db.WriteRecord(testing::TestThumb(0), fi, "/r/0", 0);  // overwrite in place
          if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
        }
      } catch (...) {
        _exit(5);
      }
      _exit(0);
    }
    close(fds[1]);
    const int wait_for = 1 + std::rand() % 40;
    int got = 0, value = 0;
    while (got < wait_for && read(fds[0], &value, sizeof value) == sizeof value) {
      last_reported = value;
      ++got;
    }
    usleep(useconds_t(std::rand() % 3000));
    kill(pid, SIGKILL);
    while (read(fds[0], &value, sizeof value) == sizeof value) last_reported = value;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;

    tPVI db(Db(), {.skip_existence_check = true});  // cuts a torn tail, if any
    ASSERT_FALSE(db.ReadOnly());
    ASSERT_GE(db.GetCount(), last_reported + 1) << "round " << round;
    for (int i = 1; i < db.GetCount(); ++i) {
      ASSERT_EQ(db.Item(i).GetFN(), "/r/" + std::to_string(i));
      ASSERT_EQ(db.Item(i).crc, uint32_t(i));
    }
    // Record 0 is overwritten before i is reported, so its crc is at least the last reported
    // value.
    EXPECT_GE(db.Item(0).crc, uint32_t(last_reported));
    EXPECT_EQ(db.Item(0).GetFN(), "/r/0");
  }
}

TEST_F(PVITest, LargeDatabaseLoadsWholeAndGivesItsPatternMemoryBack) {
  // Large enough for the loader to copy the thumbs on a second thread.
  const auto records = testing::SyntheticRecords(33000, 33);
  CreateDatabase(Db(), records);
  // Patterns held elsewhere, with holes between them: the first records of
  // the load then do not take consecutive slots.
  std::vector<std::unique_ptr<tMusterMem>> others;
  for (int i = 0; i < 300; ++i) others.push_back(std::make_unique<tMusterMem>());
  // Freeing every third of the 300 patterns leaves holes in the global collections, which the load
  // must fill.
  for (size_t i = 0; i < others.size(); i += 3) others[i].reset();
  const size_t collections_before = tMusterPuffer::Global().Count();
  {
    auto db = OpenForReading(Db());
    ASSERT_EQ(db->GetCount(), 33000);
    for (int i = 0; i < 33000; ++i)
      ASSERT_EQ(db->GetDefaultThumb(i)->GetBMP(), testing::TestThumb(records[size_t(i)].seed)) << i;
    for (int i : {0, 3639, 3640, 20000, 32999}) EXPECT_EQ(db->Item(i).GetFN(), records[size_t(i)].path);
    for (size_t c = 0; c < tMusterPuffer::Global().Count(); ++c)
      EXPECT_GT(tMusterPuffer::Global().At(c)->SlotsInUse(), 0) << "no empty collection stays prepared";
  }
  // Once the database is gone, the global pattern collections are back to their count before the
  // load.
  EXPECT_EQ(tMusterPuffer::Global().Count(), collections_before);
}

TEST_F(PVITest, ListAccessor) {
  CreateDatabase(Db(), {{.path = "/p/a.jpg"}, {.path = "/p/b.jpg"}});
  auto db = OpenForReading(Db());
  IThumbListAccessor& acc = *db;
  // Reference counting is not used: both calls return -1.
  EXPECT_EQ(acc._AddRef(), -1);
  EXPECT_EQ(acc._Release(), -1);
  void* obj = &acc;
  EXPECT_EQ(acc.QueryInterface(nullptr, &obj), IThumbListAccessor::kE_FAIL);
  EXPECT_EQ(acc.GetItemFileName(1), "/p/b.jpg");
  EXPECT_EQ(acc.ItemIndexOfFileName("/p/b.jpg"), 1);
  // The default thumb is created on first use and returned again until ClearDefaultThumbs drops
  // it.
  tThumb* t = acc.GetDefaultThumb(0);
  EXPECT_EQ(t->Side(), 1);
  EXPECT_EQ(t->Difference(), -1);
  EXPECT_EQ(acc.GetDefaultThumb(0), t);
  db->ClearDefaultThumbs();
  EXPECT_EQ(db->Item(0).DefaultThumb(), nullptr);
  EXPECT_EQ(MessageOf([&] { acc.GetInternalStringList(); }),
            "GetInternalStringList not supported by non-grouped main-list!");
}

// Both a directory and a path under missing directories fail to open, and each message contains
// the path.
TEST_F(PVITest, OpenFailuresNameTheFile) {
  const std::string dir = tmp_.path().string();
  EXPECT_NE(MessageOf([&] { tPVI db(dir, {.read_only = true, .skip_existence_check = true}); }).find(dir),
            std::string::npos);
  const std::string nowhere = (tmp_.path() / "no" / "such" / "db.pvi").string();
  EXPECT_NE(MessageOf([&] { tPVI db(nowhere, {.skip_existence_check = true}); }).find(nowhere), std::string::npos);
}

}  // namespace
}  // namespace paravis
