/*
 * Builds the program's main window: a navy step bar beside a stacked widget holding the open,
 * scan, search and extras pages plus a password lock page, with menus and a three-panel status
 * bar. Every command is a named QAction created from kActions and wired by name to a handler; each
 * handler run requests a deferred UpdateActions, which enables actions by busy state and whether a
 * database is open. The session's signals drive refilling of directory lists, statistics and the
 * current page, while scanning, searching and database changes are handed to the session, the
 * database and the result window. Minimising with a restore password locks the window and hides
 * the program's other windows until Unlock gets the same password.
 */
#include "shell/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "database/pvi.h"
#include "database/stats.h"
#include "scan/dir_walk.h"
#include "scan/settings.h"
#include "search/duplicate_search.h"
#include "shell/esp_dialog.h"
#include "shell/options_window.h"
#include "shell/scan_run.h"
#include "shell/search_page.h"
#include "support/einfmsg.h"
#include "support/qt_paths.h"
#include "support/recent_list.h"
#include "support/settings.h"
#include "support/temporary_files.h"
#include "widgets/actions.h"
#include "widgets/control_binding.h"
#include "widgets/dialogs.h"
#include "widgets/error_protocol.h"
#include "widgets/form_position.h"
#include "widgets/language.h"
#include "widgets/manual.h"
#include "widgets/progress_kelm.h"
#include "widgets/slot_guard.h"
#include "widgets/splash.h"
#include "widgets/url_opener.h"

namespace paravis {
namespace {

// The action table: design name, caption, hint, icon, and whether the action
// carries a check mark of its own.
struct tActionEntry {
  // `name` is the object name by which Action() finds the action later; `caption` and `hint` are
  // untranslated texts marked for the translation tools, and `icon` is a theme icon name.
  const char* name;
  const char* caption;
  const char* hint;
  const char* icon;
  // Only entries that set these get a check mark; the tab entries are additionally put into an
  // exclusive group in CreateActions.
  bool checkable = false;
  bool checked = false;
};

// CreateActions makes one QAction per entry in this order; the tab entries' names must equal those
// in kTabActions, and acn_TabOeffnen is the only one that starts checked.
const tActionEntry kActions[] = {
    {"acn_SelectDB", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "open database"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "opens an existing or a new database"), "document-open"},
    {"acn_NewDB", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "create new database"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "creates a new Database"), "document-new"},
    {"acn_CloseDB", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "close database"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "closes the active database"), "window-close"},
    {"acn_UnDel", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "use orphans"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "makes orphans visible for the search process"), "edit-undo"},
    {"acn_WantBreak", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "stop process"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "stops the current process as fast as possible"), "process-stop"},
    {"acn_Einlesen", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "scan pictures"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "scans the selected directories for new or changed pictures."),
     "system-run"},
    {"acn_ScanPfad", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "select directory"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "selects the directory which should be scanned for files"), "folder-open"},
    {"acn_UseESP", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "use extended scan properties"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "uses extended scan properties for the scan process"), "", true},
    {"acn_FastScan", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "fast scan"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main",
                       "makes the thumbs from a reduced decode of the pictures: several times faster, the thumbs "
                       "differ slightly"),
     "", true},
    {"acn_ExtendedScanProperties", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "setup extended scan properties"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "displays the setup dialog for extended scan properties"),
     "document-properties"},
    {"acn_ApplyESP", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "apply extended scan properties"), "", ""},
    {"acn_Dump", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "database overview"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "displays an overview of all files in the database"), "view-list-details"},
    {"acn_Suchen", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "search duplicates"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "starts the search process for duplicates"), "edit-find"},
    {"acn_Compress", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Reorganization"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "removes orphaned files from the database"), "view-refresh"},
    {"acn_LinkDB", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "link database"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "links an additional database"), "insert-link"},
    {"acn_SaveGroup", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "save combination"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "saves the database combination"), "document-save-as"},
    {"acn_RemDirClearChecks", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "deselect all"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "clear all selections"), "edit-clear"},
    {"acn_RemDirSubDir", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "select subdirectories"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "selects all subdirectories of the selected one"), "edit-select-all"},
    {"acn_RemDirInvertSelection", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "invert selection"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "toggles the selection for each directory"), "object-flip-vertical"},
    {"acn_RemDir", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "remove directories"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "remove selected directories from database"), "edit-delete"},
    {"acn_Options", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "&Options..."),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "program options and engine hosts"), "preferences-system"},
    {"acn_Beenden", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Exit"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "exits the program"), "application-exit"},
    {"acn_About", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "&About..."), "", "help-about"},
    {"acn_Manual", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Manual"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "opens the documentation"), "help-contents"},
    {"acn_TabOeffnen", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "1. open database"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "1. open database"), "document-open", true, true},
    {"acn_TabEinlesen", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "2. scan pictures"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "2. scan pictures"), "folder-pictures", true},
    {"acn_TabSuchen", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "3. find duplicates"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "3. find duplicates"), "edit-find", true},
    {"acn_TabExtras", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Extras"),
     QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Extras"), "applications-utilities", true},
};

// The actions of the steps, in page order (kPageOpen ... kPageExtras).
constexpr const char* kTabActions[] = {"acn_TabOeffnen", "acn_TabEinlesen", "acn_TabSuchen", "acn_TabExtras"};

// The captions of the scan filters, by action name.
const char* FilterCaption(std::string_view action) {
  // A filter action whose name is not listed here gets an empty caption from the fallback below.
  static const std::pair<const char*, const char*> kCaptions[] = {
      {"acn_UseJPEG", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "JPEG")},
      {"acn_UsePNG", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "PNG")},
      {"acn_UseGIF", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "GIF")},
      {"acn_UseBMP", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "BMP")},
      {"acn_UsexMF", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "xMF")},
      {"acn_UseICO", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Icon")},
      {"acn_UseTGA", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "TGA")},
      {"acn_UseTIFF", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "TIFF")},
      {"acn_UsePCD", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "PCD")},
      {"acn_UsePSD", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "PSD")},
      {"acn_UsePSP", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "PSP")},
      {"acn_UsePCX", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "PCX")},
      {"acn_UsePPM", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "PPM")},
      {"acn_UseJP2", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "JPEG2000")},
      {"acn_UseWEBP", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "WebP")},
      {"acn_UseHEIF", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "HEIF/HEIC")},
      {"acn_UseAVIF", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "AVIF")},
      {"acn_UseJXL", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "JPEG XL")},
      {"acn_UseRAW", QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Camera RAW")},
  };
  for (const auto& [name, caption] : kCaptions)
    if (action == name) return caption;
  return "";
}

// Must equal the context given to every QT_TRANSLATE_NOOP in this file, or Tr and SetTranslated
// find no translations.
constexpr char kContext[] = "paravis::TFrm_Main";

// Texts of the tables, translated in the window's context.
QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }

// The database's progress texts (ProgressKindText, English in the core) for
// the catalogues: ShowProgress looks them up in this window's context.
[[maybe_unused]] constexpr const char* kProgressTexts[] = {
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Loading..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Sorting..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Searching..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Deleting..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Saving..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Combining..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Scanning..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "CRC check..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Moving..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Copying..."),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Reading headers..."),
};

// The caption of the action `name` in the action table.
const char* CaptionOf(std::string_view name) {
  // Linear search over the table; an unknown name yields an empty, untranslated caption.
  for (const tActionEntry& entry : kActions)
    if (name == entry.name) return entry.caption;
  return "";
}

// A tool button that shows an action with its caption beside the icon.
QToolButton* ActionButton(QAction* action, QWidget* parent = nullptr) {
  auto* button = new QToolButton(parent);
  // The default action gives the button its text, icon and enabled state and makes a click trigger
  // the action.
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(false);
  // The button is named after the action without its four-letter prefix: "acn_SelectDB" becomes
  // "btn_SelectDB".
  button->setObjectName("btn_" + action->objectName().mid(4));
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return button;
}

// A check box that follows a checkable action both ways.
QCheckBox* ActionCheckBox(QAction* action, QWidget* parent = nullptr) {
  auto* box = new QCheckBox(parent);
  // Same naming rule as for buttons: "acn_UseESP" becomes "cb_UseESP".
  box->setObjectName("cb_" + action->objectName().mid(4));
  box->setChecked(action->isChecked());
  box->setText(action->text());
  box->setEnabled(action->isEnabled());
  // The click toggles the box itself and then, through trigger, the checkable action, so both end
  // in the same state.
  QObject::connect(box, &QCheckBox::clicked, action, [action](bool) { action->trigger(); });
  // `changed` carries text, tool tip and enabled state, so a retranslated caption or a disabled
  // action reaches the box too.
  QObject::connect(action, &QAction::changed, box, [box, action] {
    box->setChecked(action->isChecked());
    box->setText(action->text());
    box->setToolTip(action->toolTip());
    box->setEnabled(action->isEnabled());
  });
  // Keeps the box right when the action is checked in code, where no click took place.
  QObject::connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
  return box;
}

// Double-clicking an explanatory label runs the action it explains.
class tActionLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Guarded pointer: it becomes null if the action is destroyed, so a double-click then does
  // nothing.
  QPointer<QAction> action;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    QLabel::mouseDoubleClickEvent(event);
    // A disabled action is left alone, so the label of an unavailable command cannot start it.
    if (action && action->isEnabled()) action->trigger();
  }
};

QLabel* Explanation(QWidget* parent, const char* name, const char* text) {
  // Made as tActionLabel so the constructor can later attach the explained action through
  // dynamic_cast.
  auto* label = new tActionLabel(parent);
  label->setObjectName(name);
  // SetTranslated keeps the text in step with language changes, unlike a one-off setText.
  SetTranslated(label, "text", kContext, text);
  label->setWordWrap(true);
  return label;
}

QLabel* StepTitle(QWidget* parent, const char* name, const char* text) {
  auto* title = new QLabel(parent);
  title->setObjectName(name);
  SetTranslated(title, "text", kContext, text);
  QFont font = title->font();
  // Half again the base size, so a 10 point label font becomes a 15 point title.
  font.setPointSizeF(font.pointSizeF() * 1.5);
  font.setBold(true);
  title->setFont(font);
  return title;
}

// A panel of the Extras page: title, explanation, then the given buttons.
QGroupBox* ExtrasPanel(QWidget* parent, const char* name, const char* title) {
  // Only the titled box is made here; the caller adds the explanation and buttons.
  auto* box = new QGroupBox(parent);
  box->setObjectName(name);
  SetTranslated(box, "title", kContext, title);
  return box;
}

// The maker's web page, opened by the logo.
constexpr char kMakerPage[] = "https://www.kelm.example/paravis";

bool IsActivationSwitch(const std::string& parameter) {
  // Three spellings of the same switch are accepted; FirstIdle uses this so the switch is never
  // opened as a database path.
  return parameter == "-automation" || parameter == "--automation" || parameter == "/automation";
}

/// A page that scrolls only when the window is smaller than the page's
/// minimum: it is given the viewport's size, never less than its minimum
/// width and its minimum height at that width. (A resizable QScrollArea
/// scrolls as soon as a page with wrapped text is below its preferred
/// height.)
class tPageScroller : public QScrollArea {
 public:
  explicit tPageScroller(QWidget* page) {
    setObjectName("sb_" + page->objectName());
    setFrameShape(QFrame::NoFrame);
    // Not resizable: FitPage sets the page size itself instead of letting the scroll area stretch
    // it.
    setWidgetResizable(false);
    setWidget(page);
    // The filter hears the page's layout requests, so the page is refitted whenever its content
    // changes size.
    page->installEventFilter(this);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    FitPage();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Queued, so FitPage runs after the current layout request has been handled and the size hints
    // it reads are up to date.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
      QMetaObject::invokeMethod(
          this, [this] { FitPage(); }, Qt::QueuedConnection);
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  // Example: a viewport of 800 x 600 and a page whose minimum width is 900 gives width 900; a
  // horizontal bar will appear, so the height is at least 600 minus that bar's height and the
  // vertical bar stays away unless the content needs it.
  void FitPage() {
    QWidget* page = widget();
    // A page without a layout has no hints to fit to and keeps its size.
    if (!page || !page->layout()) return;
    // The room without scroll bars first; a bar that appears takes its part.
    const QSize room = maximumViewportSize();
    const int width = std::max(room.width(), page->minimumSizeHint().width());
    // minimumHeightForWidth is the height wrapped text needs at that width; when the layout gives
    // no such height the larger plain minimum wins.
    int height = std::max(page->minimumSizeHint().height(), page->layout()->minimumHeightForWidth(width));
    height = std::max(height, room.height() - (width > room.width() ? horizontalScrollBar()->sizeHint().height() : 0));
    page->resize(width, height);
  }
};

}  // namespace

TFrm_Main::TFrm_Main(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Frm_Main");
  setWindowIcon(QIcon(":/kelm/paravis.svg"));
  // The session reports progress and asks questions through this window.
  session_.SetView(this);
  // Results are closed before the database goes, and the lists are refilled when it or its
  // contents change.
  connect(&session_, &tParavisSession::DatabaseClosing, this, [this] { CloseResults(); });
  connect(&session_, &tParavisSession::DatabaseChanged, this, [this] { DatabaseChanged(); });
  connect(&session_, &tParavisSession::ContentsChanged, this, [this] { VerzeichnislistenFuellen(); });

  // A zero-interval single-shot timer: many RequestActionUpdate calls in one pass of the event
  // loop collapse into one UpdateActions afterwards.
  update_timer_ = new QTimer(this);
  update_timer_->setSingleShot(true);
  update_timer_->setInterval(0);
  connect(update_timer_, &QTimer::timeout, this,
          [this] { Guarded("TFrm_Main::UpdateActions", [&] { UpdateActions(); }); });
  // When the busy state ends, the statistics and read-only mark are refreshed; the subdirectory
  // box is locked while busy because it refills the directory list.
  connect(&session_, &tParavisSession::BusyChanged, this, [this](bool busy) {
    if (!busy) {
      FillStatistics();
      if (Database()) lbl_RO->setVisible(Database()->ReadOnly());
    }
    if (cb_SubDirs) cb_SubDirs->setEnabled(!busy);
    UpdateActions();
  });

  // The order matters: pages look their actions up with Action() and lay out filter_actions_, and
  // the menus need Fra_Search, which CreatePages makes.
  CreateActions();
  CreatePages();
  CreateMenus();
  // The result window lives as long as the main window: a window of its own
  // that the desktop keeps with this one.
  Frm_Result = new TFrm_Result(session_, this);
  // The live tolerance moved beyond what was searched: search at it.
  connect(Frm_Result, &TFrm_Result::LiveSearchRequested, this, [this](int color, int disturbance) {
    // The tolerance is set first, so the search that follows uses the live values.
    Fra_Search->SetTolerance(color, disturbance);
    acn_SuchenExecute();
  });
  CreateStatusBar();
  // Links each explanation label to the action it explains; a name not found or not a tActionLabel
  // gives null and is skipped.
  for (const auto& [label, action] : {std::pair{"Label3", "acn_SelectDB"},
                                      {"Label15", "acn_UnDel"},
                                      {"Label12", "acn_Einlesen"},
                                      {"Label6", "acn_Suchen"},
                                      {"Label11", "acn_Dump"},
                                      {"Label16", "acn_LinkDB"},
                                      {"Label7", "acn_SaveGroup"},
                                      {"Label14", "acn_Compress"},
                                      {"Label25", "acn_RemDir"}})
    if (auto* explained = dynamic_cast<tActionLabel*>(findChild<QLabel*>(label))) explained->action = Action(action);
  // Needs the statistics list, recent menu and database field that CreatePages and CreateMenus
  // have just made.
  RetranslateUi();

  // The folder scanned last, while it is there; else the pictures folder.
  const std::string scan_folder = ReadRegValue("Scan", "Folder", "");
  // With an error code, is_directory reports failure as false instead of throwing, so an
  // unreadable stored folder falls back to the pictures folder.
  std::error_code ignored;
  txt_ScanDir->setText(QPath(!scan_folder.empty() && std::filesystem::is_directory(scan_folder, ignored)
                                 ? scan_folder
                                 : DefaultPicturesFolder()));
  txt_DB->setText(tr("{none}"));
  // With no database yet, only the open page is allowed anyway.
  ShowPage(kPageOpen);
  SetFormPositionSaving(this);
  resize(960, 680);
  UpdateActions();
}

TFrm_Main::~TFrm_Main() {
  // The result window asks this window (its host) while it goes: it must go
  // while this window is still whole, not among the children the base class
  // deletes.
  delete Frm_Result;
}

// ---- frame ----

void TFrm_Main::CreateActions() {
  // A handler of the window; the actions' states are updated after it.
  const auto run = [this](void (TFrm_Main::*handler)()) -> std::function<void()> {
    // The scope guard requests the action update on every exit, including an exception such as the
    // EInfMsg thrown by ScanDirectories.
    return [this, handler] {
      const auto update = qScopeGuard([this] { RequestActionUpdate(); });
      (this->*handler)();
    };
  };
  struct tWiring {
    std::function<void()> work;
    QKeySequence shortcut = {};
  };
  // Keys are the literal names from kActions; acn_FastScan has no entry here and gets its empty
  // wiring from operator[] below.
  std::map<std::string_view, tWiring> wiring = {
      {"acn_SelectDB", {run(&TFrm_Main::acn_SelectDBExecute), QKeySequence::Open}},
      {"acn_NewDB", {run(&TFrm_Main::acn_NewDBExecute), QKeySequence::New}},
      {"acn_CloseDB", {run(&TFrm_Main::acn_CloseDBExecute)}},
      {"acn_WantBreak", {run(&TFrm_Main::acn_WantBreakExecute), QKeySequence(Qt::Key_Escape)}},
      {"acn_UnDel", {run(&TFrm_Main::acn_UnDelExecute)}},
      {"acn_ScanPfad", {run(&TFrm_Main::acn_ScanPfadExecute)}},
      {"acn_Einlesen", {run(&TFrm_Main::acn_EinlesenExecute)}},
      {"acn_UseESP", {run(&TFrm_Main::acn_UseESPExecute)}},
      {"acn_ExtendedScanProperties", {run(&TFrm_Main::acn_ExtendedScanPropertiesExecute)}},
      {"acn_ApplyESP", {run(&TFrm_Main::acn_ApplyESPExecute)}},
      {"acn_Suchen", {run(&TFrm_Main::acn_SuchenExecute)}},
      {"acn_Dump", {run(&TFrm_Main::acn_DumpExecute)}},
      {"acn_Compress", {run(&TFrm_Main::acn_CompressExecute)}},
      {"acn_LinkDB", {run(&TFrm_Main::acn_LinkDBExecute)}},
      {"acn_SaveGroup", {run(&TFrm_Main::acn_SaveGroupExecute)}},
      {"acn_RemDir", {run(&TFrm_Main::acn_RemDirExecute)}},
      {"acn_RemDirClearChecks", {run(&TFrm_Main::acn_RemDirClearChecksExecute)}},
      {"acn_RemDirInvertSelection", {run(&TFrm_Main::acn_RemDirInvertSelectionExecute)}},
      {"acn_RemDirSubDir", {run(&TFrm_Main::acn_RemDirSubDirExecute)}},
      {"acn_Options", {run(&TFrm_Main::acn_OptionsExecute)}},
      {"acn_About", {run(&TFrm_Main::acn_AboutExecute)}},
      {"acn_Manual", {run(&TFrm_Main::acn_ManualExecute), QKeySequence::HelpContents}},
      {"acn_Beenden", {[this] { close(); }, QKeySequence::Quit}},
  };
  // Indexes kTabActions by page number, so the page constants must run 0 to 3 in the array's
  // order.
  for (int page = kPageOpen; page <= kPageExtras; ++page)
    wiring[kTabActions[page]] = {[this, page] { ShowPage(page); }};

  const tActionMaker make(this, {.status_tips = true});
  for (const tActionEntry& entry : kActions) {
    // operator[] inserts an empty wiring for names without a handler, giving that action no work
    // and no shortcut.
    tWiring& wired = wiring[entry.name];
    // The work is moved out of the map, which is discarded when this method returns.
    make({.name = entry.name,
          .text = entry.caption,
          .hint = entry.hint,
          .icon = entry.icon,
          .shortcut = wired.shortcut,
          .checkable = entry.checkable,
          .checked = entry.checked},
         std::move(wired.work));
  }
  for (const tScanFilter& filter : ScanFilters()) {
    // Copied into a std::string because the filter's name is a view; c_str stays valid for the
    // whole make call.
    const std::string name(filter.action);
    filter_actions_.push_back(make({.name = name.c_str(),
                                    .text = FilterCaption(filter.action),
                                    .checkable = true,
                                    .checked = InGraphicTypes(DefaultScanTypes(), filter.type)}));
  }
  // A QActionGroup is exclusive by default, so checking one step action unchecks the other three.
  auto* tabs = new QActionGroup(this);
  for (const char* tab : kTabActions) tabs->addAction(Action(tab));
}

// findChild searches all descendants and returns null for an unknown name; callers dereference the
// result directly, so every name used must exist.
QAction* TFrm_Main::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void TFrm_Main::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("mm_Main");
  // Created with an empty title; SetTranslated fills it and refreshes it on every language change.
  QMenu* file = bar->addMenu(QString());
  file->setObjectName("mi_File");
  SetTranslated(file, "title", kContext, QT_TR_NOOP("&File"));
  for (const char* name : {"acn_NewDB", "acn_SelectDB"}) file->addAction(Action(name));
  // Filled by FillRecentMenu, which RetranslateUi calls from the constructor.
  mi_Recent = file->addMenu(QString());
  mi_Recent->setObjectName("mi_Recent");
  mi_Recent->setToolTipsVisible(true);
  SetTranslated(mi_Recent, "title", kContext, QT_TR_NOOP("Recent databases"));
  for (const char* name : {"acn_Compress", "acn_CloseDB"}) file->addAction(Action(name));
  file->addSeparator();
  file->addAction(Action("acn_LinkDB"));
  file->addAction(Action("acn_SaveGroup"));
  file->addSeparator();
  file->addAction(Action("acn_WantBreak"));
  file->addAction(Action("acn_Beenden"));

  QMenu* steps = bar->addMenu(QString());
  steps->setObjectName("mi_Steps");
  SetTranslated(steps, "title", kContext, QT_TR_NOOP("Steps"));
  // Each step submenu is named "mi_" plus the tab action's name, opens with that step's own
  // action, and turns an empty string in `items` into a separator.
  const auto step = [&](const char* tab, std::initializer_list<const char*> items) {
    QMenu* sub = steps->addMenu(QString());
    sub->setObjectName(QString("mi_") + tab);
    SetTranslated(sub, "title", kContext, CaptionOf(tab));
    sub->menuAction()->setObjectName(QString("mia_") + tab);
    sub->addAction(Action(tab));
    sub->addSeparator();
    for (const char* item : items) {
      if (*item)
        sub->addAction(Action(item));
      else
        sub->addSeparator();
    }
    return sub;
  };
  step("acn_TabOeffnen", {"acn_SelectDB", "acn_NewDB", "acn_UnDel", "acn_CloseDB"});
  QMenu* scan = step("acn_TabEinlesen", {"acn_ScanPfad", "acn_UseESP", "acn_ExtendedScanProperties", ""});
  // The picture type filters sit between the scan settings and the scan command.
  QMenu* types = scan->addMenu(QString());
  types->setObjectName("mi_Types");
  SetTranslated(types, "title", kContext, QT_TR_NOOP("picture types"));
  for (QAction* filter : filter_actions_) types->addAction(filter);
  scan->addSeparator();
  scan->addAction(Action("acn_Einlesen"));
  QMenu* search = step("acn_TabSuchen", {});
  // The search frame supplies its preset and option actions; this menu only picks and orders them.
  const std::vector<QAction*> search_items = Fra_Search->MenuActions();
  for (size_t i = 0; i < search_items.size(); ++i) {
    // The presets, then the inbound options; "same dimensions" stays on the page.
    if (search_items[i]->objectName() == "acn_SearchSamePicExtends") continue;
    // A separator goes before the first inbound option, dividing it from the presets.
    if (search_items[i]->objectName() == "acn_InboundRekursive") search->addSeparator();
    search->addAction(search_items[i]);
  }
  search->addSeparator();
  search->addAction(Action("acn_Suchen"));
  step("acn_TabExtras", {"acn_Dump", "", "acn_LinkDB", "acn_SaveGroup", "", "acn_Compress"});

  QMenu* options = bar->addMenu(QString());
  options->setObjectName("mi_Options");
  SetTranslated(options, "title", kContext, QT_TR_NOOP("&Options"));
  options->addAction(Action("acn_Options"));

  QMenu* language = bar->addMenu(QString());
  language->setObjectName("mi_Language");
  SetTranslated(language, "title", kContext, QT_TR_NOOP("&Language"));
  // tLanguageMenu fills the menu; UpdateActions passes it the busy state.
  language_menu_ = new tLanguageMenu(this, language);

  QMenu* help = bar->addMenu(QString());
  help->setObjectName("mi_Help");
  SetTranslated(help, "title", kContext, QT_TR_NOOP("&Help"));
  help->addAction(Action("acn_Manual"));
  help->addSeparator();
  help->addAction(Action("acn_About"));
}

void TFrm_Main::CreatePages() {
  auto* central = new QWidget(this);
  central->setObjectName("pnl_Main");
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  // The left bar: the four steps as check buttons on navy, the logo below.
  auto* left = new QFrame(central);
  // An opaque navy background needs auto-fill, or the palette colour would not be painted.
  left->setObjectName("pnl_Left");
  left->setAutoFillBackground(true);
  QPalette palette = left->palette();
  palette.setColor(QPalette::Window, QColor(0, 0, 128));
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::ButtonText, Qt::white);
  palette.setColor(QPalette::Link, QColor(190, 210, 255));
  left->setPalette(palette);
  // The steps read white on navy; the current one sits on a lighter blue.
  left->setStyleSheet(
      "QToolButton { color: white; border: none; border-radius: 4px; padding: 4px; }"
      "QToolButton:hover { background: #1c2f9a; }"
      "QToolButton:checked { background: #3656c8; }"
      "QToolButton:disabled { color: #7f86c4; }");
  // The bar keeps the width of its longest step text in every language;
  // the page beside it gives way instead.
  left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* bar = new QVBoxLayout(left);
  bar->setContentsMargins(6, 12, 6, 12);
  bar->setSpacing(6);
  // Each step button is named "tb_" plus the name without its prefix, e.g. "tb_TabOeffnen"; its
  // default action makes the group's checked state drive the :checked highlight.
  for (const char* name : kTabActions) {
    auto* button = new QToolButton(left);
    button->setObjectName(QString("tb_") + (name + 4));
    button->setDefaultAction(Action(name));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 120 is the smallest width; longer step texts widen the bar.
    button->setMinimumWidth(120);
    bar->addWidget(button);
    // Kept so Lock and Unlock can disable and re-enable the steps.
    tab_buttons_.push_back(button);
  }
  bar->addStretch(1);
  // The logo opens the maker's web page.
  auto* logo = new QToolButton(left);
  logo->setObjectName("img_kelm");
  logo->setIcon(QIcon(":/kelm/paravis.svg"));
  logo->setIconSize(QSize(64, 64));
  logo->setAutoRaise(true);
  logo->setCursor(Qt::PointingHandCursor);
  // The click handler opens the fixed page through OpenUrl.
  connect(logo, &QToolButton::clicked, this, [] { OpenUrl(QUrl(QString::fromLatin1(kMakerPage))); });
  bar->addWidget(logo, 0, Qt::AlignHCenter);
  row->addWidget(left);

  // Each page scrolls when the window is smaller than it is: on a small
  // screen (or at a large scale) the window still fits the screen. (The
  // Extras page scrolls by itself.)
  auto scrolling = [](QWidget* page) { return new tPageScroller(page); };
  // Insertion order sets each page's index: open, scan, search, extras, then lock; ShowPage and
  // Lock select pages by these indexes.
  pc_Main = new QStackedWidget(central);
  pc_Main->setObjectName("pc_Main");
  pc_Main->addWidget(scrolling(CreateOpenPage()));
  pc_Main->addWidget(scrolling(CreateScanPage()));
  pc_Main->addWidget(scrolling(CreateSearchPage()));
  // Added without a scroller because CreateExtrasPage gives it its own scroll area.
  pc_Main->addWidget(CreateExtrasPage());
  pc_Main->addWidget(scrolling(CreateLockPage()));
  row->addWidget(pc_Main, 1);
  setCentralWidget(central);
}

QWidget* TFrm_Main::CreateOpenPage() {
  // Made without a parent; the scroller that receives it takes ownership.
  auto* page = new QWidget;
  page->setObjectName("ts_Oeffnen");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(StepTitle(page, "lbl_TitleOeffnen", QT_TR_NOOP("1. open database")));
  layout->addWidget(Explanation(page, "Label3",
                                QT_TR_NOOP("Open an existing picture database, or create a new one. A database holds "
                                           "one record with a small colour fingerprint for every picture that was "
                                           "scanned into it.")));
  auto* buttons = new QHBoxLayout;
  for (const char* name : {"acn_SelectDB", "acn_NewDB", "acn_CloseDB"})
    buttons->addWidget(ActionButton(Action(name), page));
  buttons->addStretch(1);
  layout->addLayout(buttons);
  auto* db_row = new QHBoxLayout;
  auto* db_label = new QLabel(page);
  db_label->setObjectName("lbl_DB");
  SetTranslated(db_label, "text", kContext, QT_TR_NOOP("Database :"));
  db_row->addWidget(db_label);
  txt_DB = new QLineEdit(page);
  txt_DB->setObjectName("txt_DB");
  // Shows the database path or the "{none}" and "{Combination}" markers, never user input.
  txt_DB->setReadOnly(true);
  db_row->addWidget(txt_DB, 1);
  layout->addLayout(db_row);
  // Stays hidden until the busy state ends with a read-only database open.
  lbl_RO = new QLabel(page);
  lbl_RO->setObjectName("lbl_RO");
  SetTranslated(lbl_RO, "text", kContext, QT_TR_NOOP("! Database is opened in Read-Only Mode !"));
  QPalette red = lbl_RO->palette();
  red.setColor(QPalette::WindowText, QColor(200, 0, 0));
  lbl_RO->setPalette(red);
  QFont bold = lbl_RO->font();
  bold.setBold(true);
  lbl_RO->setFont(bold);
  lbl_RO->hide();
  layout->addWidget(lbl_RO);
  // Two columns of caption and value, filled by FillStatistics; nothing in it can be selected.
  lv_DbStats = new QTreeWidget(page);
  lv_DbStats->setObjectName("lv_DbStats");
  lv_DbStats->setColumnCount(2);
  lv_DbStats->setRootIsDecorated(false);
  lv_DbStats->setSelectionMode(QAbstractItemView::NoSelection);
  lv_DbStats->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  layout->addWidget(lv_DbStats, 1);
  auto* more = new QHBoxLayout;
  more->addWidget(Explanation(page, "Label15",
                              QT_TR_NOOP("Orphans are records whose picture file was not found when the database "
                                         "was opened. \"use orphans\" makes them visible for the search again.")),
                  1);
  more->addWidget(ActionButton(Action("acn_UnDel"), page));
  layout->addLayout(more);
  auto* stop = new QHBoxLayout;
  stop->addStretch(1);
  stop->addWidget(ActionButton(Action("acn_WantBreak"), page));
  layout->addLayout(stop);
  return page;
}

QWidget* TFrm_Main::CreateScanPage() {
  auto* page = new QWidget;
  page->setObjectName("ts_einlesen");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(StepTitle(page, "lbl_TitleEinlesen", QT_TR_NOOP("2. scan pictures")));
  layout->addWidget(Explanation(page, "Label12",
                                QT_TR_NOOP("Scan a folder for new or changed pictures. Unchanged pictures are "
                                           "skipped, so a second scan of the same folder is quick.")));

  auto* where = new QGroupBox(page);
  where->setObjectName("gb_Directories");
  SetTranslated(where, "title", kContext, QT_TR_NOOP(" Directories "));
  auto* grid = new QGridLayout(where);
  // Starts checked; DatabaseChanged switches to the database's directories when there are any.
  rb_EinzelVerzeichnis = new QRadioButton(where);
  rb_EinzelVerzeichnis->setObjectName("rb_EinzelVerzeichnis");
  SetTranslated(rb_EinzelVerzeichnis, "text", kContext, QT_TR_NOOP("only scan pictures in this directory :"));
  rb_EinzelVerzeichnis->setChecked(true);
  grid->addWidget(rb_EinzelVerzeichnis, 0, 0, 1, 2);
  txt_ScanDir = new QLineEdit(where);
  txt_ScanDir->setObjectName("txt_ScanDir");
  // textEdited fires only for user edits, not setText, so typing a path selects single-directory
  // mode while filling it in code does not.
  connect(txt_ScanDir, &QLineEdit::textEdited, this, [this] { rb_EinzelVerzeichnis->setChecked(true); });
  grid->addWidget(txt_ScanDir, 1, 0);
  grid->addWidget(ActionButton(Action("acn_ScanPfad"), where), 1, 1);
  rb_DbVerzeichnisse = new QRadioButton(where);
  rb_DbVerzeichnisse->setObjectName("rb_DbVerzeichnisse");
  SetTranslated(rb_DbVerzeichnisse, "text", kContext,
                QT_TR_NOOP("scan directories already included in the database for new pictures"));
  grid->addWidget(rb_DbVerzeichnisse, 2, 0, 1, 2);
  lb_VerzInDB = new QListWidget(where);
  lb_VerzInDB->setObjectName("lb_VerzInDB");
  lb_VerzInDB->setUniformItemSizes(true);
  // A double-clicked database folder becomes the single directory to scan.
  connect(lb_VerzInDB, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    txt_ScanDir->setText(item->text());
    rb_EinzelVerzeichnis->setChecked(true);
  });
  grid->addWidget(lb_VerzInDB, 3, 0, 1, 2);
  cb_SubDirs = new QCheckBox(where);
  cb_SubDirs->setObjectName("cb_SubDirs");
  SetTranslated(cb_SubDirs, "text", kContext, QT_TR_NOOP("process subdirectories"));
  cb_SubDirs->setChecked(true);
  // A click refills the database folder list with or without subdirectories.
  connect(cb_SubDirs, &QCheckBox::clicked, this,
          [this] { Guarded("TFrm_Main::cb_SubDirsClick", [&] { cb_SubDirsClick(); }); });
  grid->addWidget(cb_SubDirs, 4, 0, 1, 2);
  layout->addWidget(where, 1);

  auto* types = new QGroupBox(page);
  types->setObjectName("gb_Types");
  SetTranslated(types, "title", kContext, QT_TR_NOOP(" Picture types "));
  auto* type_grid = new QGridLayout(types);
  int i = 0;
  for (QAction* filter : filter_actions_) {
    // Seven boxes per row: the ninth filter (i = 8) lands in row 1, column 1.
    type_grid->addWidget(ActionCheckBox(filter, types), i / 7, i % 7);
    ++i;
  }
  layout->addWidget(types);

  auto* esp = new QHBoxLayout;
  // The box and the action follow each other, so the dialog's own box, the menu item and this box
  // agree.
  esp->addWidget(ActionCheckBox(Action("acn_UseESP"), page));
  esp->addWidget(ActionButton(Action("acn_ExtendedScanProperties"), page));
  esp->addSpacing(12);
  esp->addWidget(ActionCheckBox(Action("acn_FastScan"), page));
  esp->addStretch(1);
  layout->addLayout(esp);

  auto* run = new QHBoxLayout;
  QToolButton* scan = ActionButton(Action("acn_Einlesen"), page);
  scan->setIconSize(QSize(32, 32));
  run->addWidget(scan);
  run->addStretch(1);
  run->addWidget(ActionButton(Action("acn_WantBreak"), page));
  layout->addLayout(run);
  return page;
}

QWidget* TFrm_Main::CreateSearchPage() {
  auto* page = new QWidget;
  page->setObjectName("ts_suchen");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(StepTitle(page, "lbl_TitleSuchen", QT_TR_NOOP("3. find duplicates")));
  layout->addWidget(Explanation(page, "Label6",
                                QT_TR_NOOP("Set the tolerances and search the database for similar pictures. The "
                                           "result window shows them in groups: look at them, mark the inferior "
                                           "copies and delete them.")));
  // Made here, so Fra_Search exists only after CreatePages; CreateMenus and the constructor rely
  // on that.
  Fra_Search = new TFra_Search(page);
  // The reference folders are the open database's, kept by the session.
  connect(Fra_Search, &TFra_Search::ReferenceFoldersChanged, this,
          [this] { session_.SetReferenceFolders(Fra_Search->ReferenceFolders()); });
  layout->addWidget(Fra_Search);
  layout->addStretch(1);
  auto* run = new QHBoxLayout;
  QToolButton* search = ActionButton(Action("acn_Suchen"), page);
  search->setIconSize(QSize(32, 32));
  run->addWidget(search);
  run->addStretch(1);
  run->addWidget(ActionButton(Action("acn_WantBreak"), page));
  layout->addLayout(run);
  return page;
}

QWidget* TFrm_Main::CreateExtrasPage() {
  auto* page = new QWidget;
  page->setObjectName("ts_Extras");
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  // A resizable scroll area whose vertical bar is always shown, so the panels never shift sideways
  // when content grows past the height.
  ScrollBox_Extras = new QScrollArea(page);
  ScrollBox_Extras->setObjectName("ScrollBox_Extras");
  ScrollBox_Extras->setWidgetResizable(true);
  ScrollBox_Extras->setFrameShape(QFrame::NoFrame);
  ScrollBox_Extras->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* content = new QWidget;
  content->setObjectName("pnl_Extras");
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(StepTitle(content, "lbl_TitleExtras", QT_TR_NOOP("Extras")));

  // Each panel holds its explanation, which takes the spare width, and the buttons of the listed
  // actions.
  const auto panel = [&](const char* name, const char* title, const char* label, const char* text,
                         std::initializer_list<const char*> actions) {
    QGroupBox* box = ExtrasPanel(content, name, title);
    auto* row = new QHBoxLayout(box);
    row->addWidget(Explanation(box, label, text), 1);
    for (const char* action : actions) row->addWidget(ActionButton(Action(action), box));
    layout->addWidget(box);
    return box;
  };
  panel("gb_Dump", QT_TR_NOOP(" Database overview "), "Label11",
        QT_TR_NOOP("Shows every picture of the database in one list."), {"acn_Dump"});
  panel("gb_Link", QT_TR_NOOP(" Link database "), "Label16",
        QT_TR_NOOP("Adds the pictures of a further database to the open one, so that both are searched together. "
                   "The combination is read-only."),
        {"acn_LinkDB"});
  panel("gb_Combination", QT_TR_NOOP(" Save combination "), "Label7",
        QT_TR_NOOP("Saves the list of linked databases as a combination file, which opens them all together next "
                   "time."),
        {"acn_SaveGroup"});
  panel("gb_Compress", QT_TR_NOOP(" Reorganization "), "Label14",
        QT_TR_NOOP("Removes the records of pictures that no longer exist and rewrites the database file in path "
                   "order."),
        {"acn_Compress"});

  QGroupBox* remove = ExtrasPanel(content, "gb_RemDir", QT_TR_NOOP(" Remove directories "));
  auto* column = new QVBoxLayout(remove);
  column->addWidget(Explanation(remove, "Label25",
                                QT_TR_NOOP("Tick the directories whose records should be removed from the database. "
                                           "Their subdirectories stay unless they are ticked too.")));
  // Filled by VerzeichnislistenFuellen with one checkable row per database directory.
  lv_RemDir = new QTreeWidget(remove);
  lv_RemDir->setObjectName("lv_RemDir");
  lv_RemDir->setColumnCount(1);
  lv_RemDir->setHeaderHidden(true);
  lv_RemDir->setRootIsDecorated(false);
  lv_RemDir->setUniformRowHeights(true);
  lv_RemDir->setMinimumHeight(160);
  // Ticking rows and moving the current row change which removal actions can run.
  connect(lv_RemDir, &QTreeWidget::itemChanged, this, [this] { RequestActionUpdate(); });
  connect(lv_RemDir, &QTreeWidget::itemSelectionChanged, this, [this] { RequestActionUpdate(); });
  column->addWidget(lv_RemDir);
  auto* buttons = new QHBoxLayout;
  for (const char* action : {"acn_RemDirClearChecks", "acn_RemDirInvertSelection", "acn_RemDirSubDir"})
    buttons->addWidget(ActionButton(Action(action), remove));
  buttons->addStretch(1);
  buttons->addWidget(ActionButton(Action("acn_RemDir"), remove));
  column->addLayout(buttons);
  layout->addWidget(remove);
  layout->addStretch(1);
  ScrollBox_Extras->setWidget(content);
  outer->addWidget(ScrollBox_Extras);
  return page;
}

QWidget* TFrm_Main::CreateLockPage() {
  auto* page = new QWidget;
  page->setObjectName("ts_Lock");
  auto* layout = new QVBoxLayout(page);
  layout->addStretch(1);
  lbl_LockMessage = new QLabel(page);
  lbl_LockMessage->setObjectName("lbl_LockMessage");
  SetTranslated(lbl_LockMessage, "text", kContext, QT_TR_NOOP("Please enter password to restore the application:"));
  lbl_LockMessage->setAlignment(Qt::AlignCenter);
  lbl_LockMessage->setWordWrap(true);
  layout->addWidget(lbl_LockMessage);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  txt_Password = new QLineEdit(page);
  txt_Password->setObjectName("txt_Password");
  // Password echo hides the typed text.
  txt_Password->setEchoMode(QLineEdit::Password);
  txt_Password->setMinimumWidth(220);
  row->addWidget(txt_Password);
  auto* unlock = new QPushButton(page);
  unlock->setObjectName("btn_Unlock");
  SetTranslated(unlock, "text", kContext, QT_TR_NOOP("unlock"));
  row->addWidget(unlock);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(2);
  // A wrong password selects the field's text so it can be typed over; Guarded catches what Unlock
  // throws.
  const auto try_unlock = [this] {
    Guarded("TFrm_Main::Unlock", [&] {
      if (!Unlock(txt_Password->text())) txt_Password->selectAll();
    });
  };
  // The button and Return in the field both try the same unlock.
  connect(unlock, &QPushButton::clicked, this, try_unlock);
  connect(txt_Password, &QLineEdit::returnPressed, this, try_unlock);
  return page;
}

void TFrm_Main::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  // The bar holds three panels: status text, progress and current path.
  status_text_ = new QLabel(bar);
  status_text_->setObjectName("pnl_Status0");
  status_text_->setAlignment(Qt::AlignCenter);
  status_text_->setMinimumWidth(ScreenScale(90));
  bar->addWidget(status_text_);
  // A fixed-width panel keeps the progress bar's room reserved while the bar itself is hidden.
  status_progress_panel_ = new QWidget(bar);
  status_progress_panel_->setObjectName("pnl_Status1");
  status_progress_panel_->setFixedWidth(ScreenScale(150));
  auto* progress_layout = new QHBoxLayout(status_progress_panel_);
  progress_layout->setContentsMargins(0, 2, 0, 2);
  status_progress_ = new tProgressKELM(status_progress_panel_);
  status_progress_->setObjectName("pb_Status");
  // Shown only while ShowProgress receives a positive maximum.
  status_progress_->hide();
  progress_layout->addWidget(status_progress_);
  bar->addWidget(status_progress_panel_);
  status_path_ = new QLabel(bar);
  status_path_->setObjectName("pnl_Status2");
  status_path_->setMinimumWidth(ScreenScale(350));
  bar->addWidget(status_path_, 1);
}

void TFrm_Main::RetranslateUi() {
  setWindowTitle(tr("Paravis"));
  // The other texts are kept with SetTranslated; these are made of parts.
  for (QAction* filter : filter_actions_) filter->setToolTip(tr("recognize %1 files").arg(filter->text()));
  lv_DbStats->setHeaderLabels({tr("Statistic"), tr("Value")});
  FillRecentMenu();
  // The combination marker is set first, then "{none}" overrides it when no database is open; a
  // single database keeps its path.
  if (session_.Combination() && session_.Combination()->IsCombination()) txt_DB->setText(tr("{Combination}"));
  if (!Database()) txt_DB->setText(tr("{none}"));
  FillStatistics();
}

int TFrm_Main::CurrentPage() const { return pc_Main->currentIndex(); }

void TFrm_Main::ShowPage(int page) {
  // While locked, no page change takes place, so only the lock page can be seen.
  if (locked_) return;
  // The steps after the first need an open database.
  if (page != kPageOpen && !Database()) page = kPageOpen;
  // The step action of the page actually shown is checked, so the bar also follows a redirected
  // request.
  Action(kTabActions[page])->setChecked(true);
  pc_Main->setCurrentIndex(page);
  if (page == kPageExtras) {
    // The Extras page always opens at its top, and its directory list only accepts ticks for a
    // writable database.
    ScrollBox_Extras->verticalScrollBar()->setValue(0);
    lv_RemDir->setEnabled(Database() && !Database()->ReadOnly());
  }
  RequestActionUpdate();
}

void TFrm_Main::SetStatusText(const QString& text) { status_text_->setText(text); }

// Restarting the single-shot timer defers the update to the next pass of the event loop.
void TFrm_Main::RequestActionUpdate() { update_timer_->start(); }

void TFrm_Main::UpdateActions() {
  const bool busy = IsBusy();
  tPVI* db = Database();
  const bool open = db != nullptr;
  const bool idle_open = open && !busy;
  // These commands need an open database and no running operation.
  for (const char* name : {"acn_Einlesen", "acn_ScanPfad", "acn_Compress", "acn_UnDel", "acn_ExtendedScanProperties",
                           "acn_LinkDB", "acn_UseESP", "acn_FastScan", "acn_ApplyESP", "acn_CloseDB"})
    Action(name)->setEnabled(idle_open);
  Action("acn_SelectDB")->setEnabled(!busy);
  // The recent menu is only usable when idle and when there is at least one entry.
  mi_Recent->menuAction()->setEnabled(!busy && !RecentDatabases().empty());
  Action("acn_NewDB")->setEnabled(!busy);
  Action("acn_Options")->setEnabled(!busy);
  // Stop is the only command enabled exactly while busy.
  Action("acn_WantBreak")->setEnabled(busy);
  // Saving a combination is offered only when more than one database is linked.
  Action("acn_SaveGroup")->setEnabled(idle_open && session_.Combination()->IsCombination());
  Action("acn_Dump")->setEnabled(idle_open);
  Action("acn_Suchen")->setEnabled(idle_open);
  Fra_Search->UpdateActions(busy);
  language_menu_->Update(busy);
  Action("acn_TabEinlesen")->setEnabled(open);
  // `open` is tested first, so `db` is only used when a database is open; the search and extras
  // steps also need a non-empty one.
  Action("acn_TabSuchen")->setEnabled(open && !db->GetIsEmpty());
  Action("acn_TabExtras")->setEnabled(open && !db->GetIsEmpty());

  // lv_RemDir is disabled for read-only databases, which also disables every removal command.
  const bool list_usable = lv_RemDir->isEnabled() && lv_RemDir->topLevelItemCount() > 0 && !busy;
  for (const char* name : {"acn_RemDirClearChecks", "acn_RemDirInvertSelection", "acn_RemDir"})
    Action(name)->setEnabled(list_usable);
  // Selecting subdirectories starts from the current row, so it also needs one.
  Action("acn_RemDirSubDir")->setEnabled(list_usable && lv_RemDir->currentItem() != nullptr);
}

// ---- database ----

void TFrm_Main::DatabaseChanged() {
  tPVI* db = Database();
  // With no database every list, field and mark is reset and the open page is shown.
  if (!db) {
    // Clearing it lets the same database's review be offered again after it is reopened.
    review_offered_.clear();
    lv_DbStats->clear();
    VerzeichnislistenFuellen();
    txt_DB->setText(tr("{none}"));
    lbl_RO->hide();
    ShowPage(kPageOpen);
    UpdateActions();
    return;
  }
  FillRecentMenu();
  const bool combination = session_.Combination()->IsCombination();
  txt_DB->setText(combination ? tr("{Combination}") : QPath(db->FileName()));
  // A combination is always listed with subdirectories.
  if (combination) cb_SubDirs->setChecked(true);
  VerzeichnislistenFuellen();
  // With no folders in the database, only single-directory mode makes sense.
  if (lb_VerzInDB->count() == 0)
    rb_EinzelVerzeichnis->setChecked(true);
  else
    rb_DbVerzeichnisse->setChecked(true);
  // A review left open on this database (closed, or the program killed) is
  // offered once each time the database is opened.
  if (!combination && db->FileName() != review_offered_) {
    // Remembering the name makes the offer happen only once per opening of that file.
    review_offered_ = db->FileName();
    // Deferred so the window finishes updating for the new database before the offer appears.
    QTimer::singleShot(0, this, [this] { Guarded("TFrm_Main.OfferReview", [&] { OfferReview(); }); });
  }
}

void TFrm_Main::OfferReview() {
  tPVI* db = Database();
  // A later open or a running operation makes the deferred offer moot.
  if (!db || IsBusy()) return;
  // The result window decides; only its "search again" answer starts a search.
  if (Frm_Result->OfferReview(*db) == TFrm_Result::tReviewOffer::kSearchAgain) acn_SuchenExecute();
}

void TFrm_Main::ShowErrorProtocol(tObjectOwningStringList& errors) {
  TFrm_Fehler(TFrm_Fehler::tVariant::kWithReports, this).ShowIfNeccessary(&errors);
}

void TFrm_Main::acn_CloseDBExecute() { session_.Close(); }

void TFrm_Main::OpenDatabaseDialog(bool create_prompt) {
  std::string path;
  bool read_only = false;
  // Returns on cancel without touching the current database.
  if (!Dialogs().OpenDatabase(this, tr("Select Paravis database :"), tr("Paravis database (*.pvi *.PVI *.mpv *.MPV)"),
                              path, read_only, create_prompt, session_.DialogFolder()))
    return;
  // A name without extension gets ".pvi": "pics/holiday" becomes "pics/holiday.pvi", while
  // "pics/set.mpv" stays as it is.
  if (std::filesystem::path(path).extension().empty()) path += ".pvi";
  // The folder is remembered for the next file dialog.
  session_.SetLastFolder(std::filesystem::path(path).parent_path().string());
  DatenbankLaden(path, read_only, false);
}

void TFrm_Main::FillRecentMenu() {
  // The entries go later: the one being triggered may be what refills it.
  for (QAction* old : mi_Recent->actions()) {
    // Unparenting removes the old entries from the window's children at once, so Action() cannot
    // find an old "acn_RecentN" in place of the new one with the same name.
    mi_Recent->removeAction(old);
    old->setParent(nullptr);
    old->deleteLater();
  }
  const std::vector<std::string> recent = RecentDatabases();
  const tActionMaker make(this);
  int number = 0;
  for (const std::string& path : recent) {
    ++number;
    QString text = QPath(path);
    // A literal ampersand in a path would otherwise be read as a mnemonic marker.
    text.replace('&', "&&");
    // The first nine carry their number as the mnemonic.
    const std::string name = "acn_Recent" + std::to_string(number);
    // The path is captured by value, so the handler works after `recent` is gone.
    QAction* entry = make({.name = name.c_str()}, [this, path] {
      const auto update = qScopeGuard([this] { RequestActionUpdate(); });
      OpenRecent(path);
    });
    // Entries 1 to 9 get their digit as a mnemonic ("&3  path"); from 10 on the number is plain
    // text.
    entry->setText(number < 10 ? QStringLiteral("&%1  %2").arg(number).arg(text)
                               : QStringLiteral("%1  %2").arg(number).arg(text));
    entry->setToolTip(QPath(path));
    mi_Recent->addAction(entry);
  }
  mi_Recent->addSeparator();
  QAction* clear = make({.name = "acn_ClearRecent", .text = QT_TR_NOOP("Clear list")}, [this] {
    ClearRecentDatabases();
    FillRecentMenu();
    RequestActionUpdate();
  });
  // There is nothing to clear when the list is empty.
  clear->setEnabled(!recent.empty());
  mi_Recent->addAction(clear);
}

void TFrm_Main::OpenRecent(const std::string& path) {
  // A recent entry chosen while busy is ignored.
  if (IsBusy()) return;
  std::error_code ignored;
  // A vanished file is dropped from the list and the menu rebuilt before telling the user.
  if (!std::filesystem::exists(path, ignored)) {
    ForgetRecentDatabase(path);
    FillRecentMenu();
    Dialogs().ShowInfo(
        tr("\"%1\" is no longer there; it has been taken off the list of recent databases.").arg(QPath(path)), true);
    return;
  }
  DatenbankLaden(path, false, false);
}

void TFrm_Main::CloseResults() {
  // Close only applies to a shown window; CleanUp runs in every case.
  if (Frm_Result->isVisible()) Frm_Result->close();
  Frm_Result->CleanUp();
}

void TFrm_Main::acn_SelectDBExecute() { OpenDatabaseDialog(true); }
void TFrm_Main::acn_NewDBExecute() { OpenDatabaseDialog(false); }
void TFrm_Main::acn_WantBreakExecute() { session_.StopProcess(); }

void TFrm_Main::SelectDatabase() { acn_SelectDBExecute(); }

// ---- search and overview ----

void TFrm_Main::acn_SuchenExecute() {
  tPVI* db = Database();
  // A second start while busy is a silent abort.
  if (!db || IsBusy()) return;
  Fra_Search->SaveSettings();
  // Exact (CRC) mode uses default parameters and preset 0 instead of the frame's tolerances.
  const bool exact = Fra_Search->CrcMode();
  // The inbound text is resolved before the window opens: a text that matches
  // no directory is said and nothing is searched.
  tSearchParams params = exact ? tSearchParams{} : Fra_Search->Params(*db);
  // Adapter handing each search callback unchanged to the result window.
  struct tResultSink : tSearchSink {
    TFrm_Result& window;
    explicit tResultSink(TFrm_Result& w) : window(w) {}
    std::shared_ptr<TGroupedThumbList> BeginSearch(tPVI& searched, const tSearchParams& compared_as) override {
      return window.BeginSearch(searched, compared_as);
    }
    void SetHiddenPairs(int64_t hidden) override { window.SetHiddenPairs(hidden); }
    void EndSearch(const TGroupedThumbList* list, const std::string& message) override {
      window.EndSearch(list, message);
    }
    void SetLiveSearch(std::unique_ptr<tLiveSearch> live, int32_t color, int32_t disturbance) override {
      window.SetLiveSearch(std::move(live), color, disturbance);
    }
  } sink(*Frm_Result);
  session_.Search(exact, std::move(params), sink, exact ? 0 : Fra_Search->UpToPreset());
}

void TFrm_Main::acn_DumpExecute() {
  tPVI* db = Database();
  if (!db) return;
  // Any open results are closed before the overview takes their window.
  CloseResults();
  Frm_Result->ShowOverview(*db);
  RequestActionUpdate();
}

void TFrm_Main::MinimizeApplication() {
  // The main window's minimise applies the restore protection, which hides
  // the other windows itself.
  showMinimized();
  // If the minimise locked the window, Lock has already hidden the other windows; otherwise each
  // visible one is minimised too.
  if (!locked_)
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window != this && window->isVisible()) window->showMinimized();
}

bool TFrm_Main::PasswordOnMinimize() const { return Options().restore_password; }

void TFrm_Main::acn_UnDelExecute() {
  tPVI* db = Database();
  if (!db) return;
  // The busy scope lasts until the message, so the actions stay locked during the unmarking.
  tBusyScope busy(Busy());
  const int32_t count = db->UnMarkLuecken();
  Dialogs().ShowInfo(tr("%1 orphans have been unlocked.").arg(count));
}

// The captions of the database statistics (the core's English texts),
// marked for the translation tools.
[[maybe_unused]] constexpr const char* kStatisticsCaptions[] = {
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Database entries :"),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Database size :"),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "size of all indexed files :"),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "orphans count :"),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "orphans size :"),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Creation Time :"),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Last Access Time :"),
    QT_TRANSLATE_NOOP("paravis::TFrm_Main", "Last Write Time :"),
};

void TFrm_Main::FillStatistics() {
  lv_DbStats->clear();
  tPVI* db = Database();
  if (!db) return;
  // Captions come from the core in English and are translated here in the window's context; an
  // empty caption stays an empty cell.
  for (const auto& [caption, value] : GetStats(*db))
    lv_DbStats->addTopLevelItem(
        new QTreeWidgetItem({caption.empty() ? QString() : Tr(caption.c_str()), QString::fromStdString(value)}));
}

void TFrm_Main::cb_SubDirsClick() {
  // Cleared first, so without a database the list stays empty.
  lb_VerzInDB->clear();
  tPVI* db = Database();
  if (!db) return;
  std::vector<std::string> dirs;
  // The second argument follows the subdirectory box, so ticking it changes which folders are
  // listed.
  db->ExtractPathsFromPicDb(dirs, cb_SubDirs->isChecked());
  for (const std::string& dir : dirs) lb_VerzInDB->addItem(QPath(dir));
}

void TFrm_Main::VerzeichnislistenFuellen() {
  // All three lists are emptied first, so the no-database case leaves them empty.
  lb_VerzInDB->clear();
  lv_RemDir->clear();
  Fra_Search->SetDirectories({});
  // The search frame always receives the session's reference folders, with or without a database.
  Fra_Search->SetReferenceFolders(session_.ReferenceFolders());
  tPVI* db = Database();
  if (!db) {
    RequestActionUpdate();
    return;
  }
  cb_SubDirsClick();
  std::vector<std::string> dirs;
  // Asked with the second argument false, the same form as the database folder list gets while the
  // subdirectory box is unticked.
  db->ExtractPathsFromPicDb(dirs, false);
  Fra_Search->SetDirectories(dirs);
  QList<QTreeWidgetItem*> rows;
  rows.reserve(qsizetype(dirs.size()));
  for (const std::string& dir : dirs) {
    auto* item = new QTreeWidgetItem({QPath(dir)});
    // The raw path is kept in the row as bytes; acn_RemDirExecute reads it back instead of
    // converting the displayed text.
    item->setData(0, Qt::UserRole, QByteArray::fromStdString(dir));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    rows.push_back(item);
  }
  lv_RemDir->addTopLevelItems(rows);
  // A read-only database may not lose directories, so the list is disabled.
  lv_RemDir->setEnabled(!db->ReadOnly());
  RequestActionUpdate();
}

// ---- progress ----

void TFrm_Main::ShowProgress(uint8_t kind, int64_t position, int64_t maximum) {
  // A positive maximum shows and updates the bar; zero or less hides it and clears the status
  // text.
  if (maximum > 0) {
    // On first show the position is reset before the bar appears, so no old position flashes up.
    if (status_progress_->isHidden()) {
      status_progress_->SetPosition(0);
      status_progress_->SetMaximum(maximum);
      status_progress_->show();
    }
    status_progress_->SetMaximum(maximum);
    status_progress_->SetPosition(position);
    SetStatusText(Tr(ProgressKindText(kind)));
    if (Frm_Result && Frm_Result->isVisible()) {
      Frm_Result->SetMainProgress(maximum, position);
      // Sorting, loading and the file operations say what they do there too.
      if (kind == 1 || kind == 3 || kind == 7 || kind == 8 || kind == 9)
        Frm_Result->SetStatusText(Tr(ProgressKindText(kind)));
    }
  } else {
    status_progress_->hide();
    SetStatusText({});
    if (Frm_Result && Frm_Result->isVisible()) Frm_Result->SetMainProgress(0, 0);
  }
}

void TFrm_Main::ShowPath(const std::string& path) { status_path_->setText(QPath(path)); }

// ---- scan page ----

TGraphicTypes TFrm_Main::SelectedScanTypes() const {
  // ORs in the bit of each checked filter's type; with none checked the result is 0.
  TGraphicTypes types = 0;
  for (const tScanFilter& filter : ScanFilters())
    if (Action(std::string(filter.action).c_str())->isChecked()) types |= GraphicTypeBit(filter.type);
  return types;
}

std::vector<std::string> TFrm_Main::ScanDirectories() const {
  // The database folders are converted back from their display form; an empty list gives no
  // directories.
  if (rb_DbVerzeichnisse->isChecked()) {
    std::vector<std::string> dirs;
    for (int i = 0; i < lb_VerzInDB->count(); ++i) dirs.push_back(PathOf(lb_VerzInDB->item(i)->text()));
    return dirs;
  }
  // Neither radio button checked: the EInfMsg stops the scan before anything starts.
  if (!rb_EinzelVerzeichnis->isChecked())
    throw EInfMsg(tr("Select a directory which should be scanned first!").toStdString());
  const QString dir = txt_ScanDir->text().trimmed();
  // A blank field must never become "/" and scan the whole file system.
  if (dir.isEmpty()) throw EInfMsg(tr("Enter the directory which should be scanned first!").toStdString());
  return {PathOf(dir)};
}

void TFrm_Main::acn_ScanPfadExecute() {
  std::string path;
  // The dialog starts at the folder in the field.
  if (!Dialogs().SelectDirectory(this, tr("Select directory which should be scanned :"), path,
                                 PathOf(txt_ScanDir->text())))
    return;
  // A blank result is ignored, keeping the old folder.
  if (QString::fromStdString(path).trimmed().isEmpty()) return;
  txt_ScanDir->setText(QPath(path));
  rb_EinzelVerzeichnis->setChecked(true);
  rb_EinzelVerzeichnis->setFocus();
  RememberScanFolder();
}

void TFrm_Main::RememberScanFolder() {
  const QString folder = txt_ScanDir->text().trimmed();
  // Only a non-blank folder is stored; the constructor reads it back at start-up.
  if (!folder.isEmpty()) WriteRegValue("Scan", "Folder", PathOf(folder));
}

void TFrm_Main::acn_EinlesenExecute() {
  // A second start while busy is a silent abort.
  if (!Database() || IsBusy()) return;
  tScanRequest request;
  request.types = SelectedScanTypes();
  // ScanDirectories may throw before anything is scanned or remembered.
  request.directories = ScanDirectories();
  // Only a single directory chosen by the user is remembered for the next start.
  if (rb_EinzelVerzeichnis->isChecked()) RememberScanFolder();
  request.recurse = cb_SubDirs->isChecked();
  request.additions.filing = LoadFilingOptions();
  request.additions.fast_decode = Action("acn_FastScan")->isChecked();
  session_.Scan(std::move(request));
}

void TFrm_Main::acn_UseESPExecute() {
  // The checkable action has already toggled when this runs. The dialog check matters because the
  // dialog's own box triggers this action: with the dialog already open as a child, a second one
  // is not opened.
  ScanProperties().enabled = Action("acn_UseESP")->isChecked();
  // Switching the filter on shows what it will do.
  if (ScanProperties().enabled && !findChild<TFrm_ESP*>()) acn_ExtendedScanPropertiesExecute();
}

void TFrm_Main::acn_ExtendedScanPropertiesExecute() {
  bool apply_now = false;
  {
    // The dialog lives in its own scope, so it is destroyed before the apply question and the
    // reorganisation run.
    TFrm_ESP dialog(Action("acn_UseESP"), this);
    // On apply, Execute writes straight into ScanProperties(); cancel returns before anything is
    // applied.
    if (!dialog.Execute(ScanProperties(), apply_now)) return;
  }
  if (apply_now) acn_ApplyESPExecute();
}

void TFrm_Main::acn_ApplyESPExecute() {
  tPVI* db = Database();
  if (!db) return;
  // Nothing happens unless the user confirms the reorganisation.
  if (!Dialogs().YesNoQuestion(
          {}, tr("The database will be reorganized after this process!") + "\r" + tr("Do you want to continue?"),
          false))
    return;
  // Results are closed before the database records change under them.
  CloseResults();
  tBusyScope busy(Busy());
  ApplyESP(*db);
  // The filtered database may lose directories, so the lists are rebuilt.
  VerzeichnislistenFuellen();
}

// ---- Extras ----

void TFrm_Main::acn_CompressExecute() {
  tPVI* db = Database();
  if (!db) return;
  const std::vector<std::string> members = CombinationList();
  // Fewer than two members means a single database, which is reorganised in place.
  if (members.size() < 2) {
    if (db->ReadOnly()) {
      Dialogs().ShowInfo(tr("The database cannot be reorganized because its opened in read-only mode."), true);
      return;
    }
    CloseResults();
    {
      // The busy scope ends before the lists are refilled.
      tBusyScope busy(Busy());
      db->CompressDB();
    }
    VerzeichnislistenFuellen();
  } else {
    // A combination is saved to a temporary combination file and opened
    // again with reorganisation: every member is reorganised and linked.
    const std::string list = GetTemporaryFileName(".mpv");
    // The guard deletes the temporary list when this branch ends, after the reload has read it; a
    // missing file raises no error.
    const auto remove = qScopeGuard([&list] {
      std::error_code ignored;
      std::filesystem::remove(list, ignored);
    });
    WriteMPV(list, members);
    DatenbankLaden(list, false, true);
  }
  // A database that is empty after reorganising leads straight to the scan step.
  if (Database() && Database()->GetIsEmpty()) ShowPage(kPageScan);
}

void TFrm_Main::acn_LinkDBExecute() {
  if (!Database()) return;
  std::string path;
  if (!Dialogs().OpenFile(this, tr("Select Paravis database which should be linked :"),
                          tr("Paravis database (*.pvi *.PVI *.mpv *.MPV)"), path, session_.DialogFolder()))
    return;
  session_.SetLastFolder(std::filesystem::path(path).parent_path().string());
  CloseResults();
  // Taken before the busy scope, so its collected errors can be shown after the scope ends.
  tCombination& combination = *session_.Combination();
  {
    tBusyScope busy(Busy());
    lv_DbStats->clear();
    // A combination file adds all of its members; any other file adds just itself.
    std::vector<std::string> paths = IsCombinationFile(path) ? ReadMPV(path) : std::vector<std::string>{path};
    combination.DatenbankenHinzuLinken(std::move(paths), false);
    if (combination.IsCombination()) txt_DB->setText(tr("{Combination}"));
    VerzeichnislistenFuellen();
  }
  // Errors gathered while linking are reported once, after the lists are refreshed.
  ShowErrorProtocol(combination.Errors());
}

void TFrm_Main::acn_SaveGroupExecute() {
  tCombination* combination = session_.Combination();
  if (!combination || !combination->IsCombination()) return;
  // The dialog proposes the combination file already in use.
  std::string path = session_.CombinationFile();
  if (!Dialogs().SaveFile(this, tr("save combination"), tr("Paravis database combination (*.mpv *.MPV)"), path,
                          session_.CombinationFile()))
    return;
  // A name without extension gets ".mpv".
  if (std::filesystem::path(path).extension().empty()) path += ".mpv";
  WriteMPV(path, combination->CombinationList());
  // The session remembers the file for the next save.
  session_.SetCombinationFile(path);
}

void TFrm_Main::acn_RemDirExecute() {
  tPVI* db = Database();
  if (!db) return;
  std::vector<std::string> dirs;
  // Collects the raw paths of the ticked rows from the row data.
  for (int i = 0; i < lv_RemDir->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_RemDir->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) dirs.push_back(item->data(0, Qt::UserRole).toByteArray().toStdString());
  }
  // The thrown EInfMsg stops the removal and is reported as information.
  if (dirs.empty()) throw EInfMsg(tr("There is no directory selected in the list above!").toStdString());
  // Sorted, so the question lists the paths in order.
  std::sort(dirs.begin(), dirs.end());
  // The question lists every path; a long list scrolls (the dialogs show
  // long texts in a scrollable area).
  const QString question =
      tr("Following paths will be deleted from the database: \"%1\".").arg(QPath(CommaText(dirs))) + "\n" +
      tr("The database will be reorganized after this process!") + "\r" + tr("Do you want to continue?");
  if (!Dialogs().YesNoQuestion({}, question, false)) return;
  CloseResults();
  {
    tBusyScope busy(Busy());
    // The busy scope ends before the lists are rebuilt without the removed directories.
    db->RemoveDirectories(dirs);
  }
  VerzeichnislistenFuellen();
}

void TFrm_Main::acn_RemDirClearChecksExecute() {
  // Unticks every row, whether or not it was ticked.
  for (int i = 0; i < lv_RemDir->topLevelItemCount(); ++i) lv_RemDir->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

void TFrm_Main::acn_RemDirInvertSelectionExecute() {
  for (int i = 0; i < lv_RemDir->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_RemDir->topLevelItem(i);
    // Flips every row, so ticked rows become unticked and the rest ticked.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

void TFrm_Main::acn_RemDirSubDirExecute() {
  QTreeWidgetItem* current = lv_RemDir->currentItem();
  if (!current) return;
  QString base = current->text(0);
  // The base path starts as the current row's text and can be edited; cancel leaves every tick as
  // it was.
  if (!Dialogs().InputQuery(this, {}, tr("Select all sub paths starting with following base path:"), base)) return;
  // Ticks the current row and each following row while its text starts with the base,
  // case-insensitively, and stops at the first that does not: with base "/pics", "/pics/a" and
  // "/PICS/b" are ticked, but a later "/pics/c" after "/photos" is not.
  for (int i = lv_RemDir->indexOfTopLevelItem(current); i < lv_RemDir->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_RemDir->topLevelItem(i);
    if (!item->text(0).startsWith(base, Qt::CaseInsensitive)) break;
    item->setCheckState(0, Qt::Checked);
  }
}

// ---- program ----

void TFrm_Main::acn_OptionsExecute() {
  TFrm_Options options(this);
  options.Execute();
}

void TFrm_Main::acn_AboutExecute() { ShowAboutBox(this); }

void TFrm_Main::acn_ManualExecute() { OpenManual(); }

void TFrm_Main::SetCommandLine(std::vector<std::string> parameters) {
  command_line_ = std::move(parameters);
  // The first idle moment after the parameters are known: the start-up's
  // splash lets events in while the windows are made, so a timer started
  // with the window would run before the parameters arrive.
  QTimer::singleShot(0, this, [this] { Guarded("TFrm_Main::FirstIdle", [&] { FirstIdle(); }); });
}

void TFrm_Main::FirstIdle() {
  // Runs once, however often SetCommandLine schedules it.
  if (first_idle_done_) return;
  first_idle_done_ = true;
  // Only a single parameter that is neither the activation switch nor starts with '-' opens as a
  // database, e.g. "album.pvi"; "/automation", "-x" and two parameters open nothing.
  if (command_line_.size() == 1 && !IsActivationSwitch(command_line_[0]) && !command_line_[0].starts_with('-'))
    DatenbankLaden(command_line_[0], false, false);
}

void TFrm_Main::closeEvent(QCloseEvent* event) {
  // While a client holds addition mode the window closes once it has ended
  // it, unless the user ends it now.
  if (!session_.ConfirmEndOfAutomation(false)) {
    // The close is refused now and tried again once the session is idle.
    event->ignore();
    Busy().RunWhenIdle([this] { close(); });
    return;
  }
  // A close during a long operation stops it and closes once it has unwound:
  // the database is never freed under the running code.
  if (DeferCloseWhileBusy(Busy(), this, event)) return;
  // Only a close that goes ahead saves the window position and search settings and releases the
  // session.
  SaveFormPosition(this);
  Fra_Search->SaveSettings();
  session_.Release();
  event->accept();
}

// ---- restore protection ----

void TFrm_Main::changeEvent(QEvent* event) {
  // The base handler runs first for every change.
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    // A language change only retranslates; it is never a minimise.
    Guarded("TFrm_Main::SwitchLanguage", [&] { RetranslateUi(); });
    return;
  }
  // Only a change into the minimised state is handled, and not while one is already being handled,
  // since the password dialog can cause further state changes.
  if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized) || minimising_) return;
  // Already locked, or no restore password wanted: a plain minimise.
  if (locked_ || !Options().restore_password) return;
  Guarded("TFrm_Main::Minimize", [&] {
    minimising_ = true;
    // The flag is reset on every exit, including an exception from the dialog or Lock.
    const auto reset = qScopeGuard([this] { minimising_ = false; });
    QString password;
    // The dialog's result is not checked: on cancel the password stays empty and Lock does
    // nothing, so the window is just minimised.
    Dialogs().InputQuery(this, tr("Protection"),
                         tr("Please enter a password which will be required to restore the application:"), password);
    Lock(password);
  });
}

void TFrm_Main::Lock(const QString& password) {
  // An empty password never locks, and a second lock keeps the first password.
  if (password.isEmpty() || locked_) return;
  restore_password_ = password;
  // Remembered so Unlock returns to the page that was shown.
  page_before_lock_ = pc_Main->currentIndex();
  // Every other window of the program (result, quality check, previews)
  // hides with the main window's content.
  hidden_by_lock_.clear();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == this || !window->isVisible()) continue;
    // Kept as guarded pointers, so windows destroyed while locked are skipped on unlock.
    hidden_by_lock_.emplace_back(window);
    window->hide();
  }
  locked_ = true;
  // With the menu bar and step buttons disabled, and ShowPage refusing while locked, only the lock
  // page is reachable.
  menuBar()->setEnabled(false);
  for (QToolButton* button : tab_buttons_) button->setEnabled(false);
  txt_Password->clear();
  pc_Main->setCurrentIndex(kPageLock);
  txt_Password->setFocus();
}

bool TFrm_Main::Unlock(const QString& password) {
  // Unlocking an unlocked window succeeds without a password.
  if (!locked_) return true;
  // The comparison ignores case: "Secret" unlocks a window locked with "secret".
  if (password.compare(restore_password_, Qt::CaseInsensitive) != 0) return false;
  locked_ = false;
  restore_password_.clear();
  menuBar()->setEnabled(true);
  for (QToolButton* button : tab_buttons_) button->setEnabled(true);
  // Back to the page shown before the lock.
  pc_Main->setCurrentIndex(page_before_lock_);
  for (const QPointer<QWidget>& window : hidden_by_lock_)
    if (window) window->show();
  hidden_by_lock_.clear();
  return true;
}

}  // namespace paravis
