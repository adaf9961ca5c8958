/*
 * Scans directories into a database with a progress window. tAdditionRun wraps tAdditions and ties
 * its change, progress and engine-locating hooks to the window and the stop request; Begin opens
 * the window and starts addition mode, and End finishes both. RunScan checks the request and walks
 * each directory under the run. It ends the run even when the walk throws, shows the statistics,
 * then throws the walk's error on.
 */
#include "shell/scan_run.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>

#include "database/pvi.h"
#include "scan/dir_walk.h"
#include "shell/scan_progress_window.h"
#include "shell/scan_stats_window.h"
#include "support/einfmsg.h"
#include "widgets/dialogs.h"

namespace paravis {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("ScanRun", text); }

bool IsBlank(const std::string& s) {
  // An empty string counts as blank too, since all_of over no characters is true.
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

/// Asks for the engine program when no engine client started: nullopt gives
/// up, an empty text tries again without registering anything.
std::optional<std::string> LocateEngine(QWidget* owner) {
  // Declining gives nullopt; a cancelled file dialog clears the text and returns it empty.
  if (!Dialogs().YesNoQuestion(
          {},
          Tr(QT_TRANSLATE_NOOP("ScanRun",
                               "Zoomwell could not be found! Would you like to search for the application yourself?")),
          false))
    return std::nullopt;
  std::string program;
  if (!Dialogs().OpenFile(owner, Tr(QT_TRANSLATE_NOOP("ScanRun", "Select the ZOOMWELL.EXE :")),
                          Tr(QT_TRANSLATE_NOOP("ScanRun", "Zoomwell Application (zoomwell)")), program))
    program.clear();
  return program;
}

}  // namespace

tAdditionRun::tAdditionRun(tPVI& db, tAdditionOptions options, std::function<bool()> stop_requested, QWidget* owner)
    : owner_(owner), stop_requested_(std::move(stop_requested)) {
  // Any caller-given on_change is kept and called after the progress window is told; the QPointer
  // check skips the window once it is gone.
  options.on_change = [this, chained = std::move(options.on_change)] {
    if (progress_) progress_->NoteChange();
    if (chained) chained();
  };
  options.progress = [this](uint8_t, bool& abort, int64_t, int64_t) {
    // An abort that is already set stays set, and the stop request is added to it. Once aborting,
    // the window shows its stopped text.
    abort = abort || (stop_requested_ && stop_requested_());
    if (abort && progress_) progress_->SetStopped();
  };
  options.locate_engine = [this] { return LocateEngine(owner_); };
  add_ = std::make_unique<tAdditions>(db, std::move(options));
}

tAdditionRun::~tAdditionRun() {
  // The window shows the model of the addition mode: it goes first.
  delete progress_.data();
}

void tAdditionRun::Begin() {
  // Deleting through a null QPointer does nothing, so calling Begin again replaces any earlier
  // window.
  delete progress_.data();
  progress_ = new TFrm_AddProgress(add_->Progress(), owner_);
  progress_->SetClosePermission(false);
  progress_->show();
  try {
    add_->BeginAdditions();
  } catch (const EInfMsg& e) {
    // The window is freed on any failure, so a failed Begin leaves no window behind.
    delete progress_.data();
    // Why each engine did not start, below the message.
    std::string text = e.what();
    for (const std::string& why : add_->StartErrors()) text += "\n" + why;
    throw EInfMsg(text);
  } catch (...) {
    delete progress_.data();
    throw;
  }
}

TFrm_AddProgress* tAdditionRun::ProgressWindow() const { return progress_; }

tScanStatistics tAdditionRun::End(int32_t files_found, bool cancel) {
  if (progress_) {
    // Nothing more is queued: what is queued is the whole of the run.
    progress_->SetTotalKnown();
    if (cancel) progress_->SetStopped();
    progress_->Refresh();
  }
  tScanStatistics stats;
  try {
    stats = add_->EndAdditions(files_found, cancel);
  } catch (...) {
    // On failure the window may close again, but it is left to the destructor to free.
    if (progress_) progress_->SetClosePermission(true);
    throw;
  }
  if (progress_) {
    progress_->SetClosePermission(true);
    progress_->hide();
    delete progress_.data();
  }
  return stats;
}

void ShowScanStatistics(tPVI& db, const tScanStatistics& stats, QWidget* owner) {
  QPointer<TFrm_ScanStats> statistics = new TFrm_ScanStats(owner);
  // Freed at the end unless it went with its owner before.
  const auto free_statistics = qScopeGuard([&statistics] { delete statistics.data(); });
  statistics->Execute(stats, db.ErrorList());
}

void OpenScanStatistics(tPVI& db, const tScanStatistics& stats, QWidget* owner) {
  (new TFrm_ScanStats(owner))->Open(stats, db.ErrorList());
}

tScanStatistics RunScan(tPVI& db, const tScanRequest& request, QWidget* owner) {
  if (request.types == 0)
    throw EInfMsg(Tr(QT_TRANSLATE_NOOP("ScanRun", "No file type for scanning was selected!")).toStdString());
  // A blank directory would become "/" once the walk appends the delimiter.
  if (request.directories.empty() || std::any_of(request.directories.begin(), request.directories.end(), IsBlank))
    throw EInfMsg(Tr(QT_TRANSLATE_NOOP("ScanRun", "Select a directory which should be scanned first!")).toStdString());

  // Tracks owner, which may be destroyed during the run; the statistics window then gets a null
  // owner.
  const QPointer<QWidget> owner_alive(owner);
  auto stopped = [&request] { return request.stop_requested && request.stop_requested(); };
  tAdditionRun run(db, request.additions, stopped, owner);
  run.Begin();

  tWalkState walk;
  walk.types = request.types;
  walk.stop_requested = stopped;
  walk.on_directory = [&request, &run](const std::string& directory) {
    if (request.on_directory) request.on_directory(directory);
    if (TFrm_AddProgress* progress = run.ProgressWindow()) progress->NoteChange();
  };
  std::exception_ptr walk_error;
  try {
    for (const std::string& directory : request.directories) {
      // Checked between directories, so a stop skips the ones that remain.
      if (stopped()) break;
      PfadEinlesen(run.Additions(), directory, request.recurse, walk);
    }
  } catch (...) {
    // The error is held rather than thrown, so that End still finishes addition mode and the
    // statistics are shown first.
    walk_error = std::current_exception();
  }
  // cancel is the stop request as it stands after the walk, so a stop during the walk cancels the
  // engines.
  const tScanStatistics stats = run.End(walk.files_found, stopped());
  ShowScanStatistics(db, stats, owner_alive);
  if (walk_error) std::rethrow_exception(walk_error);
  return stats;
}

}  // namespace paravis
