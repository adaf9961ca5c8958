#pragma once
/// The main window of Paravis: the frame of the whole program, a view over
/// the session (shell/session.h) that owns the open database (or
/// combination) and runs one long operation at a time (the busy protocol of
/// widgets/busy.h). It leads the user through the steps "open database",
/// "scan pictures", "find duplicates" and "Extras" and shows the database
/// statistics and the progress of every long operation.
///
/// Long operations keep the window responsive through their progress
/// reports, which process pending events; a close of the window that arrives
/// meanwhile is deferred until the operation has unwound.

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/graphic_types.h"
#include "review/result_window.h"
#include "shell/session.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace paravis {

class tPVI;
class tProgressKELM;
class TFra_Search;
class tLanguageMenu;

class TFrm_Main : public QMainWindow, public tSessionView {
  Q_OBJECT

 public:
  /// The pages of the page control, in the order of the steps.
  enum tPage { kPageOpen = 0, kPageScan = 1, kPageSearch = 2, kPageExtras = 3, kPageLock = 4 };

  explicit TFrm_Main(QWidget* parent = nullptr);
  ~TFrm_Main() override;

  /// The parameters of the command line: exactly one is opened as a
  /// database on the first idle (the D-Bus activation switch never is).
  void SetCommandLine(std::vector<std::string> parameters);

  /// The session the window shows: the database, the busy protocol, the
  /// hosts of the result window and the automation service.
  tParavisSession& Session() { return session_; }

  /// tParavisSession::DatenbankLaden.
  void DatenbankLaden(const std::string& path, bool read_only, bool reorganize) {
    session_.DatenbankLaden(path, read_only, reorganize);
  }
  /// The open database, or null.
  tPVI* Database() const { return session_.Database(); }
  /// Full paths of the databases that make up the open one, sorted.
  std::vector<std::string> CombinationList() const { return session_.CombinationList(); }
  tBusyState& Busy() { return session_.Busy(); }
  bool IsBusy() const { return session_.IsBusy(); }
  /// The session's extended scan properties.
  tESP& ScanProperties() { return session_.ScanProperties(); }
  /// The types of the checked scan filters.
  TGraphicTypes SelectedScanTypes() const;
  /// The directories a scan walks: the one of the directory field, or the
  /// database's directories; throws EInfMsg with the user's message when none
  /// is chosen or the field is blank.
  std::vector<std::string> ScanDirectories() const;

  /// The action of the design name ("acn_SelectDB"), or null.
  QAction* Action(const char* name) const;
  int CurrentPage() const;
  /// The result window (search results and the database overview).
  TFrm_Result* ResultWindow() const { return Frm_Result; }
  /// The controls of the step "find duplicates".
  TFra_Search* SearchPage() const { return Fra_Search; }

  /// The session's progress event (tParavisSession::PVIprogress) with the
  /// window's display (ShowProgress).
  void PVIprogress(uint8_t kind, bool& abort, int64_t position, int64_t maximum) {
    session_.PVIprogress(kind, abort, position, maximum);
  }

  /// Re-evaluates the enabled state of every action (coalesced: runs once
  /// from the event loop however often it is asked for).
  void RequestActionUpdate();
  /// Runs the update at once (tests).
  void UpdateActions();

  /// The "Recent databases" entries of the File menu, most recent first
  /// (rebuilt from the stored list after every open).
  QMenu* RecentMenu() const { return mi_Recent; }
  /// Opens an entry of the recent list through DatenbankLaden; a file that
  /// is gone is named in a message and taken off the list.
  void OpenRecent(const std::string& path);

  /// The restore protection: the window shows its lock page until the
  /// password is given (privacy screen, not a security boundary).
  bool Locked() const { return locked_; }
  /// Tries `password` against the lock; true when it matched and the
  /// window is unlocked.
  bool Unlock(const QString& password);
  /// Locks with `password` (empty: no protection, nothing happens).
  void Lock(const QString& password);

  /// The texts of the window in the current language.
  void RetranslateUi();

  // What the session asks of its view.
  QWidget* OwnerWindow() override { return this; }
  /// Kind text in status panel 0, the 64-bit bar over panel 1, and the same
  /// in the result window while it is shown.
  void ShowProgress(uint8_t kind, int64_t position, int64_t maximum) override;
  /// Status panel 2.
  void ShowPath(const std::string& path) override;
  void ShowErrorProtocol(tObjectOwningStringList& errors) override;
  /// The "open database" dialog.
  void SelectDatabase() override;
  void MinimizeApplication() override;
  bool PasswordOnMinimize() const override;

  // The session as the automation service's host.
  tPVI* CurrentDatabase() { return session_.CurrentDatabase(); }
  std::unique_ptr<tHostAdditions> BeginHostAdditions(tPVI& db) { return session_.BeginHostAdditions(db); }
  void HostAdditionsEnded(tPVI& db, const tScanStatistics& stats) { session_.HostAdditionsEnded(db, stats); }
  /// tParavisSession::SetAutomation: closing the window asks as closing the
  /// database does.
  void SetAutomation(tPVEngineService* service) { session_.SetAutomation(service); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreatePages();
  QWidget* CreateOpenPage();
  QWidget* CreateScanPage();
  QWidget* CreateSearchPage();
  QWidget* CreateExtrasPage();
  QWidget* CreateLockPage();
  void CreateStatusBar();

  void ShowPage(int page);
  void SetStatusText(const QString& text);
  void FillStatistics();
  void VerzeichnislistenFuellen();
  /// Closes the result window before the records it shows may go away.
  void CloseResults();
  void FirstIdle();
  /// Another database is open, or none: the fields, lists and page follow.
  void DatabaseChanged();
  void FillRecentMenu();
  /// The folder of the scan page's field, remembered for the next start.
  void RememberScanFolder();
  tCombination::Options CombinationOptions();

  // Action handlers.
  void acn_SelectDBExecute();
  void acn_NewDBExecute();
  void acn_CloseDBExecute();
  void acn_WantBreakExecute();
  void acn_UnDelExecute();
  void acn_ScanPfadExecute();
  void acn_EinlesenExecute();
  void acn_UseESPExecute();
  void acn_ExtendedScanPropertiesExecute();
  void acn_ApplyESPExecute();
  void acn_SuchenExecute();
  void acn_DumpExecute();
  void acn_CompressExecute();
  void acn_LinkDBExecute();
  void acn_SaveGroupExecute();
  void acn_RemDirExecute();
  void acn_RemDirClearChecksExecute();
  void acn_RemDirInvertSelectionExecute();
  void acn_RemDirSubDirExecute();
  void acn_OptionsExecute();
  void acn_AboutExecute();
  void acn_ManualExecute();
  void OpenDatabaseDialog(bool create_prompt);
  void cb_SubDirsClick();

  tParavisSession session_;
  std::vector<std::string> command_line_;
  bool first_idle_done_ = false;
  bool locked_ = false;
  bool minimising_ = false;
  QString restore_password_;
  int page_before_lock_ = kPageOpen;
  std::vector<QPointer<QWidget>> hidden_by_lock_;

  QTimer* update_timer_ = nullptr;
  tLanguageMenu* language_menu_ = nullptr;

  // Frame.
  QStackedWidget* pc_Main = nullptr;
  QLabel* status_text_ = nullptr;
  QWidget* status_progress_panel_ = nullptr;
  tProgressKELM* status_progress_ = nullptr;
  QLabel* status_path_ = nullptr;
  std::vector<QToolButton*> tab_buttons_;
  QMenu* mi_Recent = nullptr;
  std::vector<QAction*> filter_actions_;  // the picture types, in ScanFilters() order

  // Page 1.
  QLineEdit* txt_DB = nullptr;
  QLabel* lbl_RO = nullptr;
  QTreeWidget* lv_DbStats = nullptr;

  // Page 2.
  QRadioButton* rb_EinzelVerzeichnis = nullptr;
  QRadioButton* rb_DbVerzeichnisse = nullptr;
  QLineEdit* txt_ScanDir = nullptr;
  QCheckBox* cb_SubDirs = nullptr;
  QListWidget* lb_VerzInDB = nullptr;

  // Page 3 and the result window.
  TFra_Search* Fra_Search = nullptr;
  TFrm_Result* Frm_Result = nullptr;

  // Extras.
  QScrollArea* ScrollBox_Extras = nullptr;
  QTreeWidget* lv_RemDir = nullptr;

  // Lock page.
  QLineEdit* txt_Password = nullptr;
  QLabel* lbl_LockMessage = nullptr;
};

}  // namespace paravis
