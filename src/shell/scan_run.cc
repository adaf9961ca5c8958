#include "shell/scan_run.h"

#include <QCoreApplication>
#include <QPointer>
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
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

/// A window this run made: freed when the run ends, unless it went with its
/// owner before.
template <class W>
struct tRunWindow {
  QPointer<W> window;
  tRunWindow() = default;
  tRunWindow(const tRunWindow&) = delete;
  tRunWindow& operator=(const tRunWindow&) = delete;
  ~tRunWindow() { delete window.data(); }
};

/// Asks for the engine program when no engine client started: nullopt gives
/// up, an empty text tries again without registering anything.
std::optional<std::string> LocateEngine(QWidget* owner) {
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

tScanStatistics RunScan(tPVI& db, const tScanRequest& request, QWidget* owner) {
  if (request.types == 0)
    throw EInfMsg(Tr(QT_TRANSLATE_NOOP("ScanRun", "No file type for scanning was selected!")).toStdString());
  // A blank directory would become "/" once the walk appends the delimiter.
  if (request.directories.empty() || std::any_of(request.directories.begin(), request.directories.end(), IsBlank))
    throw EInfMsg(Tr(QT_TRANSLATE_NOOP("ScanRun", "Select a directory which should be scanned first!")).toStdString());

  const QPointer<QWidget> owner_alive(owner);
  auto stopped = [&request] { return request.stop_requested && request.stop_requested(); };
  tRunWindow<TFrm_AddProgress> progress;

  tAdditionOptions options = request.additions;
  options.on_change = [&progress, chained = request.additions.on_change] {
    if (progress.window) progress.window->NoteChange();
    if (chained) chained();
  };
  options.progress = [&stopped](uint8_t, bool& abort, int64_t, int64_t) { abort = abort || stopped(); };
  options.locate_engine = [&owner_alive] { return LocateEngine(owner_alive); };

  tAdditions add(db, std::move(options));
  progress.window = new TFrm_AddProgress(add.Model(), owner_alive);
  progress.window->SetClosePermission(false);
  progress.window->show();
  add.BeginAdditions();

  tWalkState walk;
  walk.types = request.types;
  walk.stop_requested = stopped;
  walk.on_directory = [&request, &progress](const std::string& directory) {
    if (request.on_directory) request.on_directory(directory);
    if (progress.window) progress.window->NoteChange();
  };
  std::exception_ptr walk_error;
  try {
    for (const std::string& directory : request.directories) {
      if (stopped()) break;
      PfadEinlesen(add, directory, request.recurse, walk);
    }
  } catch (...) {
    walk_error = std::current_exception();
  }
  if (progress.window) progress.window->Refresh();
  tScanStatistics stats;
  try {
    stats = add.EndAdditions(walk.files_found, stopped());
  } catch (...) {
    if (progress.window) progress.window->SetClosePermission(true);
    throw;
  }
  if (progress.window) {
    progress.window->SetClosePermission(true);
    progress.window->hide();
    delete progress.window.data();
  }

  {
    tRunWindow<TFrm_ScanStats> statistics;
    statistics.window = new TFrm_ScanStats(owner_alive);
    statistics.window->Execute(stats, db.ErrorList());
  }
  if (walk_error) std::rethrow_exception(walk_error);
  return stats;
}

}  // namespace paravis
