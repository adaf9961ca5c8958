/*
 * Keeps the program's options in one process-wide record, reads and writes them through
 * ReadRegValue/WriteRegValue and the filing settings, and provides the options dialog that edits
 * them together with the list of engine hosts and their thread counts. Execute fills the host
 * table from the stored servers, reloads the options into the controls and runs the dialog
 * modally. On acceptance it stores the controls' options, while Apply has already stored the host
 * list. StartTest launches one detached thread per row that has threads, and each thread posts its
 * result back through a shared tWorkers record. A run counter and a deadline timer make late or
 * stale answers harmless. Row identity, test state, CPU and RAM figures live in item data roles,
 * which ShowTotals sums for the status bar.
 */
#include "shell/options_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "database/stats.h"  // FormatNumber
#include "scan/host_test.h"
#include "support/einfmsg.h"
#include "support/program_info.h"
#include "support/qt_paths.h"
#include "widgets/action_icons.h"
#include "widgets/actions.h"
#include "widgets/dialogs.h"
#include "widgets/slot_guard.h"

namespace paravis {
namespace {

// Translation context for Tr and TrStd, so the strings of these free functions are looked up under
// the same name as the dialog class.
constexpr char kContext[] = "TFrm_Options";

// Tr gives the translation as a QString; TrStd gives the same text as a std::string for StrFormat.
QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }
std::string TrStd(const char* text) { return Tr(text).toStdString(); }

// The single process-wide options record, built on first use with the default failed-files
// directory and every other field at its tOptions default; Options reads it, while LoadOptions and
// an accepted Execute overwrite it.
tOptions& OptionsRecord() {
  static tOptions options = [] {
    tOptions o;
    o.failed_files_dir = DefaultFailedFilesDir();
    return o;
  }();
  return options;
}

// Only the listed spellings of one and zero are understood, so any other text, including an empty
// one, yields dflt.
bool ToBool(const std::string& s, bool dflt) {
  if (s == "1" || s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "0" || s == "false" || s == "False" || s == "FALSE") return false;
  return dflt;
}

// The columns and item data of a host row.
enum { kColMachine = 0, kColThreads = 1, kColTest = 2, kColMap = 3 };
// Item data is kept on the machine column of each row; the id stays with its row while the sorted
// table reorders or loses rows, so test results find their row by id rather than by index.
constexpr int kRoleId = Qt::UserRole;
constexpr int kRoleToken = Qt::UserRole + 1;
constexpr int kRoleCa = Qt::UserRole + 2;
constexpr int kRoleKind = Qt::UserRole + 3;  // tHostTestResult::tKind, or none
constexpr int kRoleCpu = Qt::UserRole + 4;
constexpr int kRoleRam = Qt::UserRole + 5;

// Reads a byte-array item role back as a std::string; an unset role gives an empty string.
std::string Bytes(const QVariant& v) { return v.toByteArray().toStdString(); }

// A row's thread count as shown in its Threads cell; text that isn't a number counts as zero.
int RowCount(const QTreeWidgetItem* item) { return item->text(kColThreads).toInt(); }

// The row's test state (a tHostTestResult::tKind), or -1 when it has none.
int RowKind(const QTreeWidgetItem* item) {
  const QVariant v = item->data(kColMachine, kRoleKind);
  return v.isValid() ? v.toInt() : -1;
}

/// The row's path map (none when its cell is empty); throws
/// std::invalid_argument for one that is no "LOCAL:REMOTE".
tPathMap RowMap(const QTreeWidgetItem* item) {
  // Trimming first lets a cell holding only spaces mean no map rather than a parse error.
  const std::string map = PathOf(item->text(kColMap).trimmed());
  return map.empty() ? tPathMap{} : ParsePathMap(map);
}

// Case-insensitive, so a listed host spelled differently from ThisComputerName still counts as the
// local machine.
bool IsThisComputer(const QString& caption) {
  return caption.compare(QString::fromStdString(ThisComputerName()), Qt::CaseInsensitive) == 0;
}

}  // namespace

const tOptions& Options() { return OptionsRecord(); }

// Replaces the in-memory record with the stored values; the dialog's controls are not touched
// here.
void LoadOptions() { OptionsRecord() = ReadStoredOptions(); }

// Each value falls back on its own: a missing or unparsable RowPreLock, or one outside 0..23,
// becomes 8, and a ThumbZoom that is not a finite positive number becomes 1.0.
tOptions ReadStoredOptions() {
  tOptions o;
  const tFilingOptions filing = LoadFilingOptions();
  o.move_failed_files = filing.move_failed_files;
  o.failed_files_dir = filing.failed_files_dir;
  o.restore_password = ToBool(ReadRegValue("Options/Protection", "PwOnRestore", "0"), false);
  bool ok = false;
  const int lock = QString::fromStdString(ReadRegValue("Options/Memory", "RowPreLock", "8")).trimmed().toInt(&ok);
  o.row_pre_lock = ok && lock >= 0 && lock <= 23 ? lock : 8;
  const double zoom = QString::fromStdString(ReadRegValue("Options/View", "ThumbZoom", "1")).trimmed().toDouble(&ok);
  o.thumb_zoom = ok && std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
  return o;
}

void StoreOptions(const tOptions& options) {
  tFilingOptions filing;
  filing.move_failed_files = options.move_failed_files;
  filing.failed_files_dir = options.failed_files_dir;
  // An empty directory is replaced by the default and a trailing slash is added, e.g.
  // "/data/failed" is saved as "/data/failed/".
  if (filing.failed_files_dir.empty()) filing.failed_files_dir = DefaultFailedFilesDir();
  if (filing.failed_files_dir.back() != '/') filing.failed_files_dir.push_back('/');
  SaveFilingOptions(filing);
  WriteRegValue("Options/Protection", "PwOnRestore", options.restore_password ? "1" : "0");
  // The lock value is clamped to the slider's 0..23 range, and the zoom is written with 17
  // significant digits so ReadStoredOptions reads back the same double.
  WriteRegValue("Options/Memory", "RowPreLock", std::to_string(std::clamp(options.row_pre_lock, 0, 23)));
  WriteRegValue("Options/View", "ThumbZoom", QString::number(options.thumb_zoom, 'g', 17).toStdString());
}

// Changes only the zoom, both in the live record and in storage, without rewriting the other
// options; a non-finite or non-positive zoom is ignored.
void SetThumbZoom(double zoom) {
  if (!std::isfinite(zoom) || zoom <= 0) return;
  OptionsRecord().thumb_zoom = zoom;
  WriteRegValue("Options/View", "ThumbZoom", QString::number(zoom, 'g', 17).toStdString());
}

// Falls back to "localhost" when GetComputerName throws, so callers get a name instead of an
// exception.
std::string ThisComputerName() {
  try {
    return GetComputerName();
  } catch (const std::exception&) {
    return "localhost";
  }
}

// Example: 2400 MHz and 8,589,934,592 bytes give 8,589,934,592 / 1024 = 8,388,608 KB, shown with
// FormatNumber's thousands separators after "2400 MHz".
std::string OkText(int32_t cpu_freq, int64_t ram_physical) {
  // "%.0n": thousands separators, no decimals, rounded half to even.
  std::string kb = FormatNumber(std::nearbyint(double(ram_physical) / 1024.0));
  // Cuts FormatNumber's last three characters so that only the rounded whole number of kilobytes
  // remains.
  kb.resize(kb.size() - 3);
  return StrFormat(TrStd("O.k. - %d MHz / %s KB").c_str(), cpu_freq, kb.c_str());
}

namespace {

/// The row of a tested host: "*" or `local` through this computer's engine
/// server (started when none runs), any other host over the network with its
/// token and CA files. Blocks; never throws.
tHostTestResult TestHostRow(tZWServer server, bool local) {
  // A local row is tested through "*" whatever name it shows, so the test reaches this computer's
  // own engine server.
  if (local) server.host = "*";
  const tEngineHostTest test = TestEngineHost(server);
  using K = tHostTestResult::tKind;
  using tOutcome = tEngineHostTest::tOutcome;
  // Starts as an error carrying the test's own message and figures; kError keeps that message,
  // kNoPing replaces it, and kOk and kOutdated rewrite both kind and text.
  tHostTestResult r{K::kError, test.error, test.version.CPU_Freq, test.version.RAM_Physical};
  switch (test.outcome) {
    case tOutcome::kOk:
      r.kind = K::kOk;
      r.text = OkText(test.version.CPU_Freq, test.version.RAM_Physical) + ", " + FileReadingText(server, test);
      // A host that answered but refused the path map still counts as OK, only flagged; ShowResult
      // turns the flag into a warning icon.
      r.warning = test.map_check == tEngineHostTest::tMapCheck::kRefused;
      break;
    case tOutcome::kOutdated:
      r.kind = K::kOutdated;
      r.text = TrStd("outdated version!");
      break;
    case tOutcome::kNoPing:
      r.text = TrStd("bidirectional communication impossible!");
      break;
    case tOutcome::kError:
      break;
  }
  return r;
}

}  // namespace

// The test's worker threads and the window they report to. A worker queues its
// result to `receiver` under the lock; the window clears `receiver` under the
// lock before it dies, so no worker ever reaches a destroyed window. Workers
// are detached: an unreachable host may keep one waiting long after the
// window has given up on it.
struct TFrm_Options::tWorkers {
  // Guards receiver and running between the GUI thread and the workers.
  std::mutex mu;
  // Notified after each worker decrements running; the destructor waits on it.
  std::condition_variable ended;
  // The window's target for queued calls; null once the destructor has taken it.
  QObject* receiver = nullptr;
  // Workers started and not yet finished.
  int running = 0;
};

// Builds the actions first, then the two pages that use their texts and icons, then the buttons
// and timers, and only then loads the options into the controls the pages created; the selection
// connection also needs lv_Threads_, so this order is required.
TFrm_Options::TFrm_Options(QWidget* parent) : QDialog(parent), workers_(std::make_shared<tWorkers>()) {
  setObjectName("Frm_Options");
  setWindowTitle(tr("Options"));
  // Results are posted to this child object with a queued call, so HostTested runs in the GUI
  // thread; the destructor detaches it from the workers before deleting it.
  workers_->receiver = new QObject(this);

  const tActionMaker make(this);
  acn_add_ =
      make({"acn_add", QT_TR_NOOP("add"), QT_TR_NOOP("adds an additional DCOM-Zoomwell-Server (select)"), "list-add"},
           [this] { AskForHost(); });
  acn_AddName_ =
      make({.name = "acn_AddName", .text = QT_TR_NOOP("add manually"), .icon = "list-add"}, [this] { AskForHost(); });
  // Deleting the item removes it from the table; only the first selected row goes, and the table
  // allows one selection.
  acn_delete_ = make({.name = "acn_delete", .text = QT_TR_NOOP("remove"), .icon = "list-remove"}, [this] {
    const auto selected = lv_Threads_->selectedItems();
    if (!selected.isEmpty()) delete selected.first();
    RequestUpdateActions();
  });
  acn_up_ =
      make({.name = "acn_up", .text = QT_TR_NOOP("more Threads"), .icon = "go-up"}, [this] { IncThreadCount(1); });
  acn_down_ = make({.name = "acn_down", .text = QT_TR_NOOP("fewer Threads"), .icon = "go-down"},
                   [this] { IncThreadCount(-1); });
  acn_test_ = make({.name = "acn_test", .text = QT_TR_NOOP("test"), .icon = "system-run"}, [this] { StartTest(); });
  acn_Apply_ = make({.name = "acn_Apply", .text = QT_TR_NOOP("apply"), .icon = "dialog-ok"}, [this] { Apply(); });
  acn_Cancel_ =
      make({.name = "acn_Cancel", .text = QT_TR_NOOP("cancel"), .icon = "dialog-cancel"}, [this] { reject(); });
  acn_BrowseFailedDir_ = make({.name = "acn_BrowseFailedDir", .icon = "folder-open"}, [this] {
    std::string start = failed_dir_bytes_;
    // The browser starts at the stored directory unless the user has edited the field, in which
    // case it starts at the edited text.
    if (edt_FailedDirectory_->text() != failed_dir_shown_) start = PathOf(edt_FailedDirectory_->text());
    std::string chosen;
    if (!Dialogs().SelectDirectory(this, tr("Select the directory to which faulty images should be moved to:"), chosen,
                                   start))
      return;
    // A chosen directory gets a trailing slash, and both the byte path and its shown form are
    // updated, so ControlsToOptions treats the field as unedited.
    if (!chosen.empty() && chosen.back() != '/') chosen.push_back('/');
    failed_dir_bytes_ = chosen;
    failed_dir_shown_ = QPath(chosen);
    edt_FailedDirectory_->setText(failed_dir_shown_);
  });
  // Set after creation because the action description gave no text.
  acn_BrowseFailedDir_->setText(QStringLiteral("..."));
  acn_MoveFailedFiles_ = make({.name = "acn_MoveFailedFiles",
                               .text = QT_TR_NOOP("move faulty picture files into the following directory"),
                               .checkable = true});
  acn_RestorePwProtection_ = make({.name = "acn_RestorePwProtection",
                                   .text = QT_TR_NOOP("ask for password when minimizing or restoring the application"),
                                   .checkable = true});

  pc_Options_ = new QTabWidget(this);
  pc_Options_->setObjectName("pc_Options");
  auto* misc = new QWidget;
  misc->setObjectName("ts_Miscellaneous");
  BuildPageMisc(misc);
  auto* threads = new QWidget;
  threads->setObjectName("ts_Threads");
  BuildPageThreads(threads);
  pc_Options_->addTab(misc, tr("Miscellaneous"));
  pc_Options_->addTab(threads, tr("Threads"));

  auto* apply = new QPushButton(acn_Apply_->icon(), acn_Apply_->text());
  apply->setObjectName("btn_Apply");
  apply->setDefault(true);
  auto* cancel = new QPushButton(acn_Cancel_->icon(), acn_Cancel_->text());
  cancel->setObjectName("btn_Cancel");
  // The buttons only trigger the actions, and the Apply button mirrors acn_Apply_'s enabled state,
  // which UpdateActions sets.
  connect(apply, &QPushButton::clicked, acn_Apply_, &QAction::trigger);
  connect(cancel, &QPushButton::clicked, acn_Cancel_, &QAction::trigger);
  connect(acn_Apply_, &QAction::changed, apply, [apply, this] { apply->setEnabled(acn_Apply_->isEnabled()); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pc_Options_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog

  // A zero-interval single-shot timer merges any number of RequestUpdateActions calls made in one
  // pass of the event loop into a single UpdateActions run.
  update_timer_ = new QTimer(this);
  update_timer_->setSingleShot(true);
  update_timer_->setInterval(0);
  connect(update_timer_, &QTimer::timeout, this,
          [this] { Guarded("TFrm_Options.UpdateActions", [&] { UpdateActions(); }); });
  // Fires when a test run takes longer than deadline_ms_; StartTest connects its slot anew for
  // each run.
  deadline_timer_ = new QTimer(this);
  deadline_timer_->setSingleShot(true);

  // lv_Threads_ exists only after BuildPageThreads, so this connection must follow the page
  // construction.
  connect(lv_Threads_, &QTreeWidget::itemSelectionChanged, this, &TFrm_Options::RequestUpdateActions);

  // Created at program start: the options are loaded once here.
  LoadOptions();
  // The host table is still empty here; FillHostList fills it each time Execute runs.
  OptionsToControls(Options());
  UpdateActions();
}

TFrm_Options::~TFrm_Options() {
  // The receiver is swapped out under the lock, so any worker finishing later sees null and posts
  // nothing; the shared tWorkers record outlives the window because each worker holds its own
  // reference to it.
  QObject* receiver = nullptr;
  {
    std::unique_lock lock(workers_->mu);
    std::swap(receiver, workers_->receiver);
    // Give running tests a moment to end on their own; never wait for long.
    workers_->ended.wait_for(lock, std::chrono::milliseconds(500), [&] { return workers_->running == 0; });
  }
  delete receiver;  // drops the results queued to it already
}

void TFrm_Options::BuildPageMisc(QWidget* page) {
  auto* filing = new QGroupBox(tr(" Filing "));
  filing->setObjectName("gb_Filing");
  cb_MoveFailedFiles_ = new QCheckBox(acn_MoveFailedFiles_->text());
  cb_MoveFailedFiles_->setObjectName("cb_MoveFailedFiles");
  cb_MoveFailedFiles_->setToolTip(tr("moves undecodable imagefiles to the specified directory"));
  // Checkbox and action mirror each other; toggled is only emitted on a real change, so the pair
  // does not loop.
  connect(cb_MoveFailedFiles_, &QCheckBox::toggled, acn_MoveFailedFiles_, &QAction::setChecked);
  connect(acn_MoveFailedFiles_, &QAction::toggled, cb_MoveFailedFiles_, &QCheckBox::setChecked);
  edt_FailedDirectory_ = new QLineEdit;
  edt_FailedDirectory_->setObjectName("edt_FailedDirectory");
  auto* browse = new QToolButton;
  browse->setObjectName("btn_BrowseFailedDir");
  browse->setDefaultAction(acn_BrowseFailedDir_);
  auto* dir_row = new QHBoxLayout;
  dir_row->addWidget(edt_FailedDirectory_, 1);
  dir_row->addWidget(browse);
  auto* fl = new QVBoxLayout(filing);
  fl->addWidget(cb_MoveFailedFiles_);
  fl->addLayout(dir_row);

  auto* protection = new QGroupBox(tr(" Protection "));
  protection->setObjectName("gb_Protection");
  cb_RestorePwProtection_ = new QCheckBox(acn_RestorePwProtection_->text());
  cb_RestorePwProtection_->setObjectName("cb_RestorePwProtection");
  connect(cb_RestorePwProtection_, &QCheckBox::toggled, acn_RestorePwProtection_, &QAction::setChecked);
  connect(acn_RestorePwProtection_, &QAction::toggled, cb_RestorePwProtection_, &QCheckBox::setChecked);
  auto* pl = new QVBoxLayout(protection);
  pl->addWidget(cb_RestorePwProtection_);

  auto* memory = new QGroupBox(tr(" Memory Management "));
  memory->setObjectName("gb_Memory");
  tb_MemPreLock_ = new QSlider(Qt::Horizontal);
  tb_MemPreLock_->setObjectName("tb_MemPreLock");
  // Same 0..23 range as the stored RowPreLock value.
  tb_MemPreLock_->setRange(0, 23);
  tb_MemPreLock_->setPageStep(1);
  tb_MemPreLock_->setTickPosition(QSlider::TicksBelow);
  tb_MemPreLock_->setTickInterval(1);
  auto* left = new QLabel(tr("slower") + "\n" + tr("less consuming"));
  left->setObjectName("lbl_Slower");
  left->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* right = new QLabel(tr("faster") + "\n" + tr("more consuming"));
  right->setObjectName("lbl_Faster");
  auto* note =
      new QLabel(tr("changes to this value take effect when a new db is loaded (requires unload of current db)"));
  note->setObjectName("lbl_MemNote");
  auto* ml = new QGridLayout(memory);
  ml->addWidget(left, 0, 0);
  ml->addWidget(tb_MemPreLock_, 0, 1);
  ml->addWidget(right, 0, 2);
  ml->addWidget(note, 1, 0, 1, 3);
  ml->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(filing);
  layout->addWidget(protection);
  layout->addWidget(memory);
  layout->addStretch();
}

void TFrm_Options::BuildPageThreads(QWidget* page) {
  auto* bar = new QToolBar;
  bar->setObjectName("tb_Threads");
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(16, 16));
  auto* add = new QToolButton;
  add->setObjectName("btn_add");
  add->setDefaultAction(acn_add_);
  add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Clicking the button runs acn_add_, and its arrow opens a menu with acn_AddName_; both ask for
  // a host the same way.
  add->setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(add);
  menu->addAction(acn_AddName_);
  add->setMenu(menu);
  bar->addWidget(add);
  bar->addAction(acn_delete_);
  bar->addSeparator();
  bar->addAction(acn_up_);
  bar->addAction(acn_down_);
  bar->addSeparator();
  bar->addAction(acn_test_);

  lv_Threads_ = new QTreeWidget;
  lv_Threads_->setObjectName("lv_Threads");
  lv_Threads_->setColumnCount(4);
  lv_Threads_->setHeaderLabels({tr("Machine"), tr("Threads"), tr("Test"), tr("Path map")});
  lv_Threads_->headerItem()->setToolTip(
      kColMap, tr("For an engine host that sees this computer's pictures on shared storage: LOCAL:REMOTE, the folder "
                  "here and the same folder on the host (which must allow it with --allow-read). The host reads the "
                  "pictures below it itself instead of receiving them. Double-click it or press F2 to edit."));
  // Only the path map is edited: a double-click on it, or F2 on the current
  // row (eventFilter).
  lv_Threads_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A double-click edits only the path-map cell, and EditMap refuses rows of this computer.
  connect(lv_Threads_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
    if (column == kColMap) EditMap(item);
  });
  // F2 is caught in eventFilter.
  lv_Threads_->installEventFilter(this);
  lv_Threads_->setRootIsDecorated(false);
  lv_Threads_->setUniformRowHeights(true);
  lv_Threads_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows stay sorted by machine name and the header can't be clicked, so the order is fixed;
  // topLevelItem indexes follow this sorted order, not insertion order.
  lv_Threads_->setSortingEnabled(true);
  lv_Threads_->sortByColumn(kColMachine, Qt::AscendingOrder);
  lv_Threads_->header()->setSortIndicatorShown(false);
  lv_Threads_->header()->setSectionsClickable(false);
  lv_Threads_->setColumnWidth(kColMachine, fontMetrics().horizontalAdvance(QStringLiteral("M")) * 16);
  lv_Threads_->setColumnWidth(kColThreads, fontMetrics().horizontalAdvance(tr("Threads")) + 24);
  // Wide enough for the speed and memory of a test's answer; the rest of it
  // is in the cell's tool tip.
  lv_Threads_->setColumnWidth(
      kColTest,
      fontMetrics().horizontalAdvance(QString::fromStdString(OkText(88888, int64_t{888} << 30) + ", …")) + 32);
  lv_Threads_->header()->setStretchLastSection(true);
  lv_Threads_->setMinimumSize(fontMetrics().horizontalAdvance(QStringLiteral("M")) * 72, fontMetrics().height() * 14);

  auto* status = new QStatusBar;
  status->setObjectName("stat_Threads");
  status->setSizeGripEnabled(false);
  // Adds a labelled panel to the status bar and returns its value label, which ShowTotals fills.
  auto panel = [status](const QString& caption, const char* name) {
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(4, 0, 4, 0);
    l->addWidget(new QLabel(caption));
    auto* value = new QLabel;
    value->setObjectName(name);
    l->addWidget(value);
    status->addWidget(box, 1);
    return value;
  };
  lbl_Machines_ = panel(tr("Machines :"), "lbl_Machines");
  lbl_Threads_ = panel(tr("Threads :"), "lbl_Threads");
  lbl_Speed_ = panel(tr("Speed :"), "lbl_Speed");
  lbl_RAM_ = panel(tr("RAM :"), "lbl_RAM");

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(bar);
  layout->addWidget(lv_Threads_, 1);
  layout->addWidget(status);
  // Shows zero totals until a test reports an OK host.
  ShowTotals();
}

// The shown directory text and its byte path are kept together so ControlsToOptions can tell
// whether the user changed the field.
void TFrm_Options::OptionsToControls(const tOptions& o) {
  acn_MoveFailedFiles_->setChecked(o.move_failed_files);
  acn_RestorePwProtection_->setChecked(o.restore_password);
  failed_dir_bytes_ = o.failed_files_dir;
  failed_dir_shown_ = QPath(o.failed_files_dir);
  edt_FailedDirectory_->setText(failed_dir_shown_);
  tb_MemPreLock_->setValue(std::clamp(o.row_pre_lock, 0, 23));
}

// Starts from the live record so fields the dialog doesn't edit, such as thumb_zoom, keep their
// values.
tOptions TFrm_Options::ControlsToOptions() const {
  tOptions o = Options();
  o.move_failed_files = acn_MoveFailedFiles_->isChecked();
  o.restore_password = acn_RestorePwProtection_->isChecked();
  const QString text = edt_FailedDirectory_->text().trimmed();
  // An untouched field (compared before trimming) keeps the byte path it was shown from instead of
  // converting the displayed text back; a field cleared to blanks means the default directory.
  if (edt_FailedDirectory_->text() == failed_dir_shown_)
    o.failed_files_dir = failed_dir_bytes_;
  else if (text.isEmpty())
    o.failed_files_dir = DefaultFailedFilesDir();
  else
    o.failed_files_dir = PathOf(text);
  if (o.failed_files_dir.empty()) o.failed_files_dir = DefaultFailedFilesDir();
  // As in StoreOptions, the directory handed back ends in '/'.
  if (o.failed_files_dir.back() != '/') o.failed_files_dir.push_back('/');
  o.row_pre_lock = tb_MemPreLock_->value();
  return o;
}

// Options are reloaded from storage on every opening, so edits from a cancelled session are
// discarded; only an accepted dialog writes them and makes them live. Apply stores the host list
// before accepting, and the table is cleared afterwards either way, which also turns any
// still-running test into a stale run.
bool TFrm_Options::Execute() {
  FillHostList();
  pc_Options_->setCurrentIndex(0);
  LoadOptions();
  OptionsToControls(Options());
  UpdateActions();
  const bool applied = exec() == QDialog::Accepted;
  if (applied) {
    const tOptions o = ControlsToOptions();
    StoreOptions(o);
    OptionsRecord() = o;
  }
  ClearHostList();
  return applied;
}

void TFrm_Options::FillHostList() {
  ClearHostList();
  // An entry for "*" is listed under this computer's name and blank hosts are dropped; HostList
  // turns the local name back into "*".
  for (const tZWServer& s : GetZWSERVERs()) {
    std::string host = QString::fromStdString(s.host).trimmed().toStdString();
    if (host.empty()) continue;
    if (host == "*") host = ThisComputerName();
    AddThread(host, s.count, s.token_file, s.ca_file, s.map);
  }
  lv_Threads_->clearSelection();
  RequestUpdateActions();
}

// Clearing the table also ends any running test: with the timer stopped and test_running_ false, a
// later HostTested or TestDeadline of the old run returns early.
void TFrm_Options::ClearHostList() {
  ++test_run_;  // results still on their way belong to no row
  deadline_timer_->stop();
  test_running_ = false;
  pending_tests_ = 0;
  lv_Threads_->clear();
  ShowTotals();
  RequestUpdateActions();
}

// Adds a host row or, when a row with the same name (ignoring case) exists, selects that one
// instead; either way the selected row then gains one thread. A new row starts at clamp(count, 0,
// 10) - 1 so the final increment lands on the requested count: count 2 shows 2, count 12 shows 10,
// count 0 shows 0. A repeated host gains one thread unless it already has 10.
void TFrm_Options::AddThread(const std::string& host, int count, const std::string& token_file,
                             const std::string& ca_file, const tPathMap& map) {
  const QString name = QString::fromStdString(host);
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < lv_Threads_->topLevelItemCount() && !item; ++i)
    if (lv_Threads_->topLevelItem(i)->text(kColMachine).compare(name, Qt::CaseInsensitive) == 0)
      item = lv_Threads_->topLevelItem(i);
  if (!item) {
    item = new QTreeWidgetItem;
    item->setText(kColMachine, name);
    item->setIcon(kColMachine, ActionIcon("computer"));
    item->setText(kColThreads, QString::number(std::clamp(count, 0, 10) - 1));
    item->setTextAlignment(kColThreads, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(kColMachine, kRoleId, next_row_id_++);
    // Rows of this computer carry no token, CA or path map and are never made editable.
    if (!IsThisComputer(name)) {
      item->setData(kColMachine, kRoleToken, QByteArray::fromStdString(token_file));
      item->setData(kColMachine, kRoleCa, QByteArray::fromStdString(ca_file));
      QString tip = name;
      if (!token_file.empty()) tip += "\n" + tr("Token file:") + " " + QPath(token_file);
      if (!ca_file.empty()) tip += "\n" + tr("CA file:") + " " + QPath(ca_file);
      item->setToolTip(kColMachine, tip);
      item->setText(kColMap, QPath(PathMapText(map)));
      item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    lv_Threads_->addTopLevelItem(item);
  }
  lv_Threads_->setCurrentItem(item);
  item->setSelected(true);
  IncThreadCount(1);
}

void TFrm_Options::IncThreadCount(int delta) {
  // Acts on the selected row; a result outside 0..10 threads leaves the row unchanged.
  const auto selected = lv_Threads_->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  const int count = RowCount(item) + delta;
  if (count < 0 || count > 10) return;  // silently refused
  item->setText(kColThreads, QString::number(count));
  RequestUpdateActions();
}

// Rows of this computer become "*" without access files or map; a remote row's invalid path map
// aborts the whole list with an EInfMsg naming the host, so Apply stores nothing.
std::vector<tZWServer> TFrm_Options::HostList() const {
  std::vector<tZWServer> list;
  for (int i = 0; i < lv_Threads_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lv_Threads_->topLevelItem(i);
    tZWServer s;
    s.count = RowCount(item);
    if (IsThisComputer(item->text(kColMachine))) {
      s.host = "*";
    } else {
      s.host = item->text(kColMachine).toStdString();
      s.token_file = Bytes(item->data(kColMachine, kRoleToken));
      s.ca_file = Bytes(item->data(kColMachine, kRoleCa));
      try {
        s.map = RowMap(item);
      } catch (const std::invalid_argument& e) {
        throw EInfMsg("\"" + s.host + "\": " + e.what());
      }
    }
    list.push_back(std::move(s));
  }
  return list;
}

// Text containing '=' is refused with its own message before ParseEngineSpec sees it, and a parse
// failure becomes an EInfMsg. A local host is added under this computer's name, and a remote one
// with the token and CA of the first listed row that has a token file. A new row starts with 2
// threads; a host already listed gains one instead.
void TFrm_Options::AskForHost() {
  QString value = QString::fromStdString(ThisComputerName());
  if (!Dialogs().InputQuery(this, tr("Define Zoomwell-Server"), tr("Enter machinename or IP address :"), value)) return;
  const std::string text = value.trimmed().toStdString();
  if (text.empty()) return;
  if (text.find('=') != std::string::npos)
    throw EInfMsg(StrFormat(TrStd("\"%s\" is no machine name or IP address").c_str(), text.c_str()));
  tZWServer server;
  try {
    server = ParseEngineSpec(text);
  } catch (const std::invalid_argument& e) {
    throw EInfMsg(e.what());
  }
  if (server.host == "*" || IsThisComputer(QString::fromStdString(server.host))) {
    AddThread(ThisComputerName(), 2);
    return;
  }
  // A new remote host is reached with the access files of the hosts listed
  // already (one token usually serves all of a user's engine hosts).
  std::string token, ca;
  for (int i = 0; i < lv_Threads_->topLevelItemCount() && token.empty(); ++i) {
    const QTreeWidgetItem* item = lv_Threads_->topLevelItem(i);
    token = Bytes(item->data(kColMachine, kRoleToken));
    ca = Bytes(item->data(kColMachine, kRoleCa));
  }
  AddThread(server.host, 2, token, ca);
}

void TFrm_Options::EditMap(QTreeWidgetItem* item) {
  if (item && !IsThisComputer(item->text(kColMachine))) lv_Threads_->editItem(item, kColMap);
}

// F2 without modifiers edits the current row's path map and is consumed; every other event goes on
// to QDialog.
bool TFrm_Options::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lv_Threads_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
      EditMap(lv_Threads_->currentItem());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrm_Options::RequestUpdateActions() { update_timer_->start(); }

// Delete and the thread buttons need a selection, Test needs rows and no running test, and Apply
// needs at least one row, so an empty host list can't be stored.
void TFrm_Options::UpdateActions() {
  const bool selected = !lv_Threads_->selectedItems().isEmpty();
  const bool rows = lv_Threads_->topLevelItemCount() > 0;
  acn_delete_->setEnabled(selected);
  acn_up_->setEnabled(selected);
  acn_down_->setEnabled(selected);
  acn_test_->setEnabled(rows && !test_running_);
  acn_Apply_->setEnabled(rows);
}

// Linear search by row id; returns null when the row was deleted or the table cleared since the
// test started.
QTreeWidgetItem* TFrm_Options::ItemById(int row_id) const {
  for (int i = 0; i < lv_Threads_->topLevelItemCount(); ++i)
    if (lv_Threads_->topLevelItem(i)->data(kColMachine, kRoleId).toInt() == row_id) return lv_Threads_->topLevelItem(i);
  return nullptr;
}

// Each run gets a new number, which every worker and the deadline slot carry; HostTested and
// TestDeadline ignore calls whose number is no longer current.
void TFrm_Options::StartTest() {
  if (test_running_) return;
  const uint64_t run = ++test_run_;
  test_running_ = true;
  acn_test_->setEnabled(false);
  lv_Threads_->clearSelection();
  pending_tests_ = 0;
  for (int i = 0; i < lv_Threads_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_Threads_->topLevelItem(i);
    // Old results are cleared first so ShowTotals counts nothing until new answers arrive.
    item->setIcon(kColTest, QIcon());
    item->setText(kColTest, QString());
    item->setData(kColMachine, kRoleKind, QVariant());
  }
  ShowTotals();
  for (int i = 0; i < lv_Threads_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_Threads_->topLevelItem(i);
    // Rows with zero threads are not tested and keep an empty Test cell.
    if (RowCount(item) == 0) continue;
    ShowResult(item, {tHostTestResult::tKind::kConnecting, TrStd("Connecting..."), 0, 0});
    tZWServer server;
    server.host = item->text(kColMachine).toStdString();
    server.count = RowCount(item);
    server.token_file = Bytes(item->data(kColMachine, kRoleToken));
    server.ca_file = Bytes(item->data(kColMachine, kRoleCa));
    try {
      server.map = RowMap(item);
    } catch (const std::invalid_argument&) {
      // Tested without it; keeping the options names the wrong map.
    }
    const bool local = IsThisComputer(item->text(kColMachine));
    const int row_id = item->data(kColMachine, kRoleId).toInt();
    // pending_tests_ counts answers the GUI still expects, and running counts live worker threads;
    // both rise before the thread starts, so running is already counted when the worker decrements
    // it.
    ++pending_tests_;
    {
      std::lock_guard lock(workers_->mu);
      ++workers_->running;
    }
    // The worker works on copies and never reads the table; it holds its own reference to tWorkers
    // and posts only while receiver is set, under the same lock the destructor takes.
    std::thread([w = workers_, self = this, run, row_id, server, local] {
      const tHostTestResult result = TestHostRow(server, local);
      std::lock_guard lock(w->mu);
      if (w->receiver)
        QMetaObject::invokeMethod(
            w->receiver,
            [self, run, row_id, result] {
              Guarded("TFrm_Options.HostTested", [&] { self->HostTested(run, row_id, result); });
            },
            Qt::QueuedConnection);
      --w->running;
      w->ended.notify_all();
    }).detach();
  }
  // Drops the previous run's deadline slot before connecting one for this run.
  deadline_timer_->disconnect();
  connect(deadline_timer_, &QTimer::timeout, this,
          [this, run] { Guarded("TFrm_Options.TestDeadline", [&] { TestDeadline(run); }); });
  // With no row to test, for example when every row has zero threads, the run ends at once;
  // otherwise the deadline starts.
  if (pending_tests_ == 0)
    EndTest();
  else
    deadline_timer_->start(deadline_ms_);
}

// An answer counts toward the run even when its row was deleted meanwhile; a row is updated only
// while it still shows Connecting..., and the run ends with the last expected answer.
void TFrm_Options::HostTested(uint64_t run, int row_id, const tHostTestResult& result) {
  if (run != test_run_ || !test_running_) return;
  QTreeWidgetItem* item = ItemById(row_id);
  if (item && RowKind(item) == int(tHostTestResult::tKind::kConnecting)) ShowResult(item, result);
  if (--pending_tests_ <= 0) EndTest();
}

// Marks every row still connecting as failed and ends the run; the seconds are rounded up and at
// least 1, e.g. a deadline_ms_ of 2500 gives (2500 + 999) / 1000 = 3.
void TFrm_Options::TestDeadline(uint64_t run) {
  if (run != test_run_ || !test_running_) return;
  const std::string text =
      StrFormat(TrStd("no answer within %d seconds").c_str(), std::max(1, (deadline_ms_ + 999) / 1000));
  for (int i = 0; i < lv_Threads_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lv_Threads_->topLevelItem(i);
    if (RowKind(item) == int(tHostTestResult::tKind::kConnecting))
      ShowResult(item, {tHostTestResult::tKind::kError, text, 0, 0});
  }
  EndTest();
}

// With the timer stopped and test_running_ false, later HostTested or TestDeadline calls of this
// run return early.
void TFrm_Options::EndTest() {
  deadline_timer_->stop();
  test_running_ = false;
  pending_tests_ = 0;
  ShowTotals();
  RequestUpdateActions();
}

// Kind, CPU and RAM go into the row's item data as well as its cells, since ShowTotals and the run
// logic read them from there; an OK answer with the warning flag shows a warning icon, and kError
// an error icon.
void TFrm_Options::ShowResult(QTreeWidgetItem* item, const tHostTestResult& result) {
  using K = tHostTestResult::tKind;
  const char* icon = "dialog-error";
  switch (result.kind) {
    case K::kConnecting:
      icon = "network-transmit-receive";
      break;
    case K::kOk:
      icon = result.warning ? "dialog-warning" : "emblem-default";
      break;
    case K::kOutdated:
      icon = "dialog-warning";
      break;
    case K::kError:
      break;
  }
  item->setIcon(kColTest, ActionIcon(icon));
  item->setText(kColTest, QString::fromStdString(result.text));
  item->setToolTip(kColTest, QString::fromStdString(result.text));
  item->setData(kColMachine, kRoleKind, int(result.kind));
  item->setData(kColMachine, kRoleCpu, result.cpu_freq);
  item->setData(kColMachine, kRoleRam, qint64(result.ram_physical));
}

// row indexes the table in its current sorted order; an index outside it is ignored.
void TFrm_Options::SetRowTestResult(int row, const tHostTestResult& result) {
  if (row < 0 || row >= lv_Threads_->topLevelItemCount()) return;
  ShowResult(lv_Threads_->topLevelItem(row), result);
  ShowTotals();
}

void TFrm_Options::ShowTotals() {
  // Only hosts whose engine answered completely (current version, ping) count.
  int machines = 0, threads = 0;
  double mhz = 0, mb = 0;
  for (int i = 0; i < lv_Threads_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lv_Threads_->topLevelItem(i);
    if (RowKind(item) != int(tHostTestResult::tKind::kOk)) continue;
    ++machines;
    threads += RowCount(item);
    mhz += item->data(kColMachine, kRoleCpu).toDouble();
    // Each host's bytes are divided as integers, so partial megabytes are dropped per host:
    // 3,221,225,472 bytes add 3072, which shows as 3 GB.
    mb += double(item->data(kColMachine, kRoleRam).toLongLong() / 1048576);
  }
  lbl_Machines_->setText(QString::number(machines));
  lbl_Threads_->setText(QString::number(threads));
  // Speed is the sum of the OK hosts' MHz shown in GHz, e.g. 2400 + 3600 MHz gives 6 as formatted
  // by FormatNumber.
  lbl_Speed_->setText(QString::fromStdString(FormatNumber(mhz / 1000.0)) + " " + tr("GHz"));
  lbl_RAM_->setText(QString::fromStdString(FormatNumber(mb / 1024.0)) + " " + tr("GB"));
}

// The host list is stored before accept, so the dialog closes only after SetZWSERVERs has
// returned; a runtime_error from storing becomes an EInfMsg with the same text.
void TFrm_Options::Apply() {
  try {
    SetZWSERVERs(HostList());
  } catch (const std::runtime_error& e) {
    throw EInfMsg(e.what());
  }
  accept();
}

}  // namespace paravis
