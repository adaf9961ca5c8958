#pragma once
/// The scan progress window ("Scan progress"): the overall progress of the
/// scan, one row per engine client of the running addition mode and the
/// counters of the scan in its status bar.
///
/// Overall progress: files handled of files to handle. The directory walk
/// and the engines run together, so the number of files to handle grows
/// until the walk has ended: until then the bar only shows that work goes on
/// and no remaining time is given. Once the total is known (SetTotalKnown)
/// the bar fills and the remaining time is estimated from the rate so far.
///
/// The table shows the core's rows (tScanProgress) through tAddProgressModel,
/// repainted at most every ~30 ms: the rows change thousands of times a
/// second during a scan, and every progress report processes events.
/// Object names: "Frm_AddProgress", "lv_Threads" (the table), "SB" (the
/// status bar) with the value panels "SB_Scanned", "SB_Queued",
/// "SB_Processed", "SB_Stack"; the overall bar "pb_Overall" with the labels
/// "lbl_Overall" and "lbl_Remaining".

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;
class QTreeView;

namespace paravis {

class tAddProgressModel;
class tScanProgress;

class TFrm_AddProgress : public QWidget {
  Q_OBJECT

 public:
  /// `progress` must outlive the window. The window is a tool window on top
  /// of `owner`.
  explicit TFrm_AddProgress(tScanProgress& progress, QWidget* owner = nullptr);
  ~TFrm_AddProgress() override;

  /// While off, the window refuses to close (it ends with addition mode).
  void SetClosePermission(bool allowed) { close_permission_ = allowed; }
  bool ClosePermission() const { return close_permission_; }

  /// The rows or counters changed: the display is refreshed at once when the last
  /// refresh is at least the interval ago, else when the interval is over.
  void NoteChange();
  /// Refreshes the table and the value panels now.
  void Refresh();
  /// Refreshes done so far (for tests of the throttle).
  int RefreshCount() const { return refresh_count_; }
  /// Milliseconds between two refreshes.
  static constexpr int kRefreshInterval = 30;

  /// No more files will be queued: the bar fills and the remaining time is
  /// estimated.
  void SetTotalKnown();
  /// The user stopped the scan: the bar says so and gives no estimate.
  void SetStopped();

  /// The remaining-time text for `done` of `total` files handled in
  /// `elapsed_seconds`: empty until at least kEstimateAfterFiles files and
  /// kEstimateAfterSeconds seconds are in, and once every file is handled.
  static QString RemainingText(int64_t done, int64_t total, double elapsed_seconds);
  /// "less than a minute", "about 7 min", "about 2 h 05 min".
  static QString FormatRemaining(double seconds);
  static constexpr int kEstimateAfterFiles = 5;
  static constexpr double kEstimateAfterSeconds = 5.0;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RefreshPanels();
  void RefreshOverall();

  tScanProgress& progress_;
  tAddProgressModel* view_model_ = nullptr;
  QTreeView* lv_threads_ = nullptr;
  QLabel* scanned_ = nullptr;
  QLabel* queued_ = nullptr;
  QLabel* processed_ = nullptr;
  QLabel* stack_ = nullptr;
  QLabel* overall_ = nullptr;
  QProgressBar* overall_bar_ = nullptr;
  QLabel* remaining_ = nullptr;
  QElapsedTimer since_start_;
  bool total_known_ = false;
  bool stopped_ = false;
  QTimer pending_;
  QTimer panels_;
  QElapsedTimer since_refresh_;
  bool close_permission_ = true;
  int refresh_count_ = 0;
};

}  // namespace paravis
