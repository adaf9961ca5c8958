#include "shell/scan_progress_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTreeView>

#include "scan/additions.h"
#include "widgets/testing/rig.h"

namespace paravis {
namespace {

QString Panel(const TFrm_AddProgress& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

TEST(ScanProgressWindow, TableFollowsTheModelWithTheErrorImageOnGivenUpClients) {
  tAddProgressModel model;
  TFrm_AddProgress window(model);
  auto* view = window.findChild<QTreeView*>("lv_Threads");
  ASSERT_NE(view, nullptr);
  QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(view->model()->headerData(4, Qt::Horizontal).toString(), "File");

  for (int i = 0; i < 3; ++i) model.AddRow();
  model.SetCell(1, tAddProgressModel::kFile, "/p/\xc3\xa4.jpg");
  model.SetError(2, true);
  window.Refresh();
  ASSERT_EQ(view->model()->rowCount(), 3);
  EXPECT_EQ(view->model()->index(1, 4).data().toString(), QString::fromUtf8("/p/\xc3\xa4.jpg"));
  EXPECT_EQ(view->model()->index(2, 0).data().toString(), "3");
  EXPECT_FALSE(view->model()->index(1, 0).data(Qt::DecorationRole).isValid());
  EXPECT_TRUE(view->model()->index(2, 0).data(Qt::DecorationRole).isValid());
  EXPECT_FALSE(view->model()->index(2, 1).data(Qt::DecorationRole).isValid());
  model.Clear();
  EXPECT_EQ(view->model()->rowCount(), 0);
}

TEST(ScanProgressWindow, RefusesToCloseWithoutPermissionAndEmptiesItsPanelsWhenHidden) {
  tAddProgressModel model;
  model.scanned = 7;
  model.queued = 5;
  model.processed = 2;
  model.stack = 3;
  TFrm_AddProgress window(model);
  EXPECT_EQ(window.windowTitle(), "Scan progress");
  EXPECT_TRUE(window.windowFlags() & Qt::Tool);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_GE(window.minimumWidth(), 620);
  EXPECT_GE(window.minimumHeight(), 150);
  window.SetClosePermission(false);
  window.show();
  EXPECT_EQ(Panel(window, "SB_Scanned"), "7");
  EXPECT_EQ(Panel(window, "SB_Queued"), "5");
  EXPECT_EQ(Panel(window, "SB_Processed"), "2");
  EXPECT_EQ(Panel(window, "SB_Stack"), "3");
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  window.SetClosePermission(true);
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
  for (const char* name : {"SB_Scanned", "SB_Queued", "SB_Processed", "SB_Stack"})
    EXPECT_EQ(Panel(window, name), "") << name;
}

// Until the walk has ended the number of files to handle still grows: the
// bar only moves and nothing is estimated. Then it fills with the files
// handled; a stopped scan says so.
TEST(ScanProgressWindow, OverallBarWaitsForTheTotalAndShowsAStop) {
  tAddProgressModel model;
  model.queued = 40;
  model.processed = 10;
  TFrm_AddProgress window(model);
  window.show();
  auto* bar = window.findChild<QProgressBar*>("pb_Overall");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 0) << "busy, no total yet";
  EXPECT_EQ(Panel(window, "lbl_Overall"), "10 files handled, 40 found so far; still looking for files");
  EXPECT_EQ(Panel(window, "lbl_Remaining"), "");

  window.SetTotalKnown();
  EXPECT_EQ(bar->maximum(), 40);
  EXPECT_EQ(bar->value(), 10);
  EXPECT_EQ(Panel(window, "lbl_Overall"), "10 of 40 files");
  model.processed = 40;
  window.Refresh();
  EXPECT_EQ(bar->value(), bar->maximum()) << "full at the end";
  EXPECT_EQ(Panel(window, "lbl_Remaining"), "") << "nothing left";

  model.processed = 25;
  window.SetStopped();
  EXPECT_EQ(Panel(window, "lbl_Overall"), "stopped: 25 of 40 files handled");
  EXPECT_EQ(Panel(window, "lbl_Remaining"), "");
}

TEST(ScanProgressWindow, RemainingTimeFromTheRateSoFar) {
  struct {
    int64_t done, total;
    double elapsed;
    const char* text;
  } const cases[] = {
      {4, 100, 60, ""},                                     // too few files for a rate
      {50, 100, 4, ""},                                     // too early
      {100, 100, 60, ""},                                   // done
      {50, 100, 20, "remaining time: less than a minute"},  // 20 s
      {10, 100, 10, "remaining time: about 2 min"},         // 90 s
      {10, 1000, 60, "remaining time: about 1 h 39 min"},   // 5940 s
      {10, 10000, 60, "remaining time: about 16 h 39 min"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFrm_AddProgress::RemainingText(c.done, c.total, c.elapsed), c.text) << c.done << " " << c.elapsed;
  EXPECT_EQ(TFrm_AddProgress::FormatRemaining(89 * 60), "about 89 min");
  EXPECT_EQ(TFrm_AddProgress::FormatRemaining(90 * 60 + 20), "about 1 h 30 min");
  EXPECT_EQ(TFrm_AddProgress::FormatRemaining(2 * 3600 + 5 * 60), "about 2 h 05 min");
}

TEST(ScanProgressWindow, BurstsOfChangesAreRefreshedAtMostOncePerIntervalAndTheLastOneIsShown) {
  tAddProgressModel model;
  TFrm_AddProgress window(model);
  window.show();
  const int before = window.RefreshCount();
  QElapsedTimer clock;
  clock.start();
  for (int i = 1; i <= 5000; ++i) {
    model.queued = i;
    window.NoteChange();
  }
  const int during = window.RefreshCount() - before;
  EXPECT_LE(during, clock.elapsed() / TFrm_AddProgress::kRefreshInterval + 1);
  EXPECT_TRUE(testing::WaitUntil([&] { return Panel(window, "SB_Queued") == "5000"; }, 2000));
}

}  // namespace
}  // namespace paravis
