#pragma once
/// The scan progress window ("Scan progress"): one row per engine client of
/// the running addition mode and the counters of the scan in its status bar.
///
/// The table shows the core's tAddProgressModel through an adapter that
/// repaints at most every ~30 ms: the model changes thousands of times a
/// second during a scan, and every progress report processes events.
/// Object names: "Frm_AddProgress", "lv_Threads" (the table), "SB" (the
/// status bar) with the value panels "SB_Scanned", "SB_Queued",
/// "SB_Processed", "SB_Stack".

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QTreeView;

namespace paravis {

class tAddProgressModel;

class TFrm_AddProgress : public QWidget {
  Q_OBJECT

 public:
  /// `model` must outlive the window. The window is a tool window on top of
  /// `owner`.
  explicit TFrm_AddProgress(tAddProgressModel& model, QWidget* owner = nullptr);
  ~TFrm_AddProgress() override;

  /// While off, the window refuses to close (it ends with addition mode).
  void SetClosePermission(bool allowed) { close_permission_ = allowed; }
  bool ClosePermission() const { return close_permission_; }

  /// The model changed: the display is refreshed at once when the last
  /// refresh is at least the interval ago, else when the interval is over.
  void NoteChange();
  /// Refreshes the table and the value panels now.
  void Refresh();
  /// Refreshes done so far (for tests of the throttle).
  int RefreshCount() const { return refresh_count_; }
  /// Milliseconds between two refreshes.
  static constexpr int kRefreshInterval = 30;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void RefreshPanels();

  tAddProgressModel& model_;
  class tThrottledModel;
  tThrottledModel* view_model_ = nullptr;
  QTreeView* lv_threads_ = nullptr;
  QLabel* scanned_ = nullptr;
  QLabel* queued_ = nullptr;
  QLabel* processed_ = nullptr;
  QLabel* stack_ = nullptr;
  QTimer pending_;
  QTimer panels_;
  QElapsedTimer since_refresh_;
  bool close_permission_ = true;
  int refresh_count_ = 0;
};

}  // namespace paravis
