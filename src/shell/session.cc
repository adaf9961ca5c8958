#include "shell/session.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>

#include "database/pvi.h"
#include "database/pvi_recovery.h"
#include "scan/settings.h"
#include "search/search_priority.h"
#include "search/tolerance.h"
#include "support/debug_log.h"
#include "support/qt_paths.h"
#include "support/recent_list.h"
#include "support/settings.h"
#include "support/string_lists.h"
#include "widgets/dialogs.h"

namespace paravis {
namespace {

// The session's texts are the main window's: they keep its translation
// context.
QString Tr(const char* text) { return QCoreApplication::translate("paravis::TFrm_Main", text); }

/// An addition mode of the automation service: the scan's addition mode
/// with its progress window.
class tSessionAdditions : public tHostAdditions {
 public:
  tSessionAdditions(tPVI& db, tAdditionOptions options, std::function<bool()> stop_requested, QWidget* owner)
      : run_(db, std::move(options), std::move(stop_requested), owner) {}
  void Begin() { run_.Begin(); }
  void AddFile(const std::string& path, const TGraphicInfo& info) override { run_.Additions().AddFile(path, info); }
  tScanStatistics EndAdditions(int32_t files_found) override { return run_.End(files_found, false); }

 private:
  tAdditionRun run_;
};

}  // namespace

tParavisSession::tParavisSession() {
  setObjectName("ParavisSession");
  esp_ = LoadESP();
  esp_.enabled = false;
  connect(&busy_, &tBusyState::BusyChanged, this, &tParavisSession::BusyChanged);
}

tParavisSession::~tParavisSession() = default;

QWidget* tParavisSession::OwnerWindow() const { return view_ ? view_->OwnerWindow() : nullptr; }

void tParavisSession::ShowPath(const std::string& path) {
  if (view_) view_->ShowPath(path);
}

// ---- the database ----

std::vector<std::string> tParavisSession::CombinationList() const {
  return combination_ ? combination_->CombinationList() : std::vector<std::string>{};
}

std::string tParavisSession::DialogFolder() const {
  return last_folder_.empty() ? DefaultPicturesFolder() : last_folder_;
}

tCombination::Options tParavisSession::CombinationOptions() {
  tCombination::Options options;
  options.progress = ProgressEvent();
  options.validate = [this](const TGraphicInfo& info) { return ValidateESP(esp_, info); };
  options.create_missing = true;
  options.confirm = [](const std::string& question) {
    return Dialogs().YesNoQuestion({}, QString::fromStdString(question), false, tQuestionIcon::kWarning);
  };
  return options;
}

void tParavisSession::DatenbankLaden(const std::string& path, bool read_only, bool reorganize) {
  LoadDatabase(path, read_only, reorganize);
  // Said once the load has ended: a file that ended inside a record.
  if (combination_ && !combination_->Torn().empty()) {
    QString text = Tr(QT_TRANSLATE_NOOP(
        "paravis::TFrm_Main",
        "A database ended inside a record: the program or the computer stopped while it was written."));
    for (const tCombination::tTornDatabase& torn : combination_->TornDatabases()) {
      if (torn.bytes_cut > 0)
        text += "\r" + Tr(QT_TRANSLATE_NOOP("paravis::TFrm_Main",
                                            "\"%1\": its incomplete last record (%2 bytes) was cut off and kept in "
                                            "\"%3\"."))
                           .arg(QPath(torn.file))
                           .arg(torn.bytes_cut)
                           .arg(QPath(torn.kept_in));
      else
        text += "\r" + Tr(QT_TRANSLATE_NOOP("paravis::TFrm_Main",
                                            "\"%1\": its incomplete last record (%2 bytes) is left out; the database "
                                            "is open read-only, so the file stays as it is."))
                           .arg(QPath(torn.file))
                           .arg(torn.bytes_ignored);
    }
    Dialogs().ShowInfo(text, true);
  }
  // Asked once the load has ended: a repair opens the database anew.
  if (combination_ && !combination_->Damage().empty()) OfferRepair(read_only);
}

void tParavisSession::OfferRepair(bool read_only) {
  if (combination_->IsCombination()) {
    QString text = Tr(QT_TRANSLATE_NOOP(
        "paravis::TFrm_Main", "Damaged databases were opened read-only; paravis-cli repair recovers their records:"));
    for (const std::string& damage : combination_->Damage()) text += "\r" + QString::fromStdString(damage);
    Dialogs().ShowInfo(text, true);
    return;
  }
  const tPVI& db = *Database();
  const std::string file = db.FileName();
  const QString question =
      Tr(QT_TRANSLATE_NOOP("paravis::TFrm_Main",
                           "\"%1\" is damaged: the record at byte %2 does not parse, and %3 bytes follow it."))
          .arg(QPath(file))
          .arg(db.DamageOffset())
          .arg(db.DamageBytesFollowing()) +
      "\r" +
      Tr(QT_TRANSLATE_NOOP(
             "paravis::TFrm_Main",
             "Repair it now? Yes writes the database anew with every record that can be recovered, keeps the "
             "damaged file as \"%1.damaged\" and opens the repaired database. No opens it read-only and "
             "leaves it as it is."))
          .arg(QPath(file));
  if (!Dialogs().YesNoQuestion({}, question, false, tQuestionIcon::kWarning)) return;
  tPVIRepair repair;
  try {
    repair = RepairDatabase(file);
  } catch (const std::exception& e) {
    Dialogs().ShowInfo(Tr(QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Could not repair the database! (%1)"))
                           .arg(QString::fromStdString(e.what())),
                       true);
    return;
  }
  Dialogs().ShowInfo(
      Tr(QT_TRANSLATE_NOOP("paravis::TFrm_Main",
                           "%1 records recovered, %2 damaged byte ranges skipped. The damaged file is kept as \"%3\"."))
          .arg(repair.records)
          .arg(repair.skipped.size())
          .arg(QPath(repair.kept_as)));
  LoadDatabase(file, read_only, false);
}

void tParavisSession::LoadDatabase(const std::string& path, bool read_only, bool reorganize) {
  Close();
  tBusyScope busy(busy_);
  if (IsCombinationFile(path)) {
    if (!reorganize) combination_file_ = path;
    if (ReadMPV(path).empty()) return;  // an empty combination opens nothing
  }
  ShowPath(FullPath(path));
  // The combination collects the errors of its members (with their call
  // stacks), also when the open fails; they are shown together at the end.
  auto combination = std::make_unique<tCombination>(CombinationOptions());
  const auto finally = qScopeGuard([this, &c = *combination] {
    ShowPath({});
    ShowErrorProtocol(c.Errors());
  });
  try {
    combination->Open(path, read_only, reorganize);
  } catch (const std::exception& e) {
    Dialogs().ShowInfo(Tr(QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Could not load Database! (%1)"))
                           .arg(QString::fromStdString(e.what())),
                       true);
    Q_EMIT DatabaseChanged();
    return;
  }
  combination_ = std::move(combination);
  Database()->SetReferenceFolders(tReferenceFolders(ReferenceFolders()));
  // What the user opened (a combination by its file), not the temporary
  // combination a reorganisation opens.
  if (!reorganize) RememberRecentDatabase(path);
  Q_EMIT DatabaseChanged();
}

namespace {

constexpr char kReferenceSection[] = "ReferenceFolders";

/// The settings key of the database `file`: its canonical path, encoded so
/// that its slashes make no settings groups.
std::string ReferenceKey(const std::string& file) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, error);
  return QUrl::toPercentEncoding(QByteArray::fromStdString(error ? file : canonical.string())).toStdString();
}

}  // namespace

std::vector<std::string> tParavisSession::ReferenceFolders() const {
  const tPVI* db = Database();
  if (!db) return {};
  std::vector<std::string> folders;
  for (const QByteArray& line :
       QByteArray::fromStdString(ReadRegValue(kReferenceSection, ReferenceKey(db->FileName()), "")).split('\n'))
    if (!line.isEmpty()) folders.push_back(QByteArray::fromPercentEncoding(line).toStdString());
  return folders;
}

void tParavisSession::SetReferenceFolders(const std::vector<std::string>& folders) {
  tPVI* db = Database();
  if (!db) return;
  std::string text;
  // Percent-encoded: a folder name need not be UTF-8, the settings are text.
  for (const std::string& f : folders)
    text += (text.empty() ? "" : "\n") + QByteArray::fromStdString(f).toPercentEncoding("/ ()").toStdString();
  WriteRegValue(kReferenceSection, ReferenceKey(db->FileName()), text);
  db->SetReferenceFolders(tReferenceFolders(folders));
}

bool tParavisSession::Close() {
  if (!ConfirmEndOfAutomation(false)) {
    // Closed once the client has ended its addition mode.
    busy_.RunWhenIdle([this] { Close(); });
    return false;
  }
  if (busy_.IsBusy()) {
    // Never under a running operation: closed once it has unwound.
    busy_.RequestStop();
    busy_.RunWhenIdle([this] { Close(); });
    return false;
  }
  Release();
  Q_EMIT DatabaseChanged();
  return true;
}

void tParavisSession::Release() {
  Q_EMIT DatabaseClosing();
  combination_.reset();
}

// ---- long operations ----

tScanStatistics tParavisSession::Scan(tScanRequest request) {
  tPVI* db = Database();
  if (!db) return {};
  tBusyScope busy(busy_);
  const auto refill = qScopeGuard([this] {
    ShowPath({});
    Q_EMIT ContentsChanged();
  });
  request.stop_requested = [this, chained = std::move(request.stop_requested)] {
    return busy_.StopRequested() || (chained && chained());
  };
  request.on_directory = [this, chained = std::move(request.on_directory)](const std::string& directory) {
    ShowPath(directory);
    if (chained) chained(directory);
  };
  return RunScan(*db, request, OwnerWindow());
}

void tParavisSession::Search(bool exact, tSearchParams params, tSearchSink& sink, int up_to) {
  tPVI* db = Database();
  if (!db) return;
  tBusyScope busy(busy_);
  // The priority menu of the result window may change the priority of the
  // search's workers; the next search starts as this one did.
  const auto restore_priority = qScopeGuard([priority = SearchPriority()] { SetSearchPriority(priority); });
  // Pairs the user declared not to be duplicates stay out of the result.
  const tNotDuplicates declared = exact ? tNotDuplicates{} : tNotDuplicates::Load(DefaultNotDuplicatesPath());
  int64_t hidden = 0;
  params.not_duplicates = &declared;
  params.hidden_pairs = &hidden;
  const std::shared_ptr<TGroupedThumbList> list = sink.BeginSearch(*db, params);
  std::string message;
  std::unique_ptr<tLiveSearch> live;
  try {
    if (exact) {
      markCRC(*db, *list, message, ProgressEvent());
    } else if (up_to > 0) {
      tToleranceControls range;
      range.ApplyPreset(up_to);
      tSearchParams loosest = params;
      loosest.color_tolerance = std::max(params.color_tolerance, range.Color());
      loosest.disturbance_tolerance = std::max(params.disturbance_tolerance, range.Disturbance());
      live = tLiveSearch::Run(*db, loosest, ProgressEvent());
      live->Regroup(*db, params.color_tolerance, params.disturbance_tolerance, *list, message);
    } else {
      DuplikateSuchen(*db, *list, params, message, ProgressEvent());
    }
    sink.SetHiddenPairs(hidden);
  } catch (...) {
    // The sink leaves its searching state; what was found stays listed.
    sink.EndSearch(list.get(), message);
    throw;
  }
  sink.EndSearch(list.get(), message);
  // A stopped search kept only part of its pairs: no moving then.
  if (live && live->Complete())
    sink.SetLiveSearch(std::move(live), params.color_tolerance, params.disturbance_tolerance);
}

void tParavisSession::PVIprogress(uint8_t kind, bool& abort, int64_t position, int64_t maximum) {
  if (view_) view_->ShowProgress(kind, position, maximum);
  // Pending events at most every 30 ms: enough for a live window, little
  // enough for a million reports.
  if (!last_events_.isValid() || last_events_.elapsed() >= 30 || maximum <= 0) {
    last_events_.start();
    QCoreApplication::processEvents();
  }
  abort = busy_.StopRequested();
}

TPVIProgressEvent tParavisSession::ProgressEvent() {
  return [this](uint8_t kind, bool& abort, int64_t position, int64_t maximum) {
    PVIprogress(kind, abort, position, maximum);
  };
}

void tParavisSession::StopProcess() {
  // Between the calls of an automation client "stop process" offers to end
  // its addition mode; during a call it stops the call's wait.
  if (automation_ && automation_->InAdditionMode() && !automation_->Serving()) {
    ConfirmEndOfAutomation(true);
    return;
  }
  busy_.RequestStop();
}

bool tParavisSession::ConfirmEndOfAutomation(bool show_statistics) {
  if (!automation_ || !automation_->InAdditionMode() || automation_->Serving()) return true;
  if (Dialogs().YesNoQuestion(
          {},
          Tr(QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Another program is adding pictures to the database.")) + "\r" +
              Tr(QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Do you want to end its addition mode now?")),
          false))
    automation_->EndAdditionsNow(show_statistics);
  return !automation_->InAdditionMode();
}

// ---- the result window ----

void tParavisSession::MinimizeApplication() {
  if (view_) view_->MinimizeApplication();
}

bool tParavisSession::PasswordOnMinimize() const { return view_ && view_->PasswordOnMinimize(); }

void tParavisSession::ShowErrorProtocol(tObjectOwningStringList& errors) {
  if (view_) {
    view_->ShowErrorProtocol(errors);
    return;
  }
  for (size_t i = 0; i < errors.Count(); ++i) OutputDebugStr(1, errors.Strings(i));
  errors.Clear();
}

// ---- the automation service ----

void tParavisSession::SelectDatabase() {
  if (view_) view_->SelectDatabase();
}

std::unique_ptr<tHostAdditions> tParavisSession::BeginHostAdditions(tPVI& db) {
  tAdditionOptions options;
  options.filing = LoadFilingOptions();
  auto additions = std::make_unique<tSessionAdditions>(
      db, std::move(options), [this] { return busy_.StopRequested(); }, OwnerWindow());
  additions->Begin();
  return additions;
}

void tParavisSession::HostAdditionsEnded(tPVI& db, const tScanStatistics& stats) {
  Q_EMIT ContentsChanged();
  // Not waited for: the service goes on serving calls (another client may
  // begin the next addition mode) while the user reads the statistics.
  OpenScanStatistics(db, stats, OwnerWindow());
}

}  // namespace paravis
