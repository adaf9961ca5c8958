// The session without the main window: a database in a temporary folder,
// a scan with real engine processes, and the automation service's calls
// made straight to its object (no bus: the calls queue and are served as
// bus calls are, their replies go nowhere).
#include "shell/session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <filesystem>
#include <string>
#include <vector>

#include "automation/pv_engine.h"
#include "database/pvi.h"
#include "engine/testing/photo_maker.h"
#include "scan/dir_walk.h"
#include "shell/scan_stats_window.h"
#include "testsupport/program_runner.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::WaitUntil;

/// The statistics window an automation client's end opens without waiting.
TFrm_ScanStats* OpenStatistics() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<TFrm_ScanStats*>(w); s && s->isVisible()) return s;
  return nullptr;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZOOMWELL_EXE", testing::BuiltProgram("src/scaler/zoomwell").c_str(), 1);
    scanned_ = MakePictures("scanned", 3);
    added_ = MakePictures("added", 2);
    db_file_ = (dir_.path() / "session.pvi").string();
    QObject::connect(&session_, &tParavisSession::ContentsChanged, [this] { ++contents_changed_; });
    QObject::connect(&session_, &tParavisSession::DatabaseChanged,
                     [this] { opened_.push_back(session_.Database() != nullptr); });
  }
  void TearDown() override {
    // Nothing of the session may have needed a main window.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QMainWindow*>(w), nullptr);
  }
  std::vector<fs::path> MakePictures(const std::string& folder, int n) {
    const fs::path dir = dir_.path() / folder;
    fs::create_directories(dir);
    std::vector<fs::path> files;
    for (int i = 1; i <= n; ++i) {
      files.push_back(dir / ("p" + std::to_string(i) + ".jpg"));
      testing::WriteBytes(files.back(), testing::MakePhotoLikeJPEG(64, 48, uint64_t(i) + 10 * uint64_t(n)));
    }
    return files;
  }
  /// Serves the calls made so far (the service serves them from the event
  /// loop, one after the other).
  void Serve(tPVEngineService& service) {
    EXPECT_TRUE(WaitUntil([&] { return service.QueuedCalls() == 0 && !service.Serving(); }, 60000));
  }
  int32_t Records() const { return session_.Database() ? session_.Database()->GetCount() : -1; }

  testing::tTempDir dir_;
  std::vector<fs::path> scanned_, added_;
  std::string db_file_;
  tParavisSession session_;
  int contents_changed_ = 0;
  std::vector<bool> opened_;  // at each DatabaseChanged: whether a database is open
};

TEST_F(SessionTest, ScanAndAutomationWithoutTheMainWindow) {
  session_.DatenbankLaden(db_file_, false, false);
  ASSERT_NE(session_.Database(), nullptr);
  EXPECT_EQ(opened_, (std::vector<bool>{false, true})) << "closed, then opened";
  EXPECT_TRUE(fs::exists(db_file_)) << "a new database is created";

  // The scan: its statistics window is modal, closed here with OK.
  tScanRequest request;
  request.directories = {scanned_[0].parent_path().string()};
  request.recurse = true;
  request.types = DefaultScanTypes();
  request.additions.servers = {{"*", 2, {}, {}}};
  request.additions.crash_check_ms = 1000;
  std::vector<std::string> walked;
  request.on_directory = [&](const std::string& directory) {
    walked.push_back(directory);
    EXPECT_TRUE(session_.IsBusy()) << "the scan holds the busy flag";
  };
  testing::tModalCloser statistics([](QDialog* dialog) { dialog->accept(); });
  const tScanStatistics scan = session_.Scan(request);
  EXPECT_TRUE(statistics.answered());
  EXPECT_EQ(statistics.title(), "Scan statistics");
  EXPECT_EQ(scan.added, 3);
  EXPECT_EQ(scan.failed, 0);
  EXPECT_EQ(Records(), 3);
  EXPECT_FALSE(walked.empty()) << "the caller's directory report is chained";
  EXPECT_EQ(contents_changed_, 1);
  EXPECT_FALSE(session_.IsBusy());

  // The automation service with the session as its host.
  tPVEngineService service(session_, QDBusConnection(QString()));
  session_.SetAutomation(&service);
  service.BeginAdditions();
  Serve(service);
  ASSERT_TRUE(service.InAdditionMode());
  EXPECT_TRUE(session_.IsBusy()) << "no user operation starts while a client holds addition mode";
  for (const fs::path& file : added_) service.ProcessFile(QFile::decodeName(file.c_str()));
  service.ProcessFile("relative/p.jpg");  // refused: not a full path
  service.EndAdditions();
  Serve(service);
  EXPECT_FALSE(service.InAdditionMode());
  EXPECT_FALSE(session_.IsBusy());
  EXPECT_EQ(Records(), 5);
  EXPECT_EQ(contents_changed_, 2);
  ASSERT_TRUE(WaitUntil([] { return OpenStatistics() != nullptr; }));
  OpenStatistics()->close();

  // Closing the database frees it.
  EXPECT_TRUE(session_.Close());
  EXPECT_EQ(session_.Database(), nullptr);
  EXPECT_EQ(opened_, (std::vector<bool>{false, true, false}));
}

// Without a view the service's BeginAdditions finds no database and shows
// no dialog: there is nothing to open one with.
TEST_F(SessionTest, BeginWithoutDatabaseAndWithoutView) {
  testing::tScriptedDialogs dialogs;
  tPVEngineService service(session_, QDBusConnection(QString()));
  service.BeginAdditions();
  Serve(service);
  EXPECT_FALSE(service.InAdditionMode());
  EXPECT_FALSE(session_.IsBusy());
  EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
}  // namespace paravis
