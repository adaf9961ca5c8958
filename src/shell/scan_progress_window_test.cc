#include "shell/scan_progress_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLabel>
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
