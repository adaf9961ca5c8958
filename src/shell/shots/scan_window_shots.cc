// The shots of the scan windows: the progress window during a scan, the
// statistics of a run with errors, the extended scan properties.
#include <QAction>
#include <memory>

#include "scan/additions.h"
#include "shell/esp_dialog.h"
#include "shell/scan_progress_window.h"
#include "shell/scan_stats_window.h"
#include "shell/shots/shell_shots.h"
#include "support/string_lists.h"
#include "widgets/actions.h"

namespace paravis {
namespace {

/// The rows of the shot, owned by its window.
struct tShotProgress : QObject {
  tScanProgress progress;
};

/// `counted`: the walk has ended, the total is known.
std::unique_ptr<QWidget> ScanProgress(bool counted) {
  auto* rows = new tShotProgress;
  tScanProgress& progress = rows->progress;
  struct {
    TGraphicType type;
    int64_t bytes;
    const char* file;
    int32_t files_done;
    double share;
  } const working[] = {
      {TGraphicType::JPEG, 2418 * 1024, "/home/anna/Pictures/2024/Holiday/IMG_4711.jpg", 118, 51.2},
      {TGraphicType::PNG, 884 * 1024, "/home/anna/Pictures/2024/Scans/page-0012.png", 112, 48.8},
  };
  for (const auto& w : working) {
    tScanRow& row = progress.Row(progress.AddRow("*"));
    row.state = tScanRow::tState::kWorking;
    row.connected = true;
    row.mhz = 3400;
    row.type = w.type;
    row.bytes = w.bytes;
    row.file = w.file;
    row.files_done = w.files_done;
    row.share = w.share;
  }
  tScanRow& lost = progress.Row(progress.AddRow("studio:7311"));
  lost.state = tScanRow::tState::kGivenUp;
  lost.reason = "failed to connect to all addresses";
  lost.error = true;
  progress.scanned = 1412;
  progress.queued = 1307;
  progress.processed = 230;
  progress.stack = 1075;
  auto window = std::make_unique<TFrm_AddProgress>(progress);
  // Added after the window's table model, so that it goes after it.
  rows->setParent(window.get());
  if (counted) window->SetTotalKnown();
  return window;
}

/// The statistics of a run; `stopped`: the user stopped it.
std::unique_ptr<QWidget> ScanStatistics(bool stopped) {
  static tObjectOwningStringList errors;
  errors.Clear();
  errors.Add("\"/home/anna/Pictures/locked.png\" : Permission denied");
  errors.Add("Thread- 1 [JPEG] : error in JPEG data (Premature end of JPEG file) {/home/anna/Pictures/cut.jpg}",
             std::make_unique<tStringsObject>(std::vector<std::string>{"paravis::tZWThread::ThreadFertig"}));
  tScanStatistics stats;
  stats.start = 45640.0 + 10.0 / 24.0;
  stats.stop = stats.start + (3 * 60 + 25) / 86400.0;
  stats.seconds = 3 * 60 + 25;
  stats.files_found = 1412;
  stats.picture_files = 1307;
  stats.failed = 2;
  stats.added = 1261;
  stats.updated = 44;
  stats.read_by_engine = 1262;  // every picture file's job, some sent to a host without a map
  stats.uploaded = 45;
  stats.work_total = int64_t(349525.33333333333334 * 2900);
  stats.stopped = stopped;
  auto window = std::make_unique<TFrm_ScanStats>();
  window->Fill(stats, &errors);
  return window;
}

std::unique_ptr<QWidget> ESPDialog() {
  // The main window's action, held by the dialog for the shot.
  auto* holder = new QObject;
  QAction* use_esp = tActionMaker(holder, {.context = "paravis::TFrm_Main"})(
      {.name = "acn_UseESP", .text = "use extended scan properties", .checkable = true, .checked = true});
  auto window = std::make_unique<TFrm_ESP>(use_esp);
  holder->setParent(window.get());
  window->Load(LoadESP(), false);
  return window;
}

}  // namespace

void AddScanWindowShots(tShotList& shots) {
  shots.push_back({"scan-progress", "Paravis", [] { return ScanProgress(false); }});
  shots.push_back({"scan-progress-counted", "Paravis", [] { return ScanProgress(true); }});
  shots.push_back({"scan-statistics", "Paravis", [] { return ScanStatistics(false); }});
  shots.push_back({"scan-statistics-stopped", "Paravis", [] { return ScanStatistics(true); }});
  shots.push_back({"esp-dialog", "Paravis", ESPDialog});
}

}  // namespace paravis
