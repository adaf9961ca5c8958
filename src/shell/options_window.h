#pragma once
/// The options of Paravis and the window that edits them.
///
/// `tOptions` is one process-wide record, loaded at start (`LoadOptions`) and
/// replaced only when the options window is left with "apply" (its thumb zoom
/// also by `SetThumbZoom`). Stored values
/// (the program's settings file, all text):
///   "Options/Filing"/"MoveFailedFiles", "FailedFilesDir" (scan/settings.h),
///   "Options/Protection"/"PwOnRestore" ("1"/"0"),
///   "Options/Memory"/"RowPreLock" (0...23, 8 by default),
///   "Options/View"/"ThumbZoom" (the result window's thumb zoom, 1.0 by
///   default; the options window does not show it).
///
/// `TFrm_Options` also edits the engine host list ("ZWSERVERs",
/// scan/settings.h): one row per host with its number of engine clients, and
/// a test that asks every listed host for its engine's version, clock and
/// memory. Each host is tested in a worker thread of its own with a deadline,
/// so the window stays responsive whatever the network does; this computer is
/// reached through its local engine server, as a scan reaches it.

#include <QDialog>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/settings.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace paravis {

struct tOptions {
  bool move_failed_files = false;
  bool restore_password = false;
  std::string failed_files_dir;  ///< bytes, with a trailing '/'
  double thumb_zoom = 1.0;
  int32_t row_pre_lock = 8;  ///< 0...23
  friend bool operator==(const tOptions&, const tOptions&) = default;
};

/// The process-wide options (defaults until LoadOptions()).
const tOptions& Options();
/// Reads the stored options into the process-wide record.
void LoadOptions();
/// The stored options (defaults for missing or invalid values).
tOptions ReadStoredOptions();
/// Stores every field of `options`, the thumb zoom included.
void StoreOptions(const tOptions& options);
/// Sets the thumb zoom of the process-wide record and stores it (for the
/// result window). A value that is not a positive number is ignored.
void SetThumbZoom(double zoom);

/// What the test of one host found.
struct tHostTestResult {
  enum class tKind { kConnecting, kOk, kOutdated, kError };
  tKind kind = tKind::kError;
  std::string text;  ///< the row's "Test" text
  int32_t cpu_freq = 0;
  int64_t ram_physical = 0;  ///< bytes
  /// kOk, but the host does not do what its row asks (it refuses its path
  /// map): shown with a warning sign.
  bool warning = false;
};

/// "O.k. - %d MHz / %.0n KB" for an engine with a current version.
std::string OkText(int32_t cpu_freq, int64_t ram_physical);

/// The name of this computer (the rows' caption of the host "*").
std::string ThisComputerName();

class TFrm_Options : public QDialog {
  Q_OBJECT

 public:
  /// Loads the options into the process-wide record and the controls.
  explicit TFrm_Options(QWidget* parent = nullptr);
  ~TFrm_Options() override;

  /// Fills the host list, shows the window modally (centred on its parent)
  /// and, on "apply", takes over the options. True when "apply" was chosen.
  bool Execute();

  /// Adds `count` clients for `host` (its row is created with count - 1 and
  /// raised by one; an existing row, compared without regard to case, gets
  /// one more). `token_file`, `ca_file` and `map` go with a new remote row.
  void AddThread(const std::string& host, int count, const std::string& token_file = {},
                 const std::string& ca_file = {}, const tPathMap& map = {});
  /// Adds `delta` to the selected row's count unless that leaves 0...10.
  void IncThreadCount(int delta);
  /// The host list the rows stand for, in row order ("*" for this computer).
  std::vector<tZWServer> HostList() const;

  /// Shows `result` in row `row` as a finished test would, and the totals
  /// over all rows (for screenshots and tests of the display).
  void SetRowTestResult(int row, const tHostTestResult& result);
  /// True while a test runs.
  bool TestRunning() const { return test_running_; }
  /// How long the test waits for a host (10 s by default).
  void SetTestDeadline(int ms) { deadline_ms_ = ms; }

 private:
  struct tWorkers;
  void BuildPageMisc(QWidget* page);
  void BuildPageThreads(QWidget* page);
  void OptionsToControls(const tOptions& o);
  tOptions ControlsToOptions() const;
  void FillHostList();
  void ClearHostList();
  void RequestUpdateActions();
  void UpdateActions();
  /// Opens the editor of `item`'s path map (none for this computer).
  void EditMap(QTreeWidgetItem* item);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void AskForHost();
  void StartTest();
  void HostTested(uint64_t run, int row_id, const tHostTestResult& result);
  void TestDeadline(uint64_t run);
  void EndTest();
  void ShowResult(QTreeWidgetItem* item, const tHostTestResult& result);
  void ShowTotals();
  void Apply();
  QTreeWidgetItem* ItemById(int row_id) const;

  QTabWidget* pc_Options_ = nullptr;
  QCheckBox* cb_MoveFailedFiles_ = nullptr;
  QCheckBox* cb_RestorePwProtection_ = nullptr;
  QLineEdit* edt_FailedDirectory_ = nullptr;
  QSlider* tb_MemPreLock_ = nullptr;
  QTreeWidget* lv_Threads_ = nullptr;
  QLabel* lbl_Machines_ = nullptr;  // the values of the status bar
  QLabel* lbl_Threads_ = nullptr;
  QLabel* lbl_Speed_ = nullptr;
  QLabel* lbl_RAM_ = nullptr;
  QAction *acn_add_ = nullptr, *acn_AddName_ = nullptr, *acn_delete_ = nullptr, *acn_up_ = nullptr,
          *acn_down_ = nullptr, *acn_test_ = nullptr, *acn_Apply_ = nullptr, *acn_Cancel_ = nullptr,
          *acn_BrowseFailedDir_ = nullptr, *acn_MoveFailedFiles_ = nullptr, *acn_RestorePwProtection_ = nullptr;
  QTimer* update_timer_ = nullptr;
  QTimer* deadline_timer_ = nullptr;

  // The failed-files folder as bytes, and the text it is shown as: an
  // unchanged text keeps the bytes (names need not be valid in any encoding).
  std::string failed_dir_bytes_;
  QString failed_dir_shown_;

  bool test_running_ = false;
  uint64_t test_run_ = 0;  // results of earlier runs are ignored
  int pending_tests_ = 0;
  int next_row_id_ = 1;
  int deadline_ms_ = 10000;
  std::shared_ptr<tWorkers> workers_;
};

}  // namespace paravis
