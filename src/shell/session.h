#pragma once
/// A Paravis session: the open database (or combination), the extended scan
/// properties, the busy protocol, the scan and the search, and what the
/// automation service and the result window ask of the program. The main
/// window is a view over it; without a view the session runs on its own (a
/// test, a program without the main window), and the windows a scan makes
/// (its progress and its statistics) are then windows of their own.
///
/// Everything runs in the GUI thread. Long operations hold the busy flag and
/// let pending events in through their progress reports (at most every
/// 30 ms), so that the automation service and the windows stay alive.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/pv_engine.h"
#include "database/combination.h"
#include "review/result_host.h"
#include "scan/esp.h"
#include "search/duplicate_search.h"
#include "search/live_tolerance.h"
#include "shell/scan_run.h"
#include "widgets/busy.h"

class QWidget;

namespace paravis {

class tObjectOwningStringList;

/// What the session needs of a window (the main window).
class tSessionView {
 public:
  virtual ~tSessionView() = default;
  /// The window the progress and statistics windows of a scan belong to.
  virtual QWidget* OwnerWindow() = 0;
  /// The progress of a long database operation (kind as in ProgressKindText);
  /// `maximum` 0 ends the display.
  virtual void ShowProgress(uint8_t kind, int64_t position, int64_t maximum) = 0;
  /// The database being opened or the directory being walked; empty at the
  /// end.
  virtual void ShowPath(const std::string& path) = 0;
  /// The error protocol of an operation (the list is empty afterwards).
  virtual void ShowErrorProtocol(tObjectOwningStringList& errors) = 0;
  /// Lets the user open a database (the "open database" dialog).
  virtual void SelectDatabase() = 0;
  /// Minimises the program (the main window applies its restore protection).
  virtual void MinimizeApplication() = 0;
  /// The option "ask for a password when minimizing".
  virtual bool PasswordOnMinimize() const = 0;
};

/// Where the result of a search goes (the result window).
class tSearchSink {
 public:
  virtual ~tSearchSink() = default;
  /// The list the search of `db` fills; `compared_as` is how its groups are
  /// measured.
  virtual std::shared_ptr<TGroupedThumbList> BeginSearch(tPVI& db, const tSearchParams& compared_as) = 0;
  /// How many pairs declared not duplicates the search left out.
  virtual void SetHiddenPairs(int64_t hidden) = 0;
  /// The search that filled `list` has ended with `message` (also after an
  /// error: what was found stays).
  virtual void EndSearch(const TGroupedThumbList* list, const std::string& message) = 0;
  /// After EndSearch of a search "up to" a tolerance: its kept pairs, and
  /// the tolerance the list shows.
  virtual void SetLiveSearch(std::unique_ptr<tLiveSearch> live, int32_t color, int32_t disturbance) {
    (void)live, (void)color, (void)disturbance;
  }
};

class tParavisSession : public QObject, public tResultHost, public tPVEngineHost {
  Q_OBJECT

 public:
  tParavisSession();
  ~tParavisSession() override;
  tParavisSession(const tParavisSession&) = delete;
  tParavisSession& operator=(const tParavisSession&) = delete;

  /// The view (null: none); it must outlive the session or be taken away.
  void SetView(tSessionView* view) { view_ = view; }
  /// The automation service (may be null): while one of its clients holds
  /// addition mode, closing the database asks whether to end it now, and
  /// waits for its end otherwise.
  void SetAutomation(tPVEngineService* service) { automation_ = service; }
  tPVEngineService* Automation() const { return automation_; }

  // ---- the database ----

  /// Opens a database or a combination file (DatenbankLaden); with
  /// `reorganize` every member is opened for writing and reorganised. A
  /// failure says "Could not load Database! (%s)"; errors of further members
  /// go to the error protocol at the end. A database that ended inside a
  /// record is named; a damaged database (opened read-only) is offered for
  /// repair; a damaged member of a combination is named.
  void DatenbankLaden(const std::string& path, bool read_only, bool reorganize);
  /// Closes the database. While an automation client holds addition mode the
  /// user is asked whether to end it now, else the close waits for its end;
  /// during a running operation the operation is asked to stop and the close
  /// follows once it has unwound. True when the database was closed now.
  bool Close();
  /// Frees the database at once (the program ends): DatabaseClosing, no
  /// DatabaseChanged.
  void Release();
  /// The open database, or null.
  tPVI* Database() const { return combination_ ? combination_->Database() : nullptr; }
  /// The open combination (also a single database), or null.
  tCombination* Combination() const { return combination_.get(); }
  /// Full paths of the databases that make up the open one, sorted.
  std::vector<std::string> CombinationList() const;
  /// The combination file opened last (the start of "save combination").
  const std::string& CombinationFile() const { return combination_file_; }
  void SetCombinationFile(std::string path) { combination_file_ = std::move(path); }
  /// Where the database dialogs start: the folder of the last database
  /// chosen, else the user's pictures folder (never the working folder:
  /// started through D-Bus, that is "/").
  std::string DialogFolder() const;
  void SetLastFolder(std::string folder) { last_folder_ = std::move(folder); }

  /// The reference folders of the open database (none without one), kept
  /// per database in the user's settings by the database file's canonical
  /// path; the session applies them to the database when it opens it.
  std::vector<std::string> ReferenceFolders() const;
  /// Keeps `folders` for the open database and applies them to it at once
  /// (its deletes, and the marks of the result window, follow them).
  void SetReferenceFolders(const std::vector<std::string>& folders);

  /// The extended scan properties the validation event of every opened
  /// database answers with (their `enabled` is "use extended scan
  /// properties").
  tESP& ScanProperties() { return esp_; }

  // ---- long operations ----

  tBusyState& Busy() override { return busy_; }
  bool IsBusy() const { return busy_.IsBusy(); }
  /// Scans the request's directories into the open database with the
  /// progress and statistics windows (RunScan); the user's stop and the
  /// view's status path are the session's. Nothing happens without a
  /// database; a second start while busy is a silent abort.
  tScanStatistics Scan(tScanRequest request);
  /// Searches the open database for duplicates (`exact`: identical contents
  /// only) into `sink`; pairs the user declared not duplicates stay out
  /// unless `exact`. The search priority is restored afterwards.
  /// `up_to` (a preset tag, 0: none): the search keeps its pairs up to that
  /// preset's tolerance (and at least `params`'); the list shows `params`'
  /// tolerance. When it would keep too many pairs, it fails with
  /// tTooManyPairs (which names the plain search) and the list stays empty.
  void Search(bool exact, tSearchParams params, tSearchSink& sink, int up_to = 0);
  /// The progress event of every database the session opens and of its
  /// long operations: shown by the view, pending events processed (at most
  /// every 30 ms), the stop request handed back as abort.
  void PVIprogress(uint8_t kind, bool& abort, int64_t position, int64_t maximum);
  /// "stop process": between the calls of an automation client it offers to
  /// end its addition mode; else it asks the running operation to stop.
  void StopProcess() override;
  /// True when nothing holds the database in addition mode through the
  /// automation service any more (there was none, or the user ended it);
  /// false when the user chose to wait for its end. The statistics are shown
  /// when `show_statistics`.
  bool ConfirmEndOfAutomation(bool show_statistics);

  // What the result window asks.
  void MinimizeApplication() override;
  bool PasswordOnMinimize() const override;
  TPVIProgressEvent ProgressEvent() override;
  /// Shown by the view; without one the entries go to the debug log.
  void ShowErrorProtocol(tObjectOwningStringList& errors) override;

  // What the automation service asks.
  tPVI* CurrentDatabase() override { return Database(); }
  /// The view's "open database" dialog; without a view nothing is opened.
  void SelectDatabase() override;
  std::unique_ptr<tHostAdditions> BeginHostAdditions(tPVI& db) override;
  void HostAdditionsEnded(tPVI& db, const tScanStatistics& stats) override;

 Q_SIGNALS:
  /// The records of the open database are about to go (close, reload):
  /// whatever shows them lets go of them now.
  void DatabaseClosing();
  /// Another database is open, or none (also after a failed open).
  void DatabaseChanged();
  /// The records of the open database changed (a scan, an automation
  /// client's addition mode).
  void ContentsChanged();
  /// The busy flag changed.
  void BusyChanged(bool busy);

 private:
  /// DatenbankLaden without the repair question.
  void LoadDatabase(const std::string& path, bool read_only, bool reorganize);
  /// Asks whether to repair the damaged database just opened; Yes repairs
  /// it and opens the repaired file, No keeps it open read-only.
  void OfferRepair(bool read_only);
  tCombination::Options CombinationOptions();
  QWidget* OwnerWindow() const;
  void ShowPath(const std::string& path);

  tBusyState busy_;
  tSessionView* view_ = nullptr;
  QPointer<tPVEngineService> automation_;
  std::unique_ptr<tCombination> combination_;
  std::string combination_file_;  // the combination file last opened
  std::string last_folder_;       // the folder of the last open or link dialog
  tESP esp_;
  QElapsedTimer last_events_;  // the last time the progress report let events in
};

}  // namespace paravis
