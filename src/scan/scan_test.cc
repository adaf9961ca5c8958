// Scans with real zoomwell server processes: every test process has its own
// HOME and XDG folders, so its local server is its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "database/date_time.h"
#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "engine/rpc/local_activation.h"
#include "engine/testing/photo_maker.h"
#include "imaging/crc32.h"
#include "scan/additions.h"
#include "scan/dir_walk.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::SetMTime;
using testing::WriteBytes;

std::string Zoomwell() { return testing::BuiltProgram("src/scaler/zoomwell").string(); }

/// While it lives, this thread honours file permissions even as root (the
/// overriding capabilities leave its effective set), so that a file of mode
/// 000 cannot be opened.
class tHonourPermissions {
 public:
  tHonourPermissions() {
    ::syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ::syscall(SYS_capset, &header_, reduced);
  }
  ~tHonourPermissions() { ::syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

/// While it lives, no file of this process may grow beyond `bytes`: writes
/// past it fail with EFBIG, as on a full disk.
class tFileSizeLimit {
 public:
  explicit tFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~tFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

class ScanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "scan_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    ::setenv("ZOOMWELL_EXE", Zoomwell().c_str(), 1);
    pics_ = dir_.path() / "pics";
    fs::create_directories(pics_);
    db_file_ = (dir_.path() / "scan.pvi").string();
  }
  // `n` photo-like JPEGs of w x h pixels, 1.jpg ... n.jpg.
  std::vector<fs::path> MakePictures(int n, uint32_t w, uint32_t h, const fs::path& where = {}) {
    std::vector<fs::path> files;
    for (int i = 1; i <= n; ++i) {
      fs::path p = (where.empty() ? pics_ : where) / (std::to_string(i) + ".jpg");
      WriteBytes(p, testing::MakePhotoLikeJPEG(w, h, uint64_t(i)));
      files.push_back(p);
    }
    return files;
  }
  struct tRun {
    tScanStatistics stats;
    std::vector<std::string> errors;
    std::vector<tScanRow> rows;  // the clients' rows at the end
  };
  // One scan of pics_ (or `folder`, recursive) into the database.
  tRun Scan(tAdditionOptions options, const std::function<void(tAdditions&)>& on_change = {},
            std::function<bool()> stop = {}, const std::string& folder = {}) {
    tPVI db(db_file_, {.skip_existence_check = true});
    if (options.servers.empty()) options.servers = {{"*", 2, {}, {}}};
    options.crash_check_ms = 500;
    tAdditions* self = nullptr;
    if (on_change)
      options.on_change = [&] {
        if (self) on_change(*self);
      };
    // Like the stop command: the walk ends and the wait cancels the engines.
    if (stop) options.progress = [&](uint8_t, bool& abort, int64_t, int64_t) { abort = abort || stop(); };
    tAdditions add(db, options);
    add.BeginAdditions();
    self = &add;
    tWalkState walk;
    walk.types = DefaultScanTypes();
    walk.stop_requested = stop;
    PfadEinlesen(add, folder.empty() ? pics_.string() : folder, true, walk);
    tRun run;
    run.stats = add.EndAdditions(walk.files_found, stop && stop());
    run.rows = add.Progress().Rows();
    self = nullptr;
    for (size_t i = 0; i < db.ErrorList().Count(); ++i) run.errors.push_back(db.ErrorList().Strings(i));
    return run;
  }
  std::unique_ptr<tPVI> Reopen() { return testing::OpenForReading(db_file_); }

  testing::tTempDir dir_;
  fs::path pics_;
  std::string db_file_;
};

TEST_F(ScanTest, RescanSkipsUnchangedFilesAndTellsTouchedFromReplacedOnes) {
  auto files = MakePictures(4, 160, 120);
  fs::create_directories(pics_ / "sub");
  auto nested = MakePictures(1, 64, 48, pics_ / "sub");
  // Not a selected type (ICON is off by default) and not a picture: found, not queued.
  fs::copy_file(fs::path(PARAVIS_TESTDATA) / "formats" / "ico.ico", pics_ / "x.ico",
                fs::copy_options::overwrite_existing);
  WriteBytes(pics_ / "notes.txt", {'h', 'i'});
  for (auto& f : files) SetMTime(f, 1600000000);

  tRun first = Scan({});
  EXPECT_EQ(first.stats.files_found, 7);
  EXPECT_EQ(first.stats.picture_files, 5);
  EXPECT_EQ(first.stats.added, 5);
  // Each client's row: connected, its files and its share of the work.
  ASSERT_EQ(first.rows.size(), 2u);
  int32_t done = 0;
  double shares = 0;
  for (const tScanRow& row : first.rows) {
    EXPECT_EQ(row.host, "*");
    EXPECT_TRUE(row.connected);
    EXPECT_FALSE(row.error);
    done += row.files_done;
    shares += row.share.value_or(0);
  }
  EXPECT_EQ(done, 5);
  EXPECT_NEAR(shares, 100.0, 0.01);
  EXPECT_TRUE(first.errors.empty()) << first.errors.front();
  std::unique_ptr<tPVI> db = Reopen();
  ASSERT_EQ(db->GetCount(), 5);
  const uint32_t crc0 = db->DirList().FileNameIndex().Find(files[0].string())->crc;
  const tBitmap24 thumb1 = GetBitmapFromMuster(db->DirList().FileNameIndex().Find(files[1].string())->Pattern());
  db.reset();

  // files[0]: other bytes of the same size behind the same date: not read,
  // so still the old CRC.
  std::ifstream in(files[0], std::ios::binary);
  std::vector<uint8_t> flipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  flipped[flipped.size() / 2] ^= 0x10;
  WriteBytes(files[0], flipped);
  SetMTime(files[0], 1600000000);
  // files[3]: another picture copied over it with the date kept (cp -p):
  // another size, so read again.
  auto other = testing::MakePhotoLikeJPEG(160, 120, 99);
  ASSERT_NE(other.size(), fs::file_size(files[3]));
  WriteBytes(files[3], other);
  SetMTime(files[3], 1600000000);
  // files[1]: touched. files[2]: replaced by another picture.
  SetMTime(files[1], 1700000000);
  WriteBytes(files[2], other);
  SetMTime(files[2], 1700000000);

  tRun second = Scan({});
  EXPECT_EQ(second.stats.added, 0);
  EXPECT_EQ(second.stats.updated, 2);
  EXPECT_EQ(second.stats.picture_files, 5);
  db = Reopen();
  ASSERT_EQ(db->GetCount(), 5);
  EXPECT_EQ(db->DirList().FileNameIndex().Find(files[0].string())->crc, crc0) << "an unchanged file was read";
  const tPVItem* touched = db->DirList().FileNameIndex().Find(files[1].string());
  EXPECT_DOUBLE_EQ(touched->file_date, FileDateFromMTime(1700000000));
  EXPECT_EQ(GetBitmapFromMuster(touched->Pattern()), thumb1);
  EXPECT_EQ(db->DirList().FileNameIndex().Find(files[2].string())->crc, CalcCRC(other.data(), other.size()));
  EXPECT_EQ(db->DirList().FileNameIndex().Find(files[3].string())->crc, CalcCRC(other.data(), other.size()));
}

// Kills the local server once `after` results have arrived; the scan still
// ends with every picture in the database.
TEST_F(ScanTest, KilledLocalServerLosesNoFile) {
  auto files = MakePictures(6, 1200, 900);
  for (int after : {0, 3}) {
    fs::remove(db_file_);
    bool killed = false;
    tRun run = Scan({}, [&](tAdditions& add) {
      if (killed || add.ProcessedCount() < after || add.QueuedCount() == 0) return;
      const pid_t pid = zoomwell::ServerPid(zoomwell::LocalSocketPath());
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) killed = true;
    });
    EXPECT_TRUE(killed) << "after " << after;
    std::unique_ptr<tPVI> db = Reopen();
    EXPECT_EQ(db->GetCount(), 6) << "after " << after << ::testing::PrintToString(run.errors);
    EXPECT_EQ(run.stats.added, 6) << "after " << after;
    // A re-queued file that was stored in the end did not fail.
    EXPECT_EQ(run.stats.failed, 0) << "after " << after << ::testing::PrintToString(run.errors);
  }
}

// A picture emptied or cut short after it was scanned: the rescan reports it,
// and its old record (size, CRC, thumb of the intact picture) is no longer
// taken for it, also after the database is opened again.
TEST_F(ScanTest, RescanGivesUpTheRecordOfAPictureThatBroke) {
  auto files = MakePictures(3, 160, 120);
  const auto intact = testing::MakePhotoLikeJPEG(160, 120, 1);
  ASSERT_EQ(Scan({}).stats.added, 3);
  const uint32_t old_crc = Reopen()->DirList().FileNameIndex().Find(files[0].string())->crc;

  WriteBytes(files[0], {});                                                          // no picture at all
  WriteBytes(files[1], std::vector<uint8_t>(intact.begin(), intact.begin() + 300));  // a JPEG cut short
  for (int i : {0, 1}) SetMTime(files[size_t(i)], 1700000000);

  // The folder as a user gives it, relative to the working directory.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_.path());
  tRun second = Scan({}, {}, {}, "pics");
  fs::current_path(cwd);
  EXPECT_EQ(second.stats.failed, 2);
  EXPECT_EQ(second.stats.updated, 0);
  EXPECT_THAT(second.errors,
              ::testing::Contains("\"pics/1.jpg\" : no longer a readable picture; its record became an orphan"));
  EXPECT_THAT(second.errors, ::testing::Contains(HasSubstr("{" + files[1].string() + "}")));

  auto check = [&](const char* when) {
    tPVI db(db_file_, {.read_only = true});  // with the existence check
    ASSERT_EQ(db.GetCount(), 3) << when;
    for (int i : {0, 1}) {
      const tPVItem* r = db.DirList().FileNameIndex().Find(files[size_t(i)].string());
      EXPECT_FALSE(r->exists) << when << " " << i;
      EXPECT_NE(r->crc, old_crc) << when << " " << i;
      EXPECT_EQ(r->file_size, fs::file_size(files[size_t(i)])) << when << " " << i;
    }
    EXPECT_TRUE(db.DirList().FileNameIndex().Find(files[2].string())->exists) << when;
    EXPECT_EQ(db.UnMarkLuecken(), 0) << when << ": a record without a picture is not unlocked";
  };
  check("reopened");
  tPVI(db_file_).CompressDB();
  check("reorganised");

  // Nothing changed since: the emptied file gets no new line (the cut one
  // still looks like a picture and fails at the engine). Restored: a valid
  // record again.
  tRun third = Scan({});
  EXPECT_THAT(third.errors, ::testing::ElementsAre(HasSubstr("{" + files[1].string() + "}")));
  WriteBytes(files[0], intact);
  EXPECT_EQ(Scan({}).stats.updated, 1);
  std::unique_ptr<tPVI> db = Reopen();
  EXPECT_EQ(db->DirList().FileNameIndex().Find(files[0].string())->crc, CalcCRC(intact.data(), intact.size()));
  EXPECT_TRUE(db->DirList().FileNameIndex().Find(files[0].string())->exists);
}

// A JPEG cut in half is stored with what could be decoded, and the error
// list names it as damaged: it counts as failed, so that the user looks.
TEST_F(ScanTest, ADamagedPictureKeepsItsRecordAndIsNamedAsDamaged) {
  auto files = MakePictures(2, 160, 120);
  const std::vector<uint8_t> jpeg = testing::MakePhotoLikeJPEG(640, 480, 5);
  const std::vector<uint8_t> half(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
  WriteBytes(files[1], half);
  tRun run = Scan({});
  EXPECT_EQ(run.stats.added, 2);
  EXPECT_EQ(run.stats.failed, 1);
  EXPECT_THAT(run.errors,
              ::testing::ElementsAre("\"" + files[1].string() + "\" : damaged picture: Premature end of JPEG file"));
  const tPVItem* record = Reopen()->DirList().FileNameIndex().Find(files[1].string());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->crc, CalcCRC(half.data(), half.size()));
}

// Permission denied, in the walk (cannot even be classified) and when the
// file is taken for its upload: one line with the reason, counted as failed.
TEST_F(ScanTest, UnreadablePictureFailsWithItsReason) {
  auto files = MakePictures(2, 160, 120);
  fs::permissions(files[1], fs::perms::none);
  tHonourPermissions honour;
  tRun run = Scan({});
  EXPECT_EQ(run.stats.added, 1);
  EXPECT_EQ(run.stats.failed, 1);
  EXPECT_THAT(run.errors, ::testing::ElementsAre("\"" + files[1].string() + "\" : Permission denied"));

  tPVI db(db_file_, {.skip_existence_check = true});
  tAdditionOptions options;
  options.servers = {{"*", 1, {}, {}}};
  tAdditions add(db, options);
  add.BeginAdditions();
  add.AddFile(files[1].string(), TGraphicInfo{TGraphicType::JPEG, 160, 120, 24});
  const tScanStatistics stats = add.EndAdditions(1, false);
  EXPECT_EQ(stats.failed, 1);
  ASSERT_EQ(db.ErrorList().Count(), 1u);
  EXPECT_EQ(db.ErrorList().Strings(0), "\"" + files[1].string() + "\" : Permission denied");
}

// A full disk: the first failed write stops the scan with one line naming
// the database and the cause; the record written before it stays.
TEST_F(ScanTest, AFullDiskStopsTheScanAtTheFirstFailedWrite) {
  auto files = MakePictures(8, 160, 120);
  { tPVI create(db_file_, {.skip_existence_check = true}); }
  tRun run;
  {
    // Room for the header and one record (1762 bytes and its path), not two.
    tFileSizeLimit limit(19 + 2 * 1762);
    run = Scan({});
  }
  EXPECT_EQ(run.stats.added, 1);
  EXPECT_EQ(run.stats.failed, 1);
  ASSERT_EQ(run.errors.size(), 1u) << ::testing::PrintToString(run.errors);
  EXPECT_THAT(run.errors[0], HasSubstr("\"" + db_file_ + "\": File too large"));
  EXPECT_THAT(run.errors[0], HasSubstr("The scan was stopped at"));
  std::unique_ptr<tPVI> db = Reopen();
  EXPECT_EQ(db->GetCount(), 1);
  EXPECT_EQ(db->TornBytesIgnored(), 0);
}

TEST_F(ScanTest, TheOtherEngineHostFinishesWhenOneIsKilled) {
  auto files = MakePictures(8, 1200, 900);
  const std::string token = dir_.WriteFile("token", "loopback-token").string();
  testing::tListeningZoomwell a({"-listen", "127.0.0.1:0", "--token-file", token}),
      b({"-listen", "127.0.0.1:0", "--token-file", token});
  tAdditionOptions options;
  options.servers = {{a.loopback_host(), 2, token, {}}, {b.loopback_host(), 2, token, {}}};
  bool killed = false;
  tRun run = Scan(options, [&](tAdditions& add) {
    if (!killed && add.ProcessedCount() >= 2) {
      killed = true;
      a.Kill(SIGKILL);
    }
  });
  EXPECT_TRUE(killed);
  EXPECT_EQ(Reopen()->GetCount(), 8);
  EXPECT_EQ(run.stats.added, 8);
}

TEST_F(ScanTest, StopKeepsExactlyTheResultsThatArrived) {
  MakePictures(12, 1600, 1200);
  bool stopped = false;
  tRun run = Scan(
      {}, [&](tAdditions& add) { stopped = stopped || add.ProcessedCount() >= 2; }, [&] { return stopped; });
  std::unique_ptr<tPVI> db = Reopen();
  EXPECT_EQ(db->GetCount(), run.stats.added);
  EXPECT_LT(db->GetCount(), 12);
  EXPECT_GE(db->GetCount(), 2);
  EXPECT_EQ(db->TornBytesIgnored(), 0);
}

// A folder walked twice queues its pictures twice; an engine may get the
// second copy of a picture before the record of the first is written (it
// gets its next file first). The picture has one record and is added once,
// with one engine object or several.
TEST_F(ScanTest, APictureQueuedTwiceIsAddedOnce) {
  MakePictures(1, 64, 48);
  for (int clients : {1, 2}) {
    fs::remove(db_file_);
    tPVI db(db_file_, {.skip_existence_check = true});
    tAdditionOptions options;
    options.servers = {{"*", clients, {}, {}}};
    tAdditions add(db, options);
    add.BeginAdditions();
    tWalkState walk;
    walk.types = DefaultScanTypes();
    PfadEinlesen(add, pics_.string(), false, walk);
    PfadEinlesen(add, pics_.string(), false, walk);
    const tScanStatistics stats = add.EndAdditions(walk.files_found, false);
    EXPECT_EQ(db.GetCount(), 1) << clients;
    EXPECT_EQ(stats.added, 1) << clients;
  }
}

TEST_F(ScanTest, NoEngineAtAllIsReportedAfterTheLocateQuestion) {
  tPVI db(db_file_, {.skip_existence_check = true});
  tAdditionOptions options;
  options.servers = {{"127.0.0.1:1", 2, dir_.WriteFile("t", "x").string(), {}}};
  int asked = 0;
  options.locate_engine = [&]() -> std::optional<std::string> {
    ++asked;
    return std::nullopt;
  };
  tAdditions add(db, options);
  try {
    add.BeginAdditions();
    ADD_FAILURE() << "began without engines";
  } catch (const EInfMsg& e) {
    EXPECT_STREQ(e.what(), "No Zoomwell threads could be created!");
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(add.StartErrors().size(), 2u);
  EXPECT_FALSE(add.InAdditionMode());
  EXPECT_THROW(add.AddFile("/x.jpg", {}), std::runtime_error);
}

// Every picture type, scanned by engines that read the files themselves
// (this computer's, a host with a path map to the folder) and by engines
// that get them uploaded (a host without a map, a host that may not read
// the mapped folder): the database files are the same byte for byte.
TEST_F(ScanTest, EnginesThatReadTheFilesWriteWhatUploadsWrite) {
  for (const auto& entry : fs::directory_iterator(fs::path(PARAVIS_TESTDATA) / "formats"))
    fs::copy_file(entry.path(), pics_ / entry.path().filename());
  const std::string token = dir_.WriteFile("token", "loopback-token").string();
  fs::permissions(token, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path elsewhere = dir_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  testing::tListeningZoomwell reading(
      {"-listen", "127.0.0.1:0", "--token-file", token, "--allow-read", elsewhere.string(), pics_.string()}),
      closed({"-listen", "127.0.0.1:0", "--token-file", token, "--allow-read", elsewhere.string()});
  const tPathMap identity{pics_.string(), pics_.string()};
  struct Case {
    const char* what;
    tZWServer server;
    bool read;
  };
  const Case cases[] = {
      {"local", {"*", 1, {}, {}}, true},
      {"mapped", {reading.loopback_host(), 1, token, {}, identity}, true},
      {"unmapped", {reading.loopback_host(), 1, token, {}}, false},
      {"not allowed", {closed.loopback_host(), 1, token, {}, identity}, false},
  };
  std::string first;
  for (const Case& c : cases) {
    fs::remove(db_file_);
    tAdditionOptions options;
    options.servers = {c.server};
    const tRun run = Scan(options);
    EXPECT_GT(run.stats.added, 20) << c.what;
    EXPECT_EQ(run.stats.read_by_engine + run.stats.uploaded, run.stats.added + run.stats.failed) << c.what;
    EXPECT_EQ(c.read ? run.stats.uploaded : run.stats.read_by_engine, 0) << c.what;
    // The engine hashes the bytes as they arrive (chunks of an upload,
    // pieces of a read file): each record holds its whole file's CRC.
    const std::unique_ptr<tPVI> reopened = Reopen();
    for (const auto& entry : fs::directory_iterator(pics_)) {
      const tPVItem* record = reopened->DirList().FileNameIndex().Find(entry.path().string());
      if (record && record->HoldsPicture()) {
        EXPECT_EQ(record->crc, CalcCRC(entry.path().string())) << c.what << ": " << entry.path();
      }
    }
    const std::string db = testing::ReadFileBytes(db_file_);
    if (first.empty())
      first = db;
    else
      EXPECT_TRUE(db == first) << c.what << ": the database differs from the local engine's";
  }
}

// A file that changes after the client took it: before its engine is told
// to read it (the engine refuses it and the file is uploaded), or once the
// engine has taken it, before the job reads it (the job fails and the file
// is queued again). The record holds the file as it is now (its size and
// CRC), never the size the client saw first.
TEST_F(ScanTest, AFileChangedBeforeItIsReadIsStoredAsItIsNow) {
  using tHook = std::function<void(const std::string&)> tAdditionOptions::*;
  struct Case {
    const char* when;
    tHook hook;
    int32_t read, uploaded;
  };
  const Case cases[] = {
      {"before the engine reads it", &tAdditionOptions::before_engine_read, 1, 1},
      {"before the job reads it", &tAdditionOptions::after_engine_read, 2, 0},
  };
  for (const Case& c : cases) {
    fs::remove(db_file_);
    auto files = MakePictures(2, 160, 120);
    std::vector<uint8_t> now;
    tAdditionOptions options;
    options.*c.hook = [&](const std::string& file) {
      if (file != files[1].string() || !now.empty()) return;
      now = testing::ReadFileBytes<std::vector<uint8_t>>(files[1]);
      now.insert(now.end(), 1000, 0);  // trailing bytes: still the same picture
      WriteBytes(files[1], now);
      SetMTime(files[1], 1700000000);
    };
    const tRun run = Scan(options);
    EXPECT_EQ(run.stats.added, 2) << c.when;
    EXPECT_EQ(run.stats.failed, 0) << c.when;
    EXPECT_EQ(run.stats.read_by_engine, c.read) << c.when;
    EXPECT_EQ(run.stats.uploaded, c.uploaded) << c.when;
    ASSERT_FALSE(now.empty()) << c.when;
    const std::unique_ptr<tPVI> db = Reopen();
    const tPVItem* record = db->DirList().FileNameIndex().Find(files[1].string());
    ASSERT_TRUE(record) << c.when;
    EXPECT_EQ(record->file_size, now.size()) << c.when;
    EXPECT_EQ(record->crc, CalcCRC(now.data(), now.size())) << c.when;
    EXPECT_DOUBLE_EQ(record->file_date, FileDateFromMTime(1700000000)) << c.when;
  }
}

}  // namespace
}  // namespace paravis
