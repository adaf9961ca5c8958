/*
 * Tests for the scan progress window, each over a local tScanProgress, reading widgets by object
 * name. They cover the table model's rows and cell texts for each client state, close refusal and
 * emptied panels, the bar's three phases, the remaining-time text and the refresh throttle.
 */
#include "shell/scan_progress_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTreeView>

#include "scan/additions.h"
#include "shell/add_progress_model.h"
#include "widgets/testing/rig.h"

namespace paravis {
namespace {

// Reads the text of the QLabel with the given object name; this covers the status-bar panels and
// the overall labels.
QString Panel(const TFrm_AddProgress& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

TEST(ScanProgressWindow, TableFollowsTheRowsWithTheErrorImageOnGivenUpClients) {
  tScanProgress progress;
  TFrm_AddProgress window(progress);
  auto* view = window.findChild<QTreeView*>("lv_Threads");
  ASSERT_NE(view, nullptr);
  // The tester checks the model's consistency on every change while rows are added and cleared,
  // and fails fatally on any violation.
  QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(view->model()->headerData(4, Qt::Horizontal).toString(), "File");

  for (int i = 0; i < 3; ++i) progress.AddRow("*");
  progress.Row(1).state = tScanRow::tState::kWorking;
  progress.Row(1).file = "/p/\xc3\xa4.jpg";
  progress.Row(2).error = true;
  // Pushes the row changes to the model before the rows are counted.
  window.Refresh();
  ASSERT_EQ(view->model()->rowCount(), 3);
  EXPECT_EQ(view->model()->index(1, 4).data().toString(), QString::fromUtf8("/p/\xc3\xa4.jpg"));
  // Column 0 shows the one-based row number: row index 2 gives "3".
  EXPECT_EQ(view->model()->index(2, 0).data().toString(), "3");
  EXPECT_FALSE(view->model()->index(1, 0).data(Qt::DecorationRole).isValid());
  // Only the error row has an icon, and only in column 0.
  EXPECT_TRUE(view->model()->index(2, 0).data(Qt::DecorationRole).isValid());
  EXPECT_FALSE(view->model()->index(2, 1).data(Qt::DecorationRole).isValid());
  progress.Clear();
  // Clear reaches the model without a Refresh call.
  EXPECT_EQ(view->model()->rowCount(), 0);
}

// What the engine clients leave in their rows, as the table shows it.
TEST(ScanProgressWindow, CellsFormatTheClientsState) {
  using tState = tScanRow::tState;
  tScanRow starting;
  starting.host = "studio:7311";
  tScanRow working;
  working.host = "*";
  working.state = tState::kWorking;
  working.connected = true;
  working.mhz = 3400;
  working.type = TGraphicType::JPEG;
  // 2418 KiB plus 1023 bytes shows as 2418, so any part below a whole KiB is dropped.
  working.bytes = 2418 * 1024 + 1023;
  working.file = "/p/a.jpg";
  working.files_done = 118;
  working.share = 51.2;
  // Idle is a copy of working without type, bytes and share; its share cell shows "0".
  tScanRow idle = working;  // connected, no result yet
  idle.state = tState::kIdle;
  idle.type.reset();
  idle.bytes.reset();
  idle.share.reset();
  tScanRow cancelled = working;
  cancelled.state = tState::kCancelled;
  tScanRow given_up = starting;
  given_up.state = tState::kGivenUp;
  given_up.reason = "failed to connect";
  struct {
    const char* what;
    const tScanRow& row;
    std::vector<const char*> cells;
  } const cases[] = {
      {"starting", starting, {"4", "studio:7311", "", "", "", "", ""}},
      {"working", working, {"4", "Local @ 3400 MHz", "JPEG", "2418", "/p/a.jpg", "118", "51.20"}},
      {"idle", idle, {"4", "Local @ 3400 MHz", "", "", "{idle}", "118", "0"}},
      {"cancelled", cancelled, {"4", "Local @ 3400 MHz", "JPEG", "2418", "{operation aborted}", "118", "51.20"}},
      {"given up", given_up, {"4", "studio:7311", "", "", "{failed to connect}", "", ""}},
  };
  // Each case is checked column by column with row index 3, which column 0 shows as "4".
  for (const auto& c : cases)
    for (int column = 0; column < tAddProgressModel::kColumnCount; ++column)
      EXPECT_EQ(tAddProgressModel::CellText(c.row, 3, tAddProgressModel::Column(column)), c.cells[size_t(column)])
          << c.what << ", column " << column;
}

TEST(ScanProgressWindow, RefusesToCloseWithoutPermissionAndEmptiesItsPanelsWhenHidden) {
  tScanProgress progress;
  progress.scanned = 7;
  progress.queued = 5;
  progress.processed = 2;
  progress.stack = 3;
  TFrm_AddProgress window(progress);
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
  // close() fails while permission is off, because closeEvent ignores the event.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  window.SetClosePermission(true);
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
  // Closing hides the window, and hideEvent empties the panels.
  for (const char* name : {"SB_Scanned", "SB_Queued", "SB_Processed", "SB_Stack"})
    EXPECT_EQ(Panel(window, name), "") << name;
}

// Until the walk has ended the number of files to handle still grows: the
// bar only moves and nothing is estimated. Then it fills with the files
// handled; a stopped scan says so.
TEST(ScanProgressWindow, OverallBarWaitsForTheTotalAndShowsAStop) {
  tScanProgress progress;
  progress.queued = 40;
  progress.processed = 10;
  TFrm_AddProgress window(progress);
  window.show();
  auto* bar = window.findChild<QProgressBar*>("pb_Overall");
  ASSERT_NE(bar, nullptr);
  // A maximum of 0 is the busy state used before the total is known.
  EXPECT_EQ(bar->maximum(), 0) << "busy, no total yet";
  EXPECT_EQ(Panel(window, "lbl_Overall"), "10 files handled, 40 found so far; still looking for files");
  EXPECT_EQ(Panel(window, "lbl_Remaining"), "");

  window.SetTotalKnown();
  // After SetTotalKnown, the range is 0..queued and the value is the processed count.
  EXPECT_EQ(bar->maximum(), 40);
  EXPECT_EQ(bar->value(), 10);
  EXPECT_EQ(Panel(window, "lbl_Overall"), "10 of 40 files");
  progress.processed = 40;
  window.Refresh();
  EXPECT_EQ(bar->value(), bar->maximum()) << "full at the end";
  // With processed equal to queued, RemainingText returns empty.
  EXPECT_EQ(Panel(window, "lbl_Remaining"), "") << "nothing left";

  progress.processed = 25;
  // Processed drops to 25 to show that the stopped text uses the current count.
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
  // For 10 of 1000 files in 60 s, the rate is 1/6 file per second, so the 990 left take 5940 s,
  // which is 99 minutes.
  for (const auto& c : cases)
    EXPECT_EQ(TFrm_AddProgress::RemainingText(c.done, c.total, c.elapsed), c.text) << c.done << " " << c.elapsed;
  // 89 minutes still shows as minutes; 90 min 20 s rounds to 90 and switches to hours.
  EXPECT_EQ(TFrm_AddProgress::FormatRemaining(89 * 60), "about 89 min");
  EXPECT_EQ(TFrm_AddProgress::FormatRemaining(90 * 60 + 20), "about 1 h 30 min");
  EXPECT_EQ(TFrm_AddProgress::FormatRemaining(2 * 3600 + 5 * 60), "about 2 h 05 min");
}

TEST(ScanProgressWindow, BurstsOfChangesAreRefreshedAtMostOncePerIntervalAndTheLastOneIsShown) {
  tScanProgress progress;
  TFrm_AddProgress window(progress);
  window.show();
  const int before = window.RefreshCount();
  QElapsedTimer clock;
  clock.start();
  // 5000 changes in a tight loop; a change refreshes at once only when a full interval has passed
  // since the last refresh.
  for (int i = 1; i <= 5000; ++i) {
    progress.queued = i;
    window.NoteChange();
  }
  const int during = window.RefreshCount() - before;
  // Allows one refresh per 30 ms of loop time, plus one for the edges.
  EXPECT_LE(during, clock.elapsed() / TFrm_AddProgress::kRefreshInterval + 1);
  // The deferred single-shot refresh must still show the last value, 5000, within two seconds.
  EXPECT_TRUE(testing::WaitUntil([&] { return Panel(window, "SB_Queued") == "5000"; }, 2000));
}

}  // namespace
}  // namespace paravis
