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

/// Frees a window this run made when the run ends, unless it went with its
/// owner before. Declared after what the window shows, so that it goes first.
template <class W>
struct tFreeWindow {
  QPointer<W>& window;
  ~tFreeWindow() { delete window.data(); }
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
  QPointer<TFrm_AddProgress> progress;

  tAdditionOptions options = request.additions;
  options.on_change = [&progress, chained = request.additions.on_change] {
    if (progress) progress->NoteChange();
    if (chained) chained();
  };
  options.progress = [&stopped](uint8_t, bool& abort, int64_t, int64_t) { abort = abort || stopped(); };
  options.locate_engine = [&owner_alive] { return LocateEngine(owner_alive); };

  tAdditions add(db, std::move(options));
  // The window shows the model of `add`: it is freed first on every way out.
  const tFreeWindow<TFrm_AddProgress> free_progress{progress};
  progress = new TFrm_AddProgress(add.Model(), owner_alive);
  progress->SetClosePermission(false);
  progress->show();
  try {
    add.BeginAdditions();
  } catch (const EInfMsg& e) {
    // Why each engine did not start, below the message.
    std::string text = e.what();
    for (const std::string& why : add.StartErrors()) text += "\n" + why;
    throw EInfMsg(text);
  }

  tWalkState walk;
  walk.types = request.types;
  walk.stop_requested = stopped;
  walk.on_directory = [&request, &progress](const std::string& directory) {
    if (request.on_directory) request.on_directory(directory);
    if (progress) progress->NoteChange();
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
  if (progress) progress->Refresh();
  tScanStatistics stats;
  try {
    stats = add.EndAdditions(walk.files_found, stopped());
  } catch (...) {
    if (progress) progress->SetClosePermission(true);
    throw;
  }
  if (progress) {
    progress->SetClosePermission(true);
    progress->hide();
    delete progress.data();
  }

  {
    QPointer<TFrm_ScanStats> statistics = new TFrm_ScanStats(owner_alive);
    const tFreeWindow<TFrm_ScanStats> free_statistics{statistics};
    statistics->Execute(stats, db.ErrorList());
  }
  if (walk_error) std::rethrow_exception(walk_error);
  return stats;
}

}  // namespace paravis
