#pragma once
/// The run of the "scan pictures" command: addition mode with the scan
/// progress window, the directory walk and the scan statistics at the end.
/// The main window calls it with its busy flag set; the same run without
/// windows is the command line's scan.

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/graphic_types.h"
#include "scan/additions.h"
#include "scan/esp.h"

class QWidget;

namespace paravis {

class TFrm_AddProgress;
class tPVI;

struct tScanRequest {
  /// The directories to walk, in order: the one chosen, or the database's
  /// directory list.
  std::vector<std::string> directories;
  /// "process subdirectories".
  bool recurse = false;
  /// The checked scan filters.
  TGraphicTypes types = 0;
  /// The main window's "stop process": checked before every directory
  /// entry and in every progress report while the engines are waited for.
  std::function<bool()> stop_requested;
  /// The directory being walked (empty at the end), for the status bar.
  std::function<void(const std::string& directory)> on_directory;
  /// Engine hosts (empty: the stored list), filing options, crash check.
  /// Its on_change, progress and locate_engine are the run's own; an
  /// on_change given here is called as well.
  tAdditionOptions additions;
};

/// Addition mode on a database with the scan progress window: what the
/// "scan pictures" command and the automation service share. The progress
/// window belongs to `owner` (may be null) and goes with it when the owner
/// is destroyed first; the run carries on without it.
class tAdditionRun {
 public:
  /// `options.on_change`, when given, is called as well; its progress and
  /// locate_engine are the run's own: the progress answers `stop_requested`
  /// as abort, and when no engine client starts the user is asked for the
  /// zoomwell program.
  tAdditionRun(tPVI& db, tAdditionOptions options, std::function<bool()> stop_requested, QWidget* owner);
  /// Frees the progress window, then ends a running addition mode with
  /// cancel.
  ~tAdditionRun();
  tAdditionRun(const tAdditionRun&) = delete;
  tAdditionRun& operator=(const tAdditionRun&) = delete;

  /// Shows the progress window and switches addition mode on; EInfMsg "No
  /// Zoomwell threads could be created!" carries each engine's reason on a
  /// line of its own.
  void Begin();
  tAdditions& Additions() { return *add_; }
  /// The progress window, or null once it has gone.
  TFrm_AddProgress* ProgressWindow() const;
  /// Waits for the engines (or cancels them), ends addition mode and frees
  /// the progress window; the database's error list keeps the run's
  /// entries for the statistics.
  tScanStatistics End(int32_t files_found, bool cancel);

 private:
  QPointer<QWidget> owner_;
  std::function<bool()> stop_requested_;
  QPointer<TFrm_AddProgress> progress_;
  std::unique_ptr<tAdditions> add_;
};

/// Shows the scan statistics with the database's error list modally (the
/// list is empty afterwards).
void ShowScanStatistics(tPVI& db, const tScanStatistics& stats, QWidget* owner);
/// Shows the same window modal to `owner` without waiting for the user: the
/// window takes the database's error list over (it is empty at once) and
/// frees itself when it is closed.
void OpenScanStatistics(tPVI& db, const tScanStatistics& stats, QWidget* owner);

/// Scans the directories of `request` into `db` and returns the statistics
/// after the statistics window has been shown modally (the database's error
/// list is empty afterwards). `owner` (may be null) is the window the
/// progress and statistics windows belong to; it may be destroyed during
/// the run (the windows then go with it and the run carries on without
/// them).
///
/// Refused before anything starts, with EInfMsg: no type selected ("No file
/// type for scanning was selected!"), no directory or an empty or blank one
/// ("Select a directory which should be scanned first!"). When no engine
/// client starts, the user is asked whether to look for the zoomwell
/// program; the chosen program is registered and the engines are tried
/// again. An error of the walk ends addition mode normally (the statistics
/// are shown) and is thrown on afterwards.
tScanStatistics RunScan(tPVI& db, const tScanRequest& request, QWidget* owner);

}  // namespace paravis
