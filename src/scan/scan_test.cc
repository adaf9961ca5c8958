// Scans with real zoomwell server processes: every test process has its own
// HOME and XDG folders, so its local server is its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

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

std::string Zoomwell() { return testing::BuiltProgram("src/scaler/zoomwell").string(); }

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void SetMTime(const fs::path& p, time_t t) {
  struct utimbuf u {t, t};
  ASSERT_EQ(::utime(p.c_str(), &u), 0);
}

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
  };
  // One scan of pics_ (recursive) into the database.
  tRun Scan(tAdditionOptions options, const std::function<void(tAdditions&)>& on_change = {},
            std::function<bool()> stop = {}) {
    tPVI db(db_file_, {}, {}, false, true);
    if (options.servers.empty()) options.servers = {{"*", 2, {}, {}}};
    options.crash_check_ms = 500;
    tAdditions* self = nullptr;
    if (on_change) options.on_change = [&] { if (self) on_change(*self); };
    // Like the stop command: the walk ends and the wait cancels the engines.
    if (stop) options.progress = [&](uint8_t, bool& abort, int64_t, int64_t) { abort = abort || stop(); };
    tAdditions add(db, options);
    add.BeginAdditions();
    self = &add;
    tWalkState walk;
    walk.types = DefaultScanTypes();
    walk.stop_requested = stop;
    PfadEinlesen(add, pics_.string(), true, walk);
    tRun run;
    run.stats = add.EndAdditions(walk.files_found, stop && stop());
    self = nullptr;
    for (size_t i = 0; i < db.ErrorList().Count(); ++i) run.errors.push_back(db.ErrorList().Strings(i));
    return run;
  }
  std::unique_ptr<tPVI> Reopen() { return testing::OpenForReading(db_file_); }

  testing::TempDir dir_;
  fs::path pics_;
  std::string db_file_;
};

TEST_F(ScanTest, RescanSkipsUnchangedFilesAndTellsTouchedFromReplacedOnes) {
  auto files = MakePictures(3, 160, 120);
  fs::create_directories(pics_ / "sub");
  auto nested = MakePictures(1, 64, 48, pics_ / "sub");
  // Not a selected type (ICON is off by default) and not a picture: found, not queued.
  fs::copy_file(fs::path(PARAVIS_TESTDATA) / "formats" / "ico.ico", pics_ / "x.ico",
                fs::copy_options::overwrite_existing);
  WriteBytes(pics_ / "notes.txt", {'h', 'i'});
  for (auto& f : files) SetMTime(f, 1600000000);

  tRun first = Scan({});
  EXPECT_EQ(first.stats.files_found, 6);
  EXPECT_EQ(first.stats.picture_files, 4);
  EXPECT_EQ(first.stats.added, 4);
  EXPECT_TRUE(first.errors.empty()) << first.errors.front();
  std::unique_ptr<tPVI> db = Reopen();
  ASSERT_EQ(db->GetCount(), 4);
  const uint32_t crc0 = db->DirList().FileNameIndex().Find(files[0].string())->crc;
  const tBitmap24 thumb1 = GetBitmapFromMuster(db->DirList().FileNameIndex().Find(files[1].string())->Muster());
  db.reset();

  // files[0]: other bytes behind the same date: not read, so still the old CRC.
  auto other = testing::MakePhotoLikeJPEG(160, 120, 99);
  WriteBytes(files[0], other);
  SetMTime(files[0], 1600000000);
  // files[1]: touched. files[2]: replaced by another picture.
  SetMTime(files[1], 1700000000);
  WriteBytes(files[2], other);
  SetMTime(files[2], 1700000000);

  tRun second = Scan({});
  EXPECT_EQ(second.stats.added, 0);
  EXPECT_EQ(second.stats.updated, 1);
  EXPECT_EQ(second.stats.picture_files, 4);
  db = Reopen();
  ASSERT_EQ(db->GetCount(), 4);
  EXPECT_EQ(db->DirList().FileNameIndex().Find(files[0].string())->crc, crc0) << "an unchanged file was read";
  const tPVItem* touched = db->DirList().FileNameIndex().Find(files[1].string());
  EXPECT_DOUBLE_EQ(touched->file_date, FileDateFromMTime(1700000000));
  EXPECT_EQ(GetBitmapFromMuster(touched->Muster()), thumb1);
  EXPECT_EQ(db->DirList().FileNameIndex().Find(files[2].string())->crc, CalcCRC(other.data(), other.size()));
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
  }
}

TEST_F(ScanTest, TheOtherEngineHostFinishesWhenOneIsKilled) {
  auto files = MakePictures(8, 1200, 900);
  const std::string token = dir_.WriteFile("token", "loopback-token").string();
  testing::ListeningZoomwell a({"-listen", "127.0.0.1:0", "--token-file", token}),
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

TEST_F(ScanTest, NoEngineAtAllIsReportedAfterTheLocateQuestion) {
  tPVI db(db_file_, {}, {}, false, true);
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

}  // namespace
}  // namespace paravis
