// Scans through the windows with real zoomwell server processes; every test
// process has its own HOME and XDG folders, so its engine server is its own.
#include "shell/scan_run.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <memory>

#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "engine/rpc/local_activation.h"
#include "engine/testing/photo_maker.h"
#include "imaging/crc32.h"
#include "scan/dir_walk.h"
#include "shell/esp_dialog.h"
#include "shell/scan_progress_window.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"
#include "widgets/testing/rig.h"
#include "widgets/testing/scripted_dialogs.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::SetMTime;
using testing::WriteBytes;

// The path of the built engine program, used both as ZOOMWELL_EXE and as the file the user picks
// when asked to locate the engine.
std::string Zoomwell() { return testing::BuiltProgram("src/scaler/zoomwell").string(); }

// Finds a progress window among the top-level widgets; nullptr means none is left, which the tests
// use to check that the window ends with each scan, even a refused or failed one.
TFrm_AddProgress* ProgressWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TFrm_AddProgress*>(w)) return p;
  return nullptr;
}

class ScanRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZOOMWELL_EXE", Zoomwell().c_str(), 1);
    pics_ = dir_.path() / "pics";
    fs::create_directories(pics_);
    db_file_ = (dir_.path() / "scan.pvi").string();
  }
  // Files are named prefix plus 1..n plus ".jpg", and the seed i + w differs within one call and
  // between calls of different widths: two pictures of width 160 get seeds 161 and 162.
  std::vector<fs::path> MakePictures(int n, uint32_t w, uint32_t h, const std::string& prefix = "") {
    std::vector<fs::path> files;
    for (int i = 1; i <= n; ++i) {
      fs::path p = pics_ / (prefix + std::to_string(i) + ".jpg");
      WriteBytes(p, testing::MakePhotoLikeJPEG(w, h, uint64_t(i) + uint64_t(w)));
      files.push_back(p);
    }
    return files;
  }
  tScanRequest Request() const {
    tScanRequest r;
    r.directories = {pics_.string()};
    // Recursion makes subfolders such as "a" in the walk-error test part of the run.
    r.recurse = true;
    r.types = DefaultScanTypes();
    r.additions.servers = {{"*", 2, {}, {}}};
    r.additions.crash_check_ms = 1000;
    return r;
  }
  /// One scan into the database file; the statistics window is closed with
  /// OK, its title checked and whether it said the run was stopped recorded.
  tScanStatistics Scan(const tScanRequest& request, QWidget* owner = nullptr, tPVIOptions options = {}) {
    // Each Scan opens the database file again, so later scans see what earlier ones wrote.
    options.skip_existence_check = true;
    tPVI db(db_file_, options);
    // The closer answers the statistics dialog when it is shown modally and reads the stopped note
    // before accepting it, while the dialog is still filled.
    testing::tModalCloser closer([this](QDialog* statistics) {
      auto* note = statistics->findChild<QLabel*>("lbl_Stopped");
      said_stopped_ = note && note->isVisible();
      statistics->accept();
    });
    // RunScan returns only after the statistics dialog has been closed.
    const tScanStatistics stats = RunScan(db, request, owner);
    EXPECT_TRUE(closer.answered());
    EXPECT_EQ(closer.title(), "Scan statistics");
    // The list is empty because TFrm_ScanStats::Execute clears the error list once its dialog
    // closes.
    EXPECT_EQ(db.ErrorList().Count(), 0u) << "the list is emptied after the statistics";
    return stats;
  }

  testing::tTempDir dir_;
  fs::path pics_;
  std::string db_file_;
  // Written by Scan's closer and read by the tests after Scan returns.
  bool said_stopped_ = false;
};

TEST_F(ScanRunTest, NewRescanTouchedAndReplacedPictures) {
  auto files = MakePictures(3, 160, 120);
  // A non-picture file is counted in files_found but not in picture_files: 4 against 3.
  WriteBytes(pics_ / "notes.txt", {'h', 'i'});
  // A fixed modification time, so that the later touch is a change the rescan can see.
  for (auto& f : files) SetMTime(f, 1600000000);

  std::vector<std::string> walked;
  bool window_shown = false;
  tScanRequest request = Request();
  // Called for each walked directory; it records whether the progress window was visible while the
  // walk ran.
  request.on_directory = [&](const std::string& d) {
    walked.push_back(d);
    if (TFrm_AddProgress* w = ProgressWindow()) window_shown = window_shown || w->isVisible();
  };
  const tScanStatistics first = Scan(request);
  EXPECT_EQ(first.files_found, 4);
  EXPECT_EQ(first.picture_files, 3);
  EXPECT_EQ(first.added, 3);
  EXPECT_EQ(first.failed, 0);
  EXPECT_FALSE(first.stopped);
  EXPECT_FALSE(said_stopped_);
  EXPECT_GE(first.seconds, 0);
  EXPECT_TRUE(window_shown);
  EXPECT_EQ(ProgressWindow(), nullptr) << "the progress window ends with the scan";
  ASSERT_FALSE(walked.empty());
  // The last call passes an empty string, which clears the status panel.
  EXPECT_EQ(walked.back(), "") << "the status panel is cleared at the end";
  EXPECT_EQ(testing::OpenForReading(db_file_)->GetCount(), 3);

  // Unchanged files give no additions and no updates on a second scan.
  const tScanStatistics again = Scan(Request());
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.updated, 0);
  EXPECT_EQ(again.picture_files, 3);

  // The touched file keeps its bytes and is not counted, while the replaced one is: updated is 1,
  // and its record holds the CRC of the new bytes.
  SetMTime(files[0], 1700000000);  // touched: same bytes
  const auto other = testing::MakePhotoLikeJPEG(160, 120, 4242);
  WriteBytes(files[1], other);  // replaced by another picture
  SetMTime(files[1], 1700000000);
  const tScanStatistics third = Scan(Request());
  EXPECT_EQ(third.added, 0);
  EXPECT_EQ(third.updated, 1);
  auto db = testing::OpenForReading(db_file_);
  ASSERT_EQ(db->GetCount(), 3);
  EXPECT_EQ(db->DirList().FileNameIndex().Find(files[1].string())->crc, CalcCRC(other.data(), other.size()));
}

TEST_F(ScanRunTest, StopDuringTheWalkKeepsOnlyWhatArrived) {
  MakePictures(16, 1200, 900);
  int checks = 0;
  tScanRequest request = Request();
  // The stop check is called repeatedly during the scan and returns true from its seventh call on,
  // well before 16 large pictures are done.
  request.stop_requested = [&] { return ++checks > 6; };
  const tScanStatistics stats = Scan(request);
  EXPECT_TRUE(stats.stopped);
  EXPECT_TRUE(said_stopped_) << "the statistics say that the run was stopped";
  EXPECT_LT(stats.files_found, 16);
  auto db = testing::OpenForReading(db_file_);
  // Only the pictures added before the stop are in the database; nothing half done is written.
  EXPECT_EQ(db->GetCount(), stats.added);
  EXPECT_LT(db->GetCount(), 16);
  EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(ScanRunTest, CloseAndLossOfTheOwnerInsideProgressReportsAreSafe) {
  MakePictures(4, 320, 240);
  auto* owner = new QWidget;
  owner->show();
  bool close_refused = false;
  tScanRequest request = Request();
  // Acts on the first report only, because owner is null afterwards: the progress window refuses
  // to close while the scan runs, and then the owner is deleted under the running scan.
  request.on_directory = [&](const std::string&) {
    if (!owner) return;
    // The user closes the progress window, then the owner goes away.
    if (TFrm_AddProgress* w = ProgressWindow(); w && w->isVisible()) close_refused = !w->close() && w->isVisible();
    delete owner;
    owner = nullptr;
  };
  const tScanStatistics stats = Scan(request, owner);
  EXPECT_TRUE(close_refused);
  // The scan still adds all four pictures after its owner is gone.
  EXPECT_EQ(stats.added, 4);
  EXPECT_EQ(testing::OpenForReading(db_file_)->GetCount(), 4);
}

TEST_F(ScanRunTest, MissingTypesAndBlankDirectoriesAreRefusedBeforeAnythingStarts) {
  struct {
    std::vector<std::string> directories;
    TGraphicTypes types;
    const char* message;
  } const cases[] = {
      {{"/tmp"}, 0, "No file type for scanning was selected!"},
      {{}, DefaultScanTypes(), "Select a directory which should be scanned first!"},
      {{""}, DefaultScanTypes(), "Select a directory which should be scanned first!"},
      {{"  \t"}, DefaultScanTypes(), "Select a directory which should be scanned first!"},
      {{pics_.string(), " "}, DefaultScanTypes(), "Select a directory which should be scanned first!"},
  };
  ::setenv("ZOOMWELL_EXE", "/nonexistent/zoomwell", 1);  // no engine may be asked for
  testing::tScriptedDialogs no_questions;
  for (const auto& c : cases) {
    tScanRequest request = Request();
    request.directories = c.directories;
    request.types = c.types;
    // A fresh database per case, so a count of 0 proves that this case added nothing.
    tPVI db(db_file_, {.skip_existence_check = true});
    try {
      RunScan(db, request, nullptr);
      ADD_FAILURE() << c.message;
    } catch (const EInfMsg& e) {
      // The message must be exactly the one of the case; a run that returns normally is reported
      // by ADD_FAILURE with that same text.
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(db.GetCount(), 0);
  }
}

// No engine program is known: the user is asked, chooses the built zoomwell,
// which registers itself, and the scan runs.
TEST_F(ScanRunTest, TheUserLocatesTheEngineProgram) {
  MakePictures(2, 160, 120);
  ::unsetenv("ZOOMWELL_EXE");
  ::setenv("ZOOMWELL_SOCKET", (dir_.path() / "engine.sock").c_str(), 1);
  // With no registration and no ZOOMWELL_EXE, the scan has to ask the user where the engine is.
  zoomwell::RemoveRegistration();
  testing::tScriptedDialogs dialogs;
  // Four answers in order: yes to searching, cancel the file dialog, yes when asked again, then
  // pick the built program, which is why four dialogs are shown.
  dialogs.AnswerYesNo(true).AnswerOpenFile(std::nullopt).AnswerYesNo(true).AnswerOpenFile(Zoomwell());
  tScanRequest request = Request();
  // One engine here instead of Request's two.
  request.additions.servers = {{"*", 1, {}, {}}};
  const tScanStatistics stats = Scan(request);
  ::unsetenv("ZOOMWELL_SOCKET");
  EXPECT_EQ(stats.added, 2);
  EXPECT_EQ(zoomwell::RegisteredExecutable(), Zoomwell());
  ASSERT_EQ(dialogs.shown().size(), 4u);
  EXPECT_EQ(dialogs.shown()[0].text,
            "Zoomwell could not be found! Would you like to search for the application yourself?");
  EXPECT_FALSE(dialogs.shown()[0].flag) << "No is the default";
  EXPECT_EQ(dialogs.shown()[1].text, "Select the ZOOMWELL.EXE :");
}

// The user gives up the search: the scan ends before anything is walked,
// and the message says why each engine did not start.
TEST_F(ScanRunTest, GivingUpTheSearchNamesWhyNoEngineStarted) {
  MakePictures(1, 160, 120);
  testing::tScriptedDialogs dialogs;
  // The user declines to search for the engine, so no local engine can start.
  dialogs.AnswerYesNo(false);
  tScanRequest request = Request();
  request.additions.servers = {{"127.0.0.1:1", 1, dir_.WriteFile("token", "x").string(), {}}};
  bool walked = false;
  request.on_directory = [&](const std::string&) { walked = true; };
  tPVI db(db_file_, {.skip_existence_check = true});
  try {
    RunScan(db, request, nullptr);
    ADD_FAILURE() << "scanned without engines";
  } catch (const EInfMsg& e) {
    const std::string text = e.what();
    // rfind with position 0 returns 0 only when the text begins with the given words.
    EXPECT_EQ(text.rfind("No Zoomwell threads could be created!", 0), 0u) << text;
    EXPECT_NE(text.find("127.0.0.1:1: "), std::string::npos) << text;
  }
  EXPECT_FALSE(walked);
  EXPECT_EQ(ProgressWindow(), nullptr);
  EXPECT_EQ(db.GetCount(), 0);
}

// An error of the walk ends addition mode normally with what was queued:
// the statistics are shown, then the error reaches the caller.
TEST_F(ScanRunTest, AnErrorOfTheWalkIsThrownAfterTheStatistics) {
  fs::create_directories(pics_ / "a");
  MakePictures(2, 160, 120);
  tScanRequest request = Request();
  request.on_directory = [](const std::string& d) {
    // Directory names reach on_directory with a trailing slash, so the empty subfolder "a" is
    // matched by "/a/".
    if (d.ends_with("/a/")) throw std::runtime_error("walk failed");
  };
  tPVI db(db_file_, {.skip_existence_check = true});
  testing::tModalCloser closer = testing::tModalCloser::Accepting();
  // The error surfaces only after the statistics dialog was shown and answered.
  EXPECT_THROW(RunScan(db, request, nullptr), std::runtime_error);
  EXPECT_EQ(closer.title(), "Scan statistics");
  EXPECT_EQ(ProgressWindow(), nullptr);
  // Begins again: addition mode has ended.
  request.on_directory = {};
  testing::tModalCloser again = testing::tModalCloser::Accepting();
  EXPECT_NO_THROW(RunScan(db, request, nullptr));
  EXPECT_EQ(db.GetCount(), 2);
}

// Small pictures scanned before the filter was set up are removed when the
// dialog is confirmed with "Apply settings on current database".
TEST_F(ScanRunTest, ESPAppliedOnTheDatabaseRemovesSmallPictures) {
  MakePictures(2, 100, 100, "small");
  MakePictures(2, 200, 60, "wide");
  MakePictures(1, 120, 90, "exact");
  tESP esp;
  tPVIOptions options;
  // esp is captured by reference, so the validate function the database uses later sees the filter
  // the dialog sets; at the first scan all five pictures are added.
  options.validate = [&esp](const TGraphicInfo& info) { return ValidateESP(esp, info); };
  ASSERT_EQ(Scan(Request(), nullptr, options).added, 5);

  QAction use_esp("use extended scan properties");
  use_esp.setCheckable(true);
  use_esp.setChecked(true);
  TFrm_ESP dialog(&use_esp);
  bool apply_now = false;
  {
    // Fills the ESP dialog while it runs modally: 120 by 90, counted in pixels, and applied to the
    // current database.
    testing::tModalCloser closer([&](QDialog*) {
      dialog.findChild<QLineEdit*>("txt_X")->setText("120");
      dialog.findChild<QLineEdit*>("txt_Y")->setText("90");
      dialog.findChild<QRadioButton*>("rb_Pixel")->click();
      dialog.findChild<QCheckBox*>("cb_Apply")->click();
      dialog.accept();
    });
    ASSERT_TRUE(dialog.Execute(esp, apply_now));
  }
  ASSERT_TRUE(apply_now);
  EXPECT_TRUE(esp.enabled);
  // The limit in pixels is 120 × 90 = 10800.
  EXPECT_EQ(esp.min_pixels, 10800);

  options.skip_existence_check = true;
  tPVI db(db_file_, options);
  // The two "small" pictures have 100 × 100 = 10000 pixels and are removed; "wide" (200 × 60 =
  // 12000) and "exact" (120 × 90 = 10800, equal to the limit) stay, leaving 3.
  EXPECT_EQ(ApplyESP(db), 2);
  auto reopened = testing::OpenForReading(db_file_);
  ASSERT_EQ(reopened->GetCount(), 3);
  for (const auto& item : reopened->Items())
    EXPECT_GE(uint64_t(item->info.width) * item->info.height, 10800u) << item->FileName();
}

}  // namespace
}  // namespace paravis
