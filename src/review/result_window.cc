/*
 * Builds and runs the result window: the rows of a list drawn by tResultModel and tThumbDelegate
 * on the left, the picture view and its metadata on the right, and a status line with two progress
 * bars below. BeginSearch, EndSearch, BeginOverview and ShowOverview each start with CleanUp and
 * set db_ and search_mode_. Show then binds the chosen source to the model: the search list, the
 * grouped list, or the database itself in the overview. The actions work on the shown list, and
 * UpdateActions alone decides which of them are enabled. A long operation counts itself in
 * operations_, so a close arriving meanwhile only sets cleanup_pending_, and the cleanup runs once
 * the operation ends.
 */
#include "review/result_window.h"

#include <sys/stat.h>

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "database/crc_repository.h"
#include "database/link_copies.h"
#include "database/pvi_types.h"
#include "database/thumb.h"
#include "fileops/db_file_operations.h"
#include "review/file_operations_dialog.h"
#include "review/keep_rules_dialog.h"
#include "review/live_tolerance_bar.h"
#include "review/metadata_panel.h"
#include "review/picture_view.h"
#include "review/quality_check.h"
#include "review/result_model.h"
#include "review/thumb_delegate.h"
#include "review/thumbnail_loader.h"
#include "search/duplicate_search.h"
#include "search/keep_rules.h"
#include "search/live_tolerance.h"
#include "search/review_file.h"
#include "search/search_priority.h"
#include "support/einfmsg.h"
#include "support/settings.h"
#include "widgets/actions.h"
#include "widgets/busy.h"
#include "widgets/dialogs.h"
#include "widgets/form_position.h"
#include "widgets/language.h"
#include "widgets/progress_kelm.h"
#include "widgets/slot_guard.h"

namespace paravis {
namespace {

// The settings section where ThumbSize, JPEGSize, Thumbnails, Metadata and FitPicture are read and
// written.
constexpr char kSection[] = "Frm_Result";
/// How long scrolling must rest before the rows in view get their thumbnails (ms).
constexpr int kThumbnailDelay = 40;

/// The list view of the rows: no type-ahead search (a million rows).
class tResultListView : public QListView {
 public:
  using QListView::QListView;
  // Typed letters do nothing instead of walking the rows looking for a matching name.
  void keyboardSearch(const QString&) override {}
};

// Indexed by the id of the sort radio buttons, which BuildControls creates in this same order.
// SelectedOrder maps the checked id through this table; for example, id 3 gives sotPicDim, the
// order BeginSearch preselects.
const SortOrderType kOrders[] = {SortOrderType::sotPath,   SortOrderType::sotDate,       SortOrderType::sotFileSize,
                                 SortOrderType::sotPicDim, SortOrderType::sotPicExtends, SortOrderType::sotCRC};

/// Counts an operation for its lifetime.
struct tCounted {
  // Increments on construction and decrements on destruction, so an early return or an exception
  // still restores the count. Used with operations_, which CleanUp and UpdateActions read to tell
  // that an operation is running.
  explicit tCounted(int& n) : n_(n) { ++n_; }
  ~tCounted() { --n_; }
  int& n_;
};

/// A number from the window's settings; `fallback` when missing or not a number.
int SettingInt(const char* name, int fallback) {
  bool ok = false;
  // The fallback is also the default of the read, so a missing entry parses to it. A stored text
  // that toInt rejects, such as letters, also gives the fallback.
  const int value = QString::fromStdString(ReadRegValue(kSection, name, std::to_string(fallback))).toInt(&ok);
  return ok ? value : fallback;
}

constexpr char kContext[] = "paravis::TFrm_Result";
// Only marked for translation here. It is translated with tr wherever it is shown, so the heading
// follows a language switch in changeEvent.
constexpr const char* kInfoHeading = QT_TRANSLATE_NOOP("paravis::TFrm_Result", "Date   |  CRC  |   Size");

// The searches' message "%d groups (%d files)" in the language of the window.
QString ShownMessage(const std::string& message) {
  // The trailing %c must match nothing, so sscanf returns exactly 2 only when the text ends after
  // "files)". The message must also equal GroupsMessage's own text. Example: "12 groups (30
  // files)" is shown translated, while "12 groups (30 files)!" makes sscanf return 3 and is shown
  // as it is.
  int groups = 0, files = 0;
  char rest = 0;
  if (std::sscanf(message.c_str(), "%d groups (%d files)%c", &groups, &files, &rest) == 2 &&
      message == GroupsMessage(groups, files))
    return QCoreApplication::translate("paravis::TFrm_Result", "%1 groups (%2 files)").arg(groups).arg(files);
  return QString::fromStdString(message);
}

// File names are byte strings; QFile::decodeName turns them into text the way Qt decodes local
// file names.
QString Decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// The window's file operations: the real ones, file by file under a
// cancellable progress dialog.
class tWindowFileOperations : public tFileOperations {
 public:
  // progress_ is built from files_, which works only because files_ is declared first and so is
  // constructed before progress_.
  explicit tWindowFileOperations(QWidget* parent) : progress_(files_, parent) {}
  bool Run(tFileOperationMode mode, const std::vector<std::string>& files, const std::string& destination,
           bool permanent, const std::string& title, tObjectOwningStringList& errors,
           const tFileGuard& guard) override {
    return progress_.Run(mode, files, destination, permanent, title, errors, guard);
  }

 private:
  tDbFileOperations files_;
  tFileOperationsWithProgress progress_;
};

}  // namespace

// file_operations_ is a factory: each FileOperation call gets a new tWindowFileOperations whose
// progress dialog has this window as parent.
TFrm_Result::TFrm_Result(tResultHost& host, QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      host_(host),
      file_operations_([this] { return std::make_unique<tWindowFileOperations>(this); }) {
  setObjectName("Frm_Result");
  // Room for both tool bars and a picture; the position saved last wins.
  resize(900, 600);
  setMinimumSize(630, 200);
  {
    // An empty thumbnail folder gives the loader no cache at all, rather than a cache on an empty
    // path.
    const std::string folder = DefaultThumbnailFolder();
    const int64_t cap =
        ThumbnailCacheCap(ReadRegValue("Options/Thumbnails", "CacheMB", std::to_string(kDefaultThumbnailCacheMB)));
    thumbnails_ = new tThumbnailLoader(folder.empty() ? nullptr : std::make_shared<tThumbnailCache>(folder, cap), this);
  }
  connect(thumbnails_, &tThumbnailLoader::Loaded, this, &TFrm_Result::ThumbnailLoaded);
  thumbnail_timer_.setSingleShot(true);
  thumbnail_timer_.setInterval(kThumbnailDelay);
  connect(&thumbnail_timer_, &QTimer::timeout, this,
          [this] { Guarded("TFrm_Result.RequestThumbnails", [&] { RequestThumbnails(); }); });
  // The order matters: BuildControls places the actions made by BuildActions, and BuildRuleActions
  // looks up tb_Top and the delete button's menu that BuildControls made.
  BuildActions();
  BuildControls();
  BuildRuleActions();
  BuildReviewState();
  BuildReviewKeys();
  // acn_Leave depends on whether the program is busy, so every change of the busy state recomputes
  // the actions.
  connect(&host_.Busy(), &tBusyState::BusyChanged, this, [this] { UpdateActions(); });
  const int thumb = SettingInt("ThumbSize", 100);
  // The stored size is clamped to the slider's 100..400 range. ThumbSizeChanged is called
  // explicitly because setValue emits nothing when the slider already holds 100, its initial
  // value.
  tb_ThumbSize->setValue(std::clamp(thumb, 100, 400));
  ThumbSizeChanged(tb_ThumbSize->value());
  const int jpeg = SettingInt("JPEGSize", 1);
  // Only the scales 1, 2, 4 and 8 exist; any other stored number, such as 3, falls back to 1:1.
  JpegSize(jpeg == 2 || jpeg == 4 || jpeg == 8 ? jpeg : 1);
  // Applies the stored checked state to the delegate and the loader once at start.
  ThumbnailsToggled(acn_Thumbnails->isChecked());
  SetFormPositionSaving(this);
  UpdateActions();
}

TFrm_Result::~TFrm_Result() {
  // Zeroed so that CleanUp runs in full instead of only setting cleanup_pending_, since no
  // operation end remains to run it later.
  operations_ = 0;
  CleanUp();
}

QListView& TFrm_Result::List() const { return *lb_Result; }

void TFrm_Result::BuildActions() {
  const tActionMaker make(this);
  // CleanUp unchecks this action under a QSignalBlocker, so resetting it never runs
  // GroupingToggled.
  acn_Grouping = make({.name = "acn_Grouping",
                       .text = QT_TR_NOOP("grouped"),
                       .hint = QT_TR_NOOP("compresses the groups"),
                       .icon = "view-list-tree",
                       .checkable = true},
                      [this] { GroupingToggled(acn_Grouping->isChecked()); });
  acn_QualityCheck = make({.name = "acn_QualityCheck", .text = QT_TR_NOOP("quality check"), .icon = "quality-check"},
                          [this] { QualityCheckExecute(); });
  acn_UnMark = make({"acn_UnMark", QT_TR_NOOP("deselect"),
                     QT_TR_NOOP("deselects all files which are marked for deletetion"), "edit-clear"},
                    [this] { UnMarkExecute(); });
  acn_Overkill = make({"acn_Overkill", QT_TR_NOOP("overkill"),
                       QT_TR_NOOP("marks all files, except the first one per group, to be deleted"), "overkill"},
                      [this] { OverkillExecute(); });
  acn_Delete = make({"acn_Delete", QT_TR_NOOP("delete"), QT_TR_NOOP("all marked files will be deleted"), "edit-delete"},
                    [this] { FileOperation(tFileOperationMode::Delete, false); });
  acn_DeletePermanently = make({"acn_DeletePermanently", QT_TR_NOOP("delete permanently..."),
                                QT_TR_NOOP("all marked files will be deleted for good, not moved to the trash")},
                               [this] { FileOperation(tFileOperationMode::Delete, true); });
  acn_Move = make(
      {"acn_Move", QT_TR_NOOP("move..."), QT_TR_NOOP("all marked files will be moved to a directory of your choice")},
      [this] { FileOperation(tFileOperationMode::Move, false); });
  acn_Copy = make(
      {"acn_Copy", QT_TR_NOOP("copy..."), QT_TR_NOOP("all marked files will be copied to a directory of your choice")},
      [this] { FileOperation(tFileOperationMode::Copy, false); });
  acn_RemoveFromCRC = make({.name = "acn_RemoveFromCRC",
                            .text = QT_TR_NOOP("remove selected file from crc blacklist"),
                            .hint = QT_TR_NOOP("removes this entry from the crc blacklist"),
                            .shortcut = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
                           [this] { RemoveFromCrcExecute(); });
  acn_MarkFile = make({"acn_MarkFile", QT_TR_NOOP("toggle \"to delete\"-status"),
                       QT_TR_NOOP("marks the selected file(s) to be deleted"), "edit-cut"},
                      [this] { MarkFileExecute(); });
  acn_RemoveGroup =
      make({.name = "acn_RemoveGroup", .text = QT_TR_NOOP("remove group from list"), .icon = "list-remove"},
           [this] { RemoveGroupExecute(); });
  acn_NotDuplicate = make({"acn_NotDuplicate", QT_TR_NOOP("not a duplicate"),
                           QT_TR_NOOP("the selected pictures are not duplicates of each other: later searches "
                                      "leave them apart"),
                           "list-remove-user"},
                          [this] { NotDuplicateExecute(); });
  acn_Thumbnails = make.Toggle({.name = "acn_Thumbnails",
                                .text = QT_TR_NOOP("picture thumbnails"),
                                .hint = QT_TR_NOOP("shows a small picture of each file beside its thumb"),
                                .icon = "image-x-generic",
                                .checkable = true,
                                .checked = SettingInt("Thumbnails", 1) != 0},
                               [this](bool on) { ThumbnailsToggled(on); });
  // Under the picture: its metadata beside that of its group's first member.
  acn_Metadata =
      make.Toggle({.name = "acn_Metadata",
                   .text = QT_TR_NOOP("metadata"),
                   .hint = QT_TR_NOOP("shows the picture's metadata beside that of the first picture of its group"),
                   .checked = SettingInt("Metadata", 1) != 0},
                  [this](bool on) {
                    // When the panel is shown, it is filled for the current row if that row is
                    // selected; otherwise -1 makes ShowMetadata clear it. While hidden,
                    // ShowMetadata returns early and reads no files.
                    pnl_Metadata->setVisible(on);
                    WriteRegValue(kSection, "Metadata", on ? "1" : "0");
                    const QModelIndex current = lb_Result->currentIndex();
                    ShowMetadata(lb_Result->selectionModel()->isSelected(current) ? current.row() : -1);
                  });
  acn_ExportResult =
      make({.name = "acn_ExportResult", .text = QT_TR_NOOP("export result to file"), .icon = "document-save-as"},
           [this] { ExportExecute(); });
  acn_SelectAll = make(
      {.name = "acn_SelectAll", .text = QT_TR_NOOP("select all"), .shortcut = QKeySequence(Qt::CTRL | Qt::Key_A)},
      [this] {
        // Selects only the published rows, 0 to rowCount()-1; a growth still pending is not
        // included.
        if (RowCount() > 0)
          lb_Result->selectionModel()->select(QItemSelection(model_->index(0), model_->index(model_->rowCount() - 1)),
                                              QItemSelectionModel::ClearAndSelect);
      });
  acn_HideImage =
      make({"acn_HideImage", QT_TR_NOOP("hide picture"), QT_TR_NOOP("hides the displayed picture"), "image-missing"},
           [this] { HideImageExecute(); });
  const char* const sizes[] = {"acn_1", "acn_2", "acn_4", "acn_8"};
  const char* const size_hints[] = {
      QT_TR_NOOP("display JPEG's in full size"), QT_TR_NOOP("display JPEG's in half size"),
      QT_TR_NOOP("display JPEG's in quarter size"), QT_TR_NOOP("display JPEG's in eighth size")};
  const QString size_texts[] = {"1:1", "1:2", "1:4", "1:8"};
  const char* const size_captions[] = {QT_TR_NOOP("JPEG size 1:1"), QT_TR_NOOP("JPEG size 1:2"),
                                       QT_TR_NOOP("JPEG size 1:4"), QT_TR_NOOP("JPEG size 1:8")};
  QAction** size_actions[] = {&acn_1, &acn_2, &acn_4, &acn_8};
  auto* jpeg_group = new QActionGroup(this);
  for (int i = 0; i < 4; ++i) {
    // i = 0..3 gives the scales 1, 2, 4 and 8 for acn_1..acn_8. The action group keeps exactly one
    // of them checked.
    const int scale = 1 << i;
    QAction* a = make({.name = sizes[i], .text = size_captions[i], .hint = size_hints[i], .checkable = true},
                      [this, scale] { JpegSize(scale); });
    // The buttons show the scale; the menu shows the caption.
    a->setIconText(size_texts[i]);
    jpeg_group->addAction(a);
    *size_actions[i] = a;
  }
  acn_ZoomOnScroll = make.Toggle(
      {"acn_ZoomOnScroll", QT_TR_NOOP("zoom on mousewheel scroll"), QT_TR_NOOP("zoom on mousewheel scroll"), "zoom-in"},
      [this](bool on) { IEV->SetWheelZooms(on); });
  // The picture fits the view by default, whole and with its proportions;
  // its real pixels are a click away.
  acn_FitPicture = make.Toggle({.name = "acn_FitPicture",
                                .text = QT_TR_NOOP("fit"),
                                .hint = QT_TR_NOOP("fit the picture into the view"),
                                .icon = "zoom-fit-best",
                                .checked = SettingInt("FitPicture", 1) != 0},
                               [this](bool on) {
                                 // The view's default for later pictures follows the toggle, and
                                 // the picture shown now is refitted or set to 100 % at once.
                                 IEV->SetFitByDefault(on);
                                 if (on)
                                   IEV->FitToView();
                                 else
                                   IEV->SetZoom(100);
                                 WriteRegValue(kSection, "FitPicture", on ? "1" : "0");
                               });
  acn_ActualSize =
      make({"acn_ActualSize", QT_TR_NOOP("100 %"), QT_TR_NOOP("show the picture at its real size"), "zoom-original"},
           [this] { IEV->SetZoom(100); });
  acn_AutoLevel =
      make({"acn_AutoLevel", QT_TR_NOOP("Auto Leveling"), QT_TR_NOOP("automatic color balance"), "color-management"},
           [this] {
             acn_AutoLevel->setEnabled(false);
             IEV->AutoLevel();
             // With last_shown_ reset, selecting the same row again loads the picture anew instead
             // of being skipped by ShowSelected.
             last_shown_ = -1;
             UpdateActions();
           });
  acn_SavePic =
      make({"acn_SavePic", QT_TR_NOOP("save picture"), QT_TR_NOOP("saves the picture as JPEG"), "document-save"});
  acn_OpenExtern = make(
      {.name = "acn_OpenExtern", .text = QT_TR_NOOP("open with default application"), .icon = "document-open"}, [this] {
        const QModelIndex current = lb_Result->currentIndex();
        if (tThumb* e = model_->Entry(current.row()))
          QDesktopServices::openUrl(QUrl::fromLocalFile(Decoded(e->GetFileName())));
      });
  acn_Minimize = make({"acn_Minimize", QT_TR_NOOP("minimize"), QT_TR_NOOP("minimizes the program"), "go-down"}, [this] {
    // With the password option on, the picture is blanked and the selection cleared before the
    // program is minimised.
    if (host_.PasswordOnMinimize()) HideImageExecute();
    host_.MinimizeApplication();
  });
  acn_StopProcess =
      make({"acn_StopProcess", QT_TR_NOOP("stop process"), QT_TR_NOOP("stops the current process"), "process-stop"},
           [this] { host_.StopProcess(); });
  acn_Leave = make({"acn_Leave", QT_TR_NOOP("back"),
                    QT_TR_NOOP("closes the window and cancels the current process if there is one"), "go-previous"},
                   [this] { close(); });
  acn_Priority = make({"acn_Priority", QT_TR_NOOP("Priority"), QT_TR_NOOP("Priority"), "preferences-system"});
  const char* const prio_names[] = {"acn_PriorityLow", "acn_PriorityLower", "acn_PriorityNormal", "acn_PriorityHigher",
                                    "acn_PriorityHigh"};
  const char* const prio_texts[] = {QT_TR_NOOP("Idle"), QT_TR_NOOP("Lower"), QT_TR_NOOP("Normal"), QT_TR_NOOP("Higher"),
                                    QT_TR_NOOP("High")};
  auto* prio_group = new QActionGroup(this);
  for (int i = 0; i < 5; ++i) {
    QAction* a = make({.name = prio_names[i], .text = prio_texts[i], .checkable = true}, [this, i] { SetPriority(i); });
    prio_group->addAction(a);
    priority_actions_[i] = a;
  }
  // Added to the window itself so their shortcuts work while it has focus; select-all sits on no
  // bar or menu.
  addActions({acn_SelectAll, acn_RemoveFromCRC});
}

void TFrm_Result::BuildControls() {
  // Top toolbar.
  auto* top = addToolBar(QString());
  top->setObjectName("tb_Top");
  SetTranslated(top, "windowTitle", kContext, QT_TR_NOOP("Result"));
  top->setMovable(false);
  top->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  top->addAction(acn_Grouping);
  top->addAction(acn_QualityCheck);
  top->addAction(acn_UnMark);
  top->addAction(acn_Overkill);
  // MenuButtonPopup: the button runs delete, and its arrow opens the other file operations.
  // BuildRuleActions later inserts the link actions after copy in this menu.
  delete_button_ = new QToolButton(top);
  delete_button_->setObjectName("tb_Delete");
  delete_button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  delete_button_->setDefaultAction(acn_Delete);
  delete_button_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* delete_menu = new QMenu(delete_button_);
  delete_menu->addAction(acn_DeletePermanently);
  delete_menu->addAction(acn_Move);
  delete_menu->addAction(acn_Copy);
  delete_menu->addSeparator();
  delete_menu->addAction(acn_RemoveFromCRC);
  delete_button_->setMenu(delete_menu);
  top->addWidget(delete_button_);
  auto* spacer = new QWidget(top);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  top->addWidget(spacer);
  // The window's own buttons at the right: icons, their captions as tips.
  for (QAction* a : {acn_Minimize, acn_StopProcess, acn_Leave}) {
    top->addAction(a);
    if (auto* button = qobject_cast<QToolButton*>(top->widgetForAction(a)))
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }

  // Left panel: thumb size, sort selector, rows, information line.
  auto* left = new QWidget;
  left->setObjectName("pnl_Left");
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(2, 2, 2, 2);
  tb_ThumbSize = new QSlider(Qt::Horizontal, left);
  tb_ThumbSize->setObjectName("tb_ThumbSize");
  // The slider value divided by 100 is the delegate's zoom; for example, 250 draws thumbs at 2.5
  // times.
  tb_ThumbSize->setRange(100, 400);
  tb_ThumbSize->setPageStep(10);
  tb_ThumbSize->setValue(100);
  SetTranslated(tb_ThumbSize, "toolTip", kContext, QT_TR_NOOP("thumb size"));
  connect(tb_ThumbSize, &QSlider::valueChanged, this,
          [this](int v) { Guarded("TFrm_Result.tb_ThumbSizeChange", [&] { ThumbSizeChanged(v); }); });
  auto* size_row = new QHBoxLayout;
  size_row->setContentsMargins(0, 0, 0, 0);
  size_row->addWidget(tb_ThumbSize, 1);
  auto* thumbnails_button = new QToolButton(left);
  thumbnails_button->setObjectName("tb_Thumbnails");
  thumbnails_button->setDefaultAction(acn_Thumbnails);
  thumbnails_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  thumbnails_button->setAutoRaise(true);
  size_row->addWidget(thumbnails_button);
  left_layout->addLayout(size_row);
  rg_Order = new QGroupBox(left);
  rg_Order->setObjectName("rg_Order");
  SetTranslated(rg_Order, "title", kContext, QT_TR_NOOP(" Sort by "));
  auto* grid = new QGridLayout(rg_Order);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(0);
  order_buttons_ = new QButtonGroup(rg_Order);
  const char* const orders[] = {QT_TR_NOOP("path + filename"), QT_TR_NOOP("file date"),
                                QT_TR_NOOP("file size"),       QT_TR_NOOP("picture -type/-size"),
                                QT_TR_NOOP("width && height"), QT_TR_NOOP("CRC32")};
  for (int i = 0; i < 6; ++i) {
    auto* b = new QRadioButton(rg_Order);
    SetTranslated(b, "text", kContext, orders[i]);
    b->setObjectName(QStringLiteral("rg_Order_%1").arg(i));
    order_buttons_->addButton(b, i);
    // i % 3 is the row and i / 3 the column, giving two columns of three: ids 0..2 on the left and
    // 3..5 on the right.
    grid->addWidget(b, i % 3, i / 3);
  }
  order_buttons_->button(0)->setChecked(true);
  // UpdateActions enables the sort box later, in the overview or while grouping is on.
  rg_Order->setEnabled(false);
  connect(order_buttons_, &QButtonGroup::idClicked, this,
          [this](int id) { Guarded("TFrm_Result.rg_OrderClick", [&] { OrderClicked(id); }); });
  left_layout->addWidget(rg_Order);

  // Shown only when SetLiveSearch receives a live search. Its tolerance changes regroup the result
  // through LiveRegroup.
  live_bar_ = new tLiveToleranceBar(left);
  live_bar_->hide();
  connect(live_bar_, &tLiveToleranceBar::ToleranceChanged, this, [this](int color, int disturbance) {
    Guarded("TFrm_Result.LiveRegroup", [&] { LiveRegroup(color, disturbance); });
  });
  connect(live_bar_, &tLiveToleranceBar::SearchRequested, this, &TFrm_Result::LiveSearchRequested);
  left_layout->addWidget(live_bar_);

  model_ = new tResultModel(this);
  delegate_ = new tThumbDelegate(this);
  lb_Result = new tResultListView(left);
  lb_Result->setObjectName("lb_Result");
  lb_Result->setModel(model_);
  lb_Result->setItemDelegate(delegate_);
  // With uniform sizes, the view measures one row for all of them. SinglePass lays out every row
  // at once instead of in batches.
  lb_Result->setUniformItemSizes(true);
  lb_Result->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lb_Result->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lb_Result->setContextMenuPolicy(Qt::ActionsContextMenu);
  lb_Result->setLayoutMode(QListView::SinglePass);
  lb_Result->addAction(acn_MarkFile);
  auto* sep = new QAction(lb_Result);
  sep->setSeparator(true);
  lb_Result->addAction(sep);
  lb_Result->addAction(acn_RemoveGroup);
  lb_Result->addAction(acn_NotDuplicate);
  lb_Result->addAction(acn_ExportResult);
  auto* sep2 = new QAction(lb_Result);
  sep2->setSeparator(true);
  lb_Result->addAction(sep2);
  lb_Result->addAction(acn_Thumbnails);
  // The list's own key events drive key_held_ in eventFilter; its viewport's resizes restart the
  // thumbnail timer.
  lb_Result->installEventFilter(this);
  // The rows in view change: their thumbnails are asked for once it rests.
  lb_Result->viewport()->installEventFilter(this);
  // Each change of the rows in view restarts the single-shot timer, so thumbnails are requested
  // only once scrolling, resets, insertions and layout changes have rested for kThumbnailDelay ms.
  const auto rows_moved = [this] { thumbnail_timer_.start(); };
  connect(lb_Result->verticalScrollBar(), &QScrollBar::valueChanged, this, rows_moved);
  connect(model_, &QAbstractItemModel::modelReset, this, rows_moved);
  connect(model_, &QAbstractItemModel::rowsInserted, this, rows_moved);
  connect(model_, &QAbstractItemModel::layoutChanged, this, rows_moved);
  // The model's ItemIndex and SelectRow, called by the bound list, work on the view's own
  // selection.
  model_->SetSelectionModel(lb_Result->selectionModel());
  connect(lb_Result->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { Guarded("TFrm_Result.lb_ResultClick", [&] { ShowSelected(); }); });
  connect(lb_Result->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
  // A click on the row that is already current changes no current index, so clicked also calls
  // ShowSelected. Its last_shown_ check still skips a row that is already shown.
  connect(lb_Result, &QListView::clicked, this,
          [this] { Guarded("TFrm_Result.lb_ResultClick", [&] { ShowSelected(); }); });
  left_layout->addWidget(lb_Result, 1);
  auto* info = new QWidget(left);
  info->setObjectName("pnl_Info");
  auto* info_layout = new QHBoxLayout(info);
  info_layout->setContentsMargins(2, 0, 2, 0);
  lbl_Info1 = new QLabel(tr(kInfoHeading), info);
  lbl_Info1->setObjectName("lbl_Info1");
  info_layout->addWidget(lbl_Info1);
  left_layout->addWidget(info);

  // Right panel: picture toolbar and the picture view.
  auto* right = new QWidget;
  right->setObjectName("pnl_Right");
  auto* right_layout = new QVBoxLayout(right);
  right_layout->setContentsMargins(0, 0, 0, 0);
  auto* pic_bar = new QToolBar(right);
  pic_bar->setObjectName("tb_Picture");
  pic_bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  pic_bar->addAction(acn_HideImage);
  priority_button_ = new QToolButton(pic_bar);
  priority_button_->setObjectName("tb_Priority");
  priority_button_->setDefaultAction(acn_Priority);
  priority_button_->setPopupMode(QToolButton::InstantPopup);
  auto* prio_menu = new QMenu(priority_button_);
  for (QAction* a : priority_actions_) prio_menu->addAction(a);
  priority_button_->setMenu(prio_menu);
  pic_bar->addWidget(priority_button_);
  pic_bar->addSeparator();
  for (QAction* a : {acn_1, acn_2, acn_4, acn_8}) {
    pic_bar->addAction(a);
    if (auto* button = qobject_cast<QToolButton*>(pic_bar->widgetForAction(a)))
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  pic_bar->addSeparator();
  pic_bar->addAction(acn_FitPicture);
  pic_bar->addAction(acn_ActualSize);
  pic_bar->addAction(acn_ZoomOnScroll);
  pic_bar->addAction(acn_AutoLevel);
  pic_bar->addAction(acn_SavePic);
  pic_bar->addSeparator();
  pic_bar->addAction(acn_Metadata);
  if (auto* button = qobject_cast<QToolButton*>(pic_bar->widgetForAction(acn_Metadata)))
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  right_layout->addWidget(pic_bar);
  IEV = new tPictureView(right);
  IEV->setObjectName("IEV");
  IEV->SetFitByDefault(acn_FitPicture->isChecked());
  IEV->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto add_sep = [this] {
    auto* s = new QAction(IEV);
    s->setSeparator(true);
    IEV->addAction(s);
  };
  IEV->addAction(acn_OpenExtern);
  add_sep();
  IEV->addAction(acn_HideImage);
  add_sep();
  IEV->addActions({acn_1, acn_2, acn_4, acn_8});
  add_sep();
  IEV->addActions({acn_AutoLevel, acn_SavePic});
  add_sep();
  IEV->addAction(acn_Metadata);
  connect(IEV, &tPictureView::Loaded, this, [this](bool ok) { PictureLoaded(ok); });
  connect(IEV, &tPictureView::Progress, this, [this](int percent) { pb_Picture_->SetPosition(percent); });
  connect(IEV, &tPictureView::DoubleClicked, acn_OpenExtern, &QAction::trigger);
  right_layout->addWidget(IEV, 1);
  // The shown picture's metadata beside that of its group's first member.
  pnl_Metadata = new tMetadataPanel(right);
  pnl_Metadata->setVisible(acn_Metadata->isChecked());
  right_layout->addWidget(pnl_Metadata);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter1");
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({ScreenScale(200) + 100, 400});
  // Moving the splitter repaints the rows and passes the change on through ReviewChanged.
  connect(splitter, &QSplitter::splitterMoved, this, [this] { RepaintList(); });
  setCentralWidget(splitter);

  // Status bar: the message, the picture-loading bar, the main progress.
  auto* bar = statusBar();
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(true);
  status0_ = new QLabel(bar);
  status0_->setObjectName("pnl_Status0");
  status0_->setAlignment(Qt::AlignCenter);
  status0_->setMinimumWidth(ScreenScale(200));
  bar->addWidget(status0_, 1);
  pb_Picture_ = new tProgressKELM(bar);
  pb_Picture_->setObjectName("pb_Picture");
  pb_Picture_->SetMaximum(100);
  pb_Picture_->SetPosition(0);
  pb_Picture_->setFixedWidth(ScreenScale(100));
  bar->addPermanentWidget(pb_Picture_);
  pb_Main_ = new tProgressKELM(bar);
  pb_Main_->setObjectName("pb_Main");
  // A maximum of 0 until SetMainProgress gives one.
  pb_Main_->SetMaximum(0);
  pb_Main_->setFixedWidth(ScreenScale(50));
  bar->addPermanentWidget(pb_Main_);
}

// ---- the list source ----

void TFrm_Result::Show(TGroupedThumbList* list) {
  // The previous list is unbound first, so it no longer reports counts to the model.
  if (shown_ && shown_ != list) shown_->Bind(nullptr);
  shown_ = list;
  // Three sources are possible: the given list, the database in the overview (a database without
  // search mode), or none. Each count_of reads the source's count at the moment of the call, which
  // Entry uses to avoid reading dropped rows.
  if (list) {
    model_->SetSource(list, [list] { return list->Count(); });
    list->Bind(model_);
  } else if (db_ && !search_mode_) {
    tPVI* db = db_;
    model_->SetSource(db, [db] { return db->GetCount(); });
  } else {
    model_->SetSource(nullptr, {});
  }
  // A new source may put another entry at the same row number, so the next ShowSelected must load
  // it anew.
  last_shown_ = -1;
}

IThumbListAccessor* TFrm_Result::Source() const { return model_->Source(); }

int32_t TFrm_Result::RowCount() const { return model_->rowCount(); }

std::string TFrm_Result::SelectedName() const {
  const QModelIndex current = lb_Result->currentIndex();
  // Empty unless the current row exists, is selected and lies within the published rows.
  if (!Source() || !current.isValid() || !lb_Result->selectionModel()->isSelected(current) ||
      current.row() >= RowCount())
    return {};
  return Source()->GetItemFileName(current.row());
}

void TFrm_Result::SelectByName(const std::string& name) {
  // Entries of the exact-copy search have empty names: an empty name
  // stands for no row.
  const int32_t row = name.empty() || !Source() ? -1 : Source()->ItemIndexOfFileName(name);
  // A row the source knows but the model has not yet published is treated as no row: the selection
  // and the current index are cleared.
  if (row >= 0 && row < RowCount()) {
    lb_Result->selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
    lb_Result->scrollTo(model_->index(row));
  } else {
    lb_Result->selectionModel()->clearSelection();
    lb_Result->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
  }
  last_shown_ = -1;
}

SortOrderType TFrm_Result::SelectedOrder() const {
  const int index = order_buttons_->checkedId();
  // No checked button gives -1 and throws, as does any id outside the six orders.
  if (index < 0 || index >= 6)
    throw std::runtime_error(StrFormat("TFrm_Result.SortTypeOf_rg_Order: unhandled Index: %d", index));
  return kOrders[index];
}

// ---- entry points ----

std::shared_ptr<TGroupedThumbList> TFrm_Result::BeginSearch(tPVI& db, const tSearchParams& compared_as) {
  // Two lists are used. search_list_ is shared with the caller, who fills it, and grouped_list_ is
  // built here by RegroupInto on first demand, which grouped_done_ = false asks for.
  CleanUp();
  // Only how pictures are compared is kept; what the search pointed to is not.
  compared_as_ = compared_as;
  compared_as_.not_duplicates = nullptr;
  compared_as_.hidden_pairs = nullptr;
  hidden_pairs_ = 0;
  db_ = &db;
  search_mode_ = true;
  idle_ = false;
  SetTranslated(this, "windowTitle", kContext, QT_TR_NOOP("Duplicates"));
  // Button 3 (sotPicDim) becomes the second order once grouping is switched on; the box itself
  // stays disabled until then.
  order_buttons_->button(3)->setChecked(true);
  rg_Order->setEnabled(false);
  search_list_ = std::make_shared<TGroupedThumbList>(nullptr, true);
  grouped_list_ = std::make_unique<TGroupedThumbList>(nullptr, true);
  grouped_done_ = false;
  grouped_computations_ = 0;
  search_message_.clear();
  grouped_message_.clear();
  Show(search_list_.get());
  IEV->Blank();
  pnl_Metadata->Clear();
  // An empty name selects nothing, so selection and current row are cleared.
  SelectByName({});
  SetStatusText({});
  show();
  UpdateActions();
  return search_list_;
}

void TFrm_Result::EndSearch(const TGroupedThumbList* list, const std::string& message) {
  // Only the running search may end the search state. A list from an earlier search, or any list
  // after CleanUp reset search_list_, is ignored.
  if (!list || list != search_list_.get()) return;
  // Publishes a growth still held back by the model's timer, so the final count shows together
  // with the message.
  model_->Flush();
  idle_ = true;
  search_message_ = message;
  SetStatusText(SearchStatus(false));
  // From now on the review is kept for the next start.
  review_file_ = ReviewFilePath(db_->FileName());
  ReviewChanged();
  UpdateActions();
}

void TFrm_Result::SetLiveSearch(std::unique_ptr<tLiveSearch> live, int32_t color, int32_t disturbance) {
  live_ = std::move(live);
  // A null live search hides the bar; otherwise the bar gets the search's ranges and the
  // tolerances in force.
  if (live_) live_bar_->SetRange(live_->MaxColor(), live_->MaxDisturbance(), color, disturbance);
  live_bar_->setVisible(live_ != nullptr);
}

void TFrm_Result::LiveRegroup(int color, int disturbance) {
  // Regrouping needs an idle, finished search with both lists, and no file operation or regrouping
  // under way.
  if (!live_ || !db_ || !idle_ || operations_ > 0 || !search_list_ || !grouped_list_) return;
  const std::string remembered = SelectedName();
  const bool grouped = shown_ && shown_ == grouped_list_.get();
  tBusyScope busy(host_.Busy());
  // The shown list is unbound before both lists are freed, so the model never reads an entry being
  // freed.
  Show(nullptr);
  grouped_list_->FreeEntriesAndClear();
  grouped_done_ = false;
  search_list_->FreeEntriesAndClear();
  // The live search refills search_list_ and its message for the new tolerances. compared_as_
  // takes them too, so later groupings compare the same way.
  live_->Regroup(*db_, color, disturbance, *search_list_, search_message_);
  compared_as_.color_tolerance = color;
  compared_as_.disturbance_tolerance = disturbance;
  // A grouped view stays grouped: it is recomputed in the selected order. Otherwise the new search
  // list is shown directly.
  if (grouped) {
    RegroupInto(SelectedOrder());
  } else {
    Show(search_list_.get());
    SetStatusText(SearchStatus(false));
  }
  SelectByName(remembered);
  ReviewChanged();
  UpdateActions();
}

void TFrm_Result::BeginOverview(tPVI& db) {
  CleanUp();
  db_ = &db;
  search_mode_ = false;
  idle_ = true;
  SetTranslated(this, "windowTitle", kContext, QT_TR_NOOP("Database - overview"));
  // The overview starts with no deletion marks, sorted by path, which matches radio button 0
  // checked here.
  db.ClearDeleteMarks();
  order_buttons_->button(0)->setChecked(true);
  rg_Order->setEnabled(true);
  db.Sortieren(SortOrderType::sotPath);
  Show(nullptr);
  IEV->Blank();
  pnl_Metadata->Clear();
  SelectByName({});
  lb_Result->scrollToTop();
  SetStatusText({});
  show();
  UpdateActions();
}

void TFrm_Result::ShowOverview(tPVI& db) {
  BeginOverview(db);
  // Application modal while the local loop runs. The loop ends when Closing emits Closed, and it
  // is entered only if show() left the window visible.
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  connect(this, &TFrm_Result::Closed, &loop, &QEventLoop::quit);
  if (isVisible()) loop.exec();
  setWindowModality(Qt::NonModal);
  CleanUp();
}

void TFrm_Result::CleanUp() {
  // Returns early while operations_ counts an operation; that operation calls CleanUp again when
  // it ends.
  if (operations_ > 0) {
    // A delete, move or copy still works on the entries: clean up after it.
    cleanup_pending_ = true;
    return;
  }
  cleanup_pending_ = false;
  // The last change of the review reaches its file; the undo steps refer to
  // the records of the database that goes.
  FlushReview();
  review_file_.clear();
  undo_.Clear();
  if (quality_) quality_->Detach();
  {
    // Blocked so that unchecking does not run GroupingToggled on lists about to go.
    const QSignalBlocker block(acn_Grouping);
    acn_Grouping->setChecked(false);
  }
  rg_Order->setEnabled(false);
  if (shown_) shown_->Bind(nullptr);
  shown_ = nullptr;
  model_->SetSource(nullptr, {});
  search_list_.reset();
  grouped_list_.reset();
  grouped_done_ = false;
  SetLiveSearch(nullptr, 0, 0);
  thumbnails_->Clear();
  // Only the overview's database had default thumbs handed out to the model, so only then are they
  // cleared.
  if (db_ && !search_mode_) db_->ClearDefaultThumbs();
  db_ = nullptr;
  search_mode_ = false;
  idle_ = true;
  // Nothing of the last picture stays: neither it nor its line below it.
  ForgetShownPicture();
  UpdateActions();
}

void TFrm_Result::SetStatusText(const QString& text) { status0_->setText(text); }

QString TFrm_Result::StatusText() const { return status0_->text(); }

void TFrm_Result::SetMainProgress(int64_t maximum, int64_t position) {
  // On a new maximum, the position is first set to 0 so the bar never holds a position above its
  // new maximum.
  if (maximum != pb_Main_->maximum()) {
    pb_Main_->SetPosition(0);
    pb_Main_->SetMaximum(maximum);
  }
  pb_Main_->SetPosition(position);
  const QDateTime now = QDateTime::currentDateTime();
  // The end time is extrapolated from the elapsed time and the share done, recalculated at most
  // every 3 s. Example: 60 s after the start, at 25 of 100, the end is the start plus 60 × 100 /
  // 25 = 240 s, so 180 s remain and the text reads "-0:03:00" followed by the end's clock time.
  // Both values at 0 restart the measurement and clear the text.
  if (maximum != 0 || position != 0) {
    if (!estimate_start_.isValid()) estimate_start_ = now;
    if (!last_estimate_.isValid() || last_estimate_.msecsTo(now) > 3000) {
      const qint64 elapsed = estimate_start_.msecsTo(now);
      const QDateTime end =
          position == 0 ? now : estimate_start_.addMSecs(qint64(double(elapsed) * double(maximum) / double(position)));
      const qint64 remaining = std::max<qint64>(0, now.secsTo(end));
      const QString left = QStringLiteral("%1:%2:%3")
                               .arg(remaining / 3600)
                               .arg(remaining / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(remaining % 60, 2, 10, QLatin1Char('0'));
      SetStatusText(QStringLiteral("-%1 (%2)").arg(left, QLocale().toString(end.time(), QLocale::LongFormat)));
      last_estimate_ = now;
    }
  } else {
    estimate_start_ = now;
    last_estimate_ = QDateTime();
    SetStatusText({});
  }
}

// ---- actions and their rules ----

void TFrm_Result::UpdateActions() {
  const int32_t rows = RowCount();
  const bool list = rows > 0;
  const bool searching_idle = search_mode_ && idle_ && shown_ && operations_ == 0;
  auto* selection = lb_Result->selectionModel();
  const bool any_selected = selection->hasSelection();
  // Counted only up to 2, since the rules below only ask whether exactly one row or more than one
  // row is selected.
  int32_t selected_rows = 0;
  for (const QItemSelectionRange& r : selection->selection()) {
    selected_rows += r.height();
    if (selected_rows > 1) break;
  }
  acn_Grouping->setEnabled(searching_idle && (list || acn_Grouping->isChecked()));
  acn_QualityCheck->setEnabled(search_mode_ && shown_ && list && operations_ == 0);
  acn_Overkill->setEnabled(searching_idle && list);
  // File operations need a database only: in the overview they take the database's marked records.
  acn_Delete->setEnabled(db_ && operations_ == 0);
  acn_DeletePermanently->setEnabled(db_ && operations_ == 0);
  acn_Move->setEnabled(db_ && operations_ == 0);
  acn_Copy->setEnabled(db_ && operations_ == 0);
  tThumb* current = any_selected ? model_->Entry(lb_Result->currentIndex().row()) : nullptr;
  acn_RemoveFromCRC->setEnabled(current && current->IsInCrcList());
  acn_MarkFile->setEnabled(any_selected);
  acn_RemoveGroup->setEnabled(searching_idle && selected_rows == 1);
  acn_ExportResult->setEnabled(searching_idle && list);
  acn_NotDuplicate->setEnabled(search_mode_ && idle_ && selected_rows > 1);
  acn_HideImage->setEnabled(!IEV->IsEmpty());
  acn_AutoLevel->setEnabled(!IEV->IsEmpty());
  acn_SavePic->setEnabled(false);
  acn_OpenExtern->setEnabled(any_selected && list);
  // During a search, back stays enabled even while busy, because closing stops the process.
  // Otherwise it waits until the program is no longer busy.
  acn_Leave->setEnabled(!host_.Busy().IsBusy() || search_mode_);
  const bool running = search_mode_ && !idle_;
  acn_Priority->setEnabled(running);
  const tSearchPriority in_force = SearchPriority();
  for (int i = 0; i < 5; ++i) {
    priority_actions_[i]->setEnabled(running);
    priority_actions_[i]->setChecked(int(in_force) == i);
  }
  // The sort box needs an idle window with a database and no operation running, and during a
  // search also grouping switched on.
  rg_Order->setEnabled(operations_ == 0 && idle_ && db_ && (!search_mode_ || acn_Grouping->isChecked()));
  UpdateRuleActions(searching_idle && list);
  UpdateReviewKeys(searching_idle && list);
  if (!acn_Undo) return;  // still being built
  acn_Undo->setEnabled(undo_.CanUndo() && operations_ == 0 && idle_);
  acn_Undo->setText(undo_.CanUndo() ? tr("undo: %1").arg(QString::fromStdString(undo_.Text())) : tr("undo"));
  // The tool bar's button keeps its short name (a long step would push it
  // out of the bar); its tool tip says what would be undone.
  acn_Undo->setIconText(tr("undo"));
  acn_Undo->setToolTip(acn_Undo->text());
  if (quality_) quality_->SetUndo(acn_Undo->isEnabled(), undo_.Text());
}

void TFrm_Result::RepaintList() {
  lb_Result->viewport()->update();
  ReviewChanged();
}

void TFrm_Result::ShowSelected() {
  const QModelIndex current = lb_Result->currentIndex();
  // Nothing is loaded for an unselected current row, for the row already shown, or while a key is
  // held: key navigation loads only on release, see eventFilter.
  if (!current.isValid() || !lb_Result->selectionModel()->isSelected(current) || current.row() == last_shown_ ||
      key_held_ || RowCount() == 0) {
    UpdateActions();
    return;
  }
  tThumb* entry = model_->Entry(current.row());
  if (!entry) return;
  last_shown_ = current.row();
  // The size is shown in KB with two decimals; for example, 3072 bytes show as "3.00 KB".
  lbl_Info1->setText(QStringLiteral("%1  |  %2  |  %3 KB")
                         .arg(QString::fromStdString(entry->GetFileDate()), QString::fromStdString(entry->GetCRC()),
                              QLocale().toString(entry->GetFileSize() / 1024.0, 'f', 2)));
  // Saved so that PictureLoaded or ForgetShownPicture can restore it, but only while the status
  // still says it is loading.
  status_before_load_ = StatusText();
  SetStatusText(tr("Loading image ..."));
  IEV->Load(entry->GetFileName(), jpeg_scale_);
  ShowMetadata(current.row());
  // If Load left no load under way, PictureLoaded runs here at once with whether a picture is
  // shown.
  if (!IEV->IsLoading()) PictureLoaded(!IEV->IsEmpty());
  UpdateActions();
}

void TFrm_Result::ShowMetadata(int row) {
  // A hidden panel reads no files: they are read when it is shown.
  if (pnl_Metadata->isHidden()) return;
  const tThumb* entry = model_->Entry(row);
  if (!entry) {
    pnl_Metadata->Clear();
    return;
  }
  std::vector<std::string> files{entry->GetFileName()};
  if (const tThumb* other = GroupPartner(row)) files.push_back(other->GetFileName());
  pnl_Metadata->ShowFiles(files);
}

// A group is a run of adjacent rows with the same Side(). The partner is the run's first row; when
// row is itself first, it is the next row if that belongs to the same group. Example: rows 4–6
// share a side, so row 5 gives row 4 and row 4 gives row 5. Rows outside a search have no partner.
tThumb* TFrm_Result::GroupPartner(int row) const {
  const tThumb* entry = model_->Entry(row);
  if (!search_mode_ || !entry) return nullptr;
  const auto same_group = [&](int r) {
    const tThumb* e = model_->Entry(r);
    return e && e->Side() == entry->Side();
  };
  int first = row;
  while (first > 0 && same_group(first - 1)) --first;
  if (first != row) return model_->Entry(first);
  return same_group(row + 1) ? model_->Entry(row + 1) : nullptr;
}

void TFrm_Result::PictureLoaded(bool) {
  if (StatusText() == tr("Loading image ...")) SetStatusText(status_before_load_);
  pb_Picture_->SetPosition(0);
  UpdateActions();
}

void TFrm_Result::ThumbSizeChanged(int position) {
  delegate_->SetZoom(position / 100.0);
  // Clearing the grid size and switching uniform sizes off and on again make the view drop the one
  // row size it measured.
  lb_Result->setGridSize(QSize());
  // Uniform sizes: the view asks the first row only; tell it the size changed.
  lb_Result->setUniformItemSizes(false);
  lb_Result->setUniformItemSizes(true);
  lb_Result->doItemsLayout();
  const QModelIndex current = lb_Result->currentIndex();
  if (current.isValid() && lb_Result->selectionModel()->isSelected(current)) lb_Result->scrollTo(current);
  WriteRegValue(kSection, "ThumbSize", std::to_string(position));
  // Thumbnails are asked for again, since a new zoom changes both the box and the rows in view.
  thumbnail_timer_.start();
}

void TFrm_Result::ThumbnailsToggled(bool on) {
  // With thumbnails off, the delegate gets no loader and the wanted list is emptied.
  delegate_->SetThumbnails(on ? thumbnails_ : nullptr);
  if (!on) thumbnails_->SetWanted({});
  WriteRegValue(kSection, "Thumbnails", on ? "1" : "0");
  RepaintList();
  thumbnail_timer_.start();
}

void TFrm_Result::SetThumbnailCache(std::shared_ptr<tThumbnailCache> cache) {
  thumbnails_->SetCache(std::move(cache));
  thumbnail_timer_.start();
}

void TFrm_Result::RowsInView(int& first, int& last) const {
  first = 0;
  last = -1;
  // The rows under the viewport's top-left and bottom-left corners. When the bottom corner hits no
  // row, the list ends inside the view and its last row is taken. When the top corner hits none,
  // the range is empty (0, -1).
  const QRect area = lb_Result->viewport()->rect();
  const QModelIndex top = lb_Result->indexAt(area.topLeft());
  if (!top.isValid()) return;
  const QModelIndex bottom = lb_Result->indexAt(QPoint(area.left(), area.bottom()));
  first = top.row();
  last = bottom.isValid() ? bottom.row() : model_->rowCount() - 1;
}

void TFrm_Result::RequestThumbnails() {
  if (!delegate_->Thumbnails() || !isVisible()) return;
  // The box is scaled by the screen's pixel ratio, so on a ratio of 2 the thumbnails are made with
  // twice the pixels.
  thumbnails_->SetBox(delegate_->ThumbnailBox() * lb_Result->devicePixelRatioF());
  int first = 0, last = -1;
  RowsInView(first, last);
  std::vector<tThumbnailLoader::tRequest> wanted;
  for (int row = first; row <= last; ++row)
    if (const tThumb* e = model_->Entry(row); e && e->Item()->exists)
      wanted.push_back({{e->Item()->crc, e->Item()->file_size}, e->GetFileName()});
  thumbnails_->SetWanted(wanted);
}

void TFrm_Result::ThumbnailLoaded(quint32 crc, quint32 size) {
  int first = 0, last = -1;
  RowsInView(first, last);
  // Several visible rows can share one content key; each matching row is repainted.
  for (int row = first; row <= last; ++row)
    if (const tThumb* e = model_->Entry(row); e && e->Item()->crc == crc && e->Item()->file_size == size)
      lb_Result->update(model_->index(row));
}

void TFrm_Result::JpegSize(int scale) {
  jpeg_scale_ = scale;
  QAction* action = scale == 8 ? acn_8 : scale == 4 ? acn_4 : scale == 2 ? acn_2 : acn_1;
  action->setChecked(true);
  WriteRegValue(kSection, "JPEGSize", std::to_string(scale));
  // Reset so that ShowSelected reloads the current picture at the new scale.
  last_shown_ = -1;
  ShowSelected();
}

void TFrm_Result::OrderClicked(int) {
  if (!db_) return;
  const SortOrderType order = SelectedOrder();
  const std::string remembered = SelectedName();
  // In the overview, the database is sorted and the model reset. In a search, only a shown grouped
  // list is regrouped; any other case does nothing.
  if (!search_mode_) {
    db_->Sortieren(order);
    model_->Reload();
  } else if (idle_ && shown_ && shown_ == grouped_list_.get()) {
    RegroupInto(order);
    // RegroupInto runs CleanUp when a close arrived during its progress, which leaves db_ null.
    if (!db_) return;  // closed meanwhile
  } else {
    return;
  }
  SelectByName(remembered);
  RepaintList();
}

// idle_ is false during the work and is set back by the scope guard on every exit, an exception
// included. tCounted ends with its block, before cleanup_pending_ is checked.
void TFrm_Result::RegroupInto(SortOrderType order) {
  tBusyScope busy(host_.Busy());
  rg_Order->setEnabled(false);
  idle_ = false;
  const auto restore = qScopeGuard([this] {
    idle_ = true;
    UpdateActions();
  });
  {
    // A close arriving in a progress report of the regrouping waits for its
    // end: the grouped list is being written.
    tCounted running(operations_);
    // The grouped list is rebuilt unbound, then shown again.
    Show(nullptr);
    // The chosen order is set as the second order before the grouped list is rebuilt.
    db_->SetIntGroupSecondOrder(order);
    GetRegroupedList(*db_, *grouped_list_, grouped_message_, host_.ProgressEvent(), &compared_as_);
    ++grouped_computations_;
    grouped_done_ = true;
  }
  if (cleanup_pending_) {
    CleanUp();
    return;
  }
  Show(grouped_list_.get());
  SetStatusText(SearchStatus(true));
}

void TFrm_Result::GroupingToggled(bool on) {
  if (!search_list_ || !grouped_list_ || !db_) return;
  const std::string remembered = SelectedName();
  try {
    // The first switch to grouping computes the grouped list. Later switches only swap between the
    // two lists already built.
    if (on && !grouped_done_) {
      RegroupInto(SelectedOrder());
    } else {
      tBusyScope busy(host_.Busy());
      Show(on ? grouped_list_.get() : search_list_.get());
      SetStatusText(SearchStatus(on));
    }
  } catch (...) {
    // After a failure, the search list is shown again if nothing is. The check mark is set,
    // without rerunning this method, to whether the grouped list is what is shown, and the
    // exception goes on.
    if (!shown_ && search_list_) Show(search_list_.get());
    const QSignalBlocker block(acn_Grouping);
    acn_Grouping->setChecked(shown_ == grouped_list_.get() && shown_);
    UpdateActions();
    throw;
  }
  if (!db_) return;  // closed meanwhile
  SelectByName(remembered);
  ReviewChanged();
  UpdateActions();
}

void TFrm_Result::OverkillExecute() {
  if (!shown_) return;
  // The marks are taken before the change so PushMarks can record it as one undo step.
  const std::vector<bool> before = MarksNow();
  Overkill(*shown_);
  // Overkill may mark pictures in reference folders; these are unmarked again and the status says
  // so.
  if (db_ && UnmarkReferencePictures(*shown_, db_->ReferenceFolders()) > 0)
    SetStatusText(tr("Pictures in reference folders were left unmarked"));
  PushMarks(before, tr("overkill (%1 marks)"));
  RepaintList();
}

void TFrm_Result::MarkFileExecute() {
  const std::vector<bool> before = MarksNow();
  int32_t refused = 0;
  // Each selected row is toggled on its own. Example: three selected unmarked rows, one of them a
  // reference picture, leave two marked and report one refused.
  for (const QItemSelectionRange& r : lb_Result->selectionModel()->selection())
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (tThumb* e = model_->Entry(row)) {
        // A reference picture is never marked; an old mark may be taken off.
        if (!e->GetDeletionMark() && IsReference(*e))
          ++refused;
        else
          e->SetDeletionMark(!e->GetDeletionMark());
      }
  if (refused > 0) SetStatusText(tr("%n picture(s) in reference folders cannot be marked", "", refused));
  PushMarks(before, tr("toggle marks (%1)"));
  RepaintList();
}

void TFrm_Result::UnMarkExecute() {
  const std::vector<bool> before = MarksNow();
  if (db_) db_->ClearDeleteMarks();
  PushMarks(before, tr("deselect (%1 marks)"));
  RepaintList();
}

void TFrm_Result::RemoveGroupExecute() {
  if (!shown_ || !idle_) return;
  const QModelIndex current = lb_Result->currentIndex();
  if (!current.isValid() || current.row() >= shown_->Count()) return;
  TGroupedThumbList& list = *shown_;
  int32_t a = current.row();
  // The group around the current row is the run of rows with its Side(); a is moved back to its
  // first row.
  const uint8_t side = list.Objects(a)->Side();
  while (a > 0 && list.Objects(a - 1)->Side() == side) --a;
  // The rows go to the undo step; the blocks after them change sides.
  tRemovedRows removed;
  while (a < list.Count() && list.Objects(a)->Side() == side) removed.push_back(list.Take(a));
  // Every row after the removed run flips its side. Example: with sides L R L R, removing the
  // second run leaves L L R, and the flip makes it L R L, so adjacent runs stay apart.
  for (int32_t i = a; i < list.Count(); ++i) list.Objects(i)->ToggleLeftRight();
  PushRemovedGroup(list, a, std::move(removed));
  last_shown_ = -1;
  // The selection moves to the run that followed; when the removed group was last, it moves to the
  // new last row. In an empty list, nothing is selected.
  if (a >= list.Count()) a = list.Count() - 1;
  model_->Reload();
  ReviewChanged();
  if (a >= 0) {
    lb_Result->selectionModel()->setCurrentIndex(model_->index(a), QItemSelectionModel::ClearAndSelect);
    ShowSelected();
  }
  UpdateActions();
}

QString TFrm_Result::SearchStatus(bool grouped) const {
  QString status = ShownMessage(grouped ? grouped_message_ : search_message_);
  // Pairs declared not duplicates that were hidden from this result are counted after the search's
  // message.
  if (hidden_pairs_ > 0)
    status += QStringLiteral("; ") + (hidden_pairs_ == 1
                                          ? tr("1 pair declared not duplicates left out")
                                          : tr("%1 pairs declared not duplicates left out").arg(hidden_pairs_));
  return status;
}

// The selected pictures are declared not duplicates of each other (every
// pair among them, by content); later searches leave them apart.
void TFrm_Result::NotDuplicateExecute() {
  std::vector<tContent> contents;
  for (const QItemSelectionRange& range : lb_Result->selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (tThumb* e = model_->Entry(row)) contents.push_back({e->Item()->crc, e->Item()->file_size});
  // Every pair among the selected contents is declared. An empty pair list means fewer than two
  // different contents were selected, which is reported as an information message.
  const std::vector<tNotDuplicates::tPair> pairs = tNotDuplicates::PairsAmong(std::move(contents));
  if (pairs.empty()) throw EInfMsg(tr("Select two or more different pictures first.").toStdString());
  int changed = 0;
  // changed counts only the pairs the declaration changed, which the status reports.
  tNotDuplicates::Change(DefaultNotDuplicatesPath(), pairs, {}, &changed);
  SetStatusText(changed == 1 ? tr("1 pair declared not duplicates; later searches leave it apart")
                             : tr("%1 pairs declared not duplicates; later searches leave them apart").arg(changed));
}

void TFrm_Result::ExportExecute() {
  if (!shown_) return;
  std::string file;
  // Nothing happens when the dialog is cancelled.
  if (!Dialogs().SaveFile(this, tr("Select file to export result data"), tr("Text files") + " (*.txt)", file)) return;
  if (QFileInfo(Decoded(file)).suffix().isEmpty()) {
    // The dialog asked about the name it was given; the added extension
    // names another file, so ask here before replacing it.
    file += ".txt";
    struct stat st {};
    // stat succeeding means the file with the added extension already exists.
    if (::stat(file.c_str(), &st) == 0 &&
        !Dialogs().YesNoQuestion({},
                                 tr("The file \"%1\" exists already.\nDo you want to replace it?").arg(Decoded(file)),
                                 false, tQuestionIcon::kWarning))
      return;
  }
  ExportResultToFile(*shown_, file);
  SetStatusText(tr("The result was exported to \"%1\".").arg(Decoded(file)));
}

void TFrm_Result::FileOperation(tFileOperationMode mode, bool permanent) {
  if (!db_) return;
  std::string destination;
  // Move and copy ask for the destination first; cancelling ends here with nothing done.
  if (mode != tFileOperationMode::Delete &&
      !Dialogs().SelectDirectory(
          this, mode == tFileOperationMode::Move ? tr("Move the marked files to") : tr("Copy the marked files to"),
          destination))
    return;
  tBusyScope busy(host_.Busy(), tBusyScope::kJoin);
  {
    // The count lasts to the end of this block. A close during the dialogs or the progress only
    // sets cleanup_pending_, which is handled after the block.
    tCounted running(operations_);
    UpdateActions();
    tPVI& db = *db_;
    // The entries: the shown list's, or in the overview the marked records'.
    std::vector<tThumb*> entries;
    if (shown_) {
      entries.reserve(size_t(shown_->Count()));
      for (int32_t i = 0; i < shown_->Count(); ++i) entries.push_back(shown_->Objects(i));
    } else {
      for (int32_t i = 0; i < db.GetCount(); ++i)
        if (db.Item(i).deletion_mark) entries.push_back(db.GetDefaultThumb(i));
    }
    // Only a delete asks about groups in which every copy is marked.
    const int32_t losing = mode == tFileOperationMode::Delete ? db.GroupsLosingEveryCopy(entries) : 0;
    // The database asks through this callback. The first question states what happens, with a
    // warning for a permanent delete; a second confirmation follows when groups would lose every
    // copy.
    auto confirm = [&](const std::string& question) {
      QString text = Decoded(question);
      if (permanent)
        text += "\n\n" + tr("The files will be deleted permanently: they do not go to the trash and cannot be "
                            "restored.");
      if (!Dialogs().YesNoQuestion({}, text, false, permanent ? tQuestionIcon::kWarning : tQuestionIcon::kQuestion))
        return false;
      if (losing > 0)
        return Dialogs().YesNoQuestion(
            {},
            tr("Every picture of %n group(s) is marked: these groups would lose every copy.\n"
               "Do you really want to delete all of them?",
               "", losing),
            false, tQuestionIcon::kWarning);
      return true;
    };
    // The error protocol grows during the run; only the difference is this operation's errors.
    const size_t errors_before = db.ErrorList().Count();
    // The journal number before the run lets PushFileOperations record exactly this run's steps
    // for undo.
    const int64_t journal_before = LastJournalNumber();
    std::unique_ptr<tFileOperations> ops = file_operations_();
    int32_t done = 0;
    const int32_t taken =
        db.DeleteMarkedFiles(entries, mode == tFileOperationMode::Copy, destination, *ops, confirm, permanent, &done);
    if (tCRCList* repository = CRCRepository(); repository && repository->Modified()) repository->WriteBack();
    PushFileOperations(journal_before);
    const size_t errors = db.ErrorList().Count() - errors_before;
    QString status;
    if (taken > 0) {
      status = Decoded(FileOperationSummary(done, mode == tFileOperationMode::Copy, destination, permanent));
      // Example: 10 files taken and 8 done give the summary plus "2 of 10 files not done".
      if (done < taken || errors > 0)
        status += "; " + tr("%1 of %2 files not done, see the error protocol").arg(taken - done).arg(taken);
    } else if (errors > 0) {
      status = tr("Nothing was done, see the error protocol");
    }
    if (!status.isEmpty()) SetStatusText(status);
    RepaintList();
    // key_held_ is cleared so ShowSelected does not stay blocked by a key press whose release went
    // to a dialog.
    key_held_ = false;
    if (db.ErrorList().Count() > 0) host_.ShowErrorProtocol(db.ErrorList());
  }
  // Runs a close that arrived during the operation, now that it no longer works on the entries.
  if (cleanup_pending_) CleanUp();
  UpdateActions();
}

void TFrm_Result::RemoveFromCrcExecute() {
  tThumb* e = model_->Entry(lb_Result->currentIndex().row());
  tCRCList* repository = CRCRepository();
  // Works only on a current entry that is on the blacklist, and only with a repository present.
  if (!e || !repository || !e->IsInCrcList()) return;
  repository->DeleteCRC(e->Item()->crc, e->Item()->file_size);
  // Written back at once, then the rows repaint without the blacklist marker.
  repository->WriteBack();
  RepaintList();
  UpdateActions();
}

void TFrm_Result::HideImageExecute() {
  ForgetShownPicture();
  lb_Result->selectionModel()->clearSelection();
  UpdateActions();
}

void TFrm_Result::ForgetShownPicture() {
  IEV->Blank();
  // Besides the picture and panel, the info heading, the picture bar and a waiting status are
  // reset, so nothing of the last picture remains.
  pnl_Metadata->Clear();  // a load under way is abandoned: no Loaded follows
  last_shown_ = -1;
  lbl_Info1->setText(tr(kInfoHeading));
  pb_Picture_->SetPosition(0);
  // The saved status is restored only if the loading text is still shown; a status set meanwhile
  // stays.
  if (StatusText() == tr("Loading image ...")) SetStatusText(status_before_load_);
  status_before_load_.clear();
}

void TFrm_Result::QualityCheckExecute() {
  HideImageExecute();
  if (!shown_) return;
  // Created once and kept. Its callbacks lead back to this window for closing, errors, marks and
  // undo.
  if (!quality_) {
    // Window modal: the list it walks cannot change under it.
    quality_ = new Tfrm_QualityCheck(this);
    quality_->setWindowModality(Qt::WindowModal);
    quality_->OnHidden = [this](int row) { QualityCheckHidden(row); };
    quality_->OnErrors = [this](tObjectOwningStringList& errors) { host_.ShowErrorProtocol(errors); };
    quality_->OnMarksChanged = [this](const auto& changed) { QualityCheckMarked(changed); };
    quality_->OnUndo = [this] { UndoExecute(); };
    UpdateActions();
  }
  const QModelIndex current = lb_Result->currentIndex();
  // Starts on the current row, or -1 when there is none.
  quality_->Execute(shown_, current.isValid() ? current.row() : -1);
}

// The quality check has closed: the last row of the group it showed last is
// selected alone and its picture shown.
void TFrm_Result::QualityCheckHidden(int row) {
  // A row outside the published rows leaves the selection as it is.
  if (row >= 0 && row < RowCount()) {
    lb_Result->selectionModel()->setCurrentIndex(model_->index(row), QItemSelectionModel::ClearAndSelect);
    last_shown_ = -1;
  }
  RepaintList();
  ShowSelected();
}

void TFrm_Result::SetPriority(int priority) {
  // The menu index 0..4 is taken directly as the priority.
  const auto wanted = tSearchPriority(priority);
  if (!SetSearchPriority(wanted))
    SetStatusText(tr("The system refused the priority \"%1\"").arg(priority_actions_[priority]->text()));
  UpdateActions();
}

// ---- events ----

void TFrm_Result::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Reset so that a window shown again, such as after being hidden by the restore protection,
  // reloads its picture.
  last_shown_ = -1;
  thumbnail_timer_.start();
  UpdateActions();
}

// The kept texts follow a switch by themselves; the heading of the info
// line is set anew while no picture is shown.
void TFrm_Result::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  // Only the texts kept in variables are redone: the heading while no picture is shown, and the
  // search status while the search is idle.
  if (last_shown_ < 0) lbl_Info1->setText(tr(kInfoHeading));
  if (search_mode_ && idle_) SetStatusText(SearchStatus(acn_Grouping->isChecked()));
}

// Closing (not merely hiding: the restore protection hides the program's
// windows and shows them again) ends the search and drops the lists.
void TFrm_Result::closeEvent(QCloseEvent* event) {
  // A quality check waiting for its engines stands on this window's list.
  if (quality_ && DeferCloseWhileBusy(quality_->Busy(), this, event)) return;
  // Closing runs only for an accepted close; a deferred one ends above before reaching this point.
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) Closing();
}

void TFrm_Result::Closing() {
  // The cleanup runs before the process is stopped, and Closed follows it; Closed is what ends
  // ShowOverview's loop.
  Guarded("TFrm_Result.FormHide", [this] {
    CleanUp();
    host_.StopProcess();
  });
  Q_EMIT Closed();
}

bool TFrm_Result::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lb_Result->viewport() && event->type() == QEvent::Resize) thumbnail_timer_.start();
  if (watched == lb_Result) {
    if (event->type() == QEvent::KeyPress) {
      // A held arrow key changes the current row repeatedly, and key_held_ makes ShowSelected skip
      // every one of those rows.
      key_held_ = true;
    } else if (event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Auto-repeated releases are ignored; only the real release shows the row reached.
      if (!key->isAutoRepeat()) {
        key_held_ = false;
        Guarded("TFrm_Result.lb_ResultKeyUp", [&] {
          ShowSelected();
          // Delete alone toggles the marks of the selected rows; with Shift, Ctrl or Alt it does
          // not.
          if (key->key() == Qt::Key_Delete &&
              !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            MarkFileExecute();
        });
      }
    }
  }
  // The event always goes on, so the list handles its keys as usual.
  return QMainWindow::eventFilter(watched, event);
}

// ---- rules, reference folders and links ----

void TFrm_Result::BuildRuleActions() {
  const tActionMaker make(this);
  acn_MarkByRule =
      make({"acn_MarkByRule", QT_TR_NOOP("mark by rule..."),
            QT_TR_NOOP("marks all files but the one per group the rules choose to keep"), "view-sort-descending"},
           [this] { MarkByRuleExecute(); });
  acn_LinkHard = make({"acn_LinkHard", QT_TR_NOOP("replace by hard link"),
                       QT_TR_NOOP("replaces each marked exact copy by a hard link to the kept copy")},
                      [this] { LinkExecute(tLinkKind::Hard); });
  acn_LinkSymbolic = make({"acn_LinkSymbolic", QT_TR_NOOP("replace by symbolic link"),
                           QT_TR_NOOP("replaces each marked exact copy by a symbolic link to the kept copy")},
                          [this] { LinkExecute(tLinkKind::Symbolic); });
  // Beside overkill, and the links after copy in the delete drop-down.
  auto* top = findChild<QToolBar*>("tb_Top");
  // Inserted after overkill, and the link actions after copy, by finding those actions in the bar
  // and the menu.
  top->insertAction(top->actions().at(top->actions().indexOf(acn_Overkill) + 1), acn_MarkByRule);
  QMenu* menu = delete_button_->menu();
  menu->insertActions(menu->actions().at(menu->actions().indexOf(acn_Copy) + 1), {acn_LinkHard, acn_LinkSymbolic});
  // The delegate draws entries in reference folders as locked.
  delegate_->SetLocked([this](const tThumb& entry) { return IsReference(entry); });
}

void TFrm_Result::UpdateRuleActions(bool searching_idle_list) {
  acn_MarkByRule->setEnabled(searching_idle_list);
  // Links only for the exact-copy search's result (its entries have no names).
  const bool exact = search_list_ && search_list_->Count() > 0 && search_list_->Strings(0).empty();
  acn_LinkHard->setEnabled(searching_idle_list && exact);
  acn_LinkSymbolic->setEnabled(searching_idle_list && exact);
}

bool TFrm_Result::IsReference(const tThumb& entry) const {
  // False without a database or without a record behind the entry.
  return db_ && entry.Item() && db_->ReferenceFolders().Holds(*entry.Item());
}

void TFrm_Result::MarkByRuleExecute() {
  tKeepRulesDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.Remember();
  MarkByRules(dialog.Options());
}

bool TFrm_Result::MarkByRules(tKeepOptions options) {
  if (!shown_ || !db_ || !idle_ || operations_ > 0) return false;
  // A picture can keep one block and be a copy in another: rules work on groups.
  if (!acn_Grouping->isChecked()) acn_Grouping->trigger();
  // Switching may have failed or left another list shown; then nothing is planned.
  if (!shown_ || shown_ != grouped_list_.get()) return false;
  // The reference folders come from the database, whatever the dialog's options held.
  options.reference = db_->ReferenceFolders();
  tBusyScope busy(host_.Busy());
  tKeepPlan plan;
  {
    // A close arriving in a progress report of the quality reading waits
    // for its end: the plan points into the grouped list.
    tCounted running(operations_);
    UpdateActions();
    tQualityCache cache(tQualityCache::DefaultFile());
    // The plan holds pointers into the grouped list, hence the counting during the reading: a
    // close then waits, and the plan is dropped by the cleanup below.
    plan = PlanKeep(*shown_, options, cache, host_.ProgressEvent());
  }
  if (cleanup_pending_) {
    CleanUp();
    return false;
  }
  UpdateActions();
  // A stopped reading marks nothing, even if part of a plan was made.
  if (plan.stopped) {
    SetStatusText(tr("Reading the picture headers was stopped: nothing was marked"));
    return false;
  }
  if (plan.mark.empty()) {
    SetStatusText(tr("The rules mark no picture"));
    return false;
  }
  // The answer defaults to yes.
  if (!Dialogs().YesNoQuestion({},
                               tr("%1 pictures in %2 groups will be marked.\nDo you want to mark them?")
                                   .arg(plan.mark.size())
                                   .arg(plan.groups),
                               true, tQuestionIcon::kQuestion))
    return false;
  const std::vector<bool> before = MarksNow();
  const int32_t marked = ApplyKeepPlan(*shown_, plan);
  PushMarks(before, tr("mark by rule (%1 marks)"));
  SetStatusText(tr("%1 pictures in %2 groups marked by the rules").arg(marked).arg(plan.groups));
  RepaintList();
  return true;
}

void TFrm_Result::LinkExecute(tLinkKind kind) {
  if (!db_ || !shown_) return;
  std::vector<tThumb*> entries;
  // A set, so a record shown in several rows is counted once in the question.
  std::unordered_set<const tPVItem*> marked;
  for (int32_t i = 0; i < shown_->Count(); ++i) {
    entries.push_back(shown_->Objects(i));
    if (entries.back()->Item()->deletion_mark) marked.insert(entries.back()->Item());
  }
  // Nothing is asked when no shown entry is marked.
  if (marked.empty()) {
    SetStatusText(tr("No file is marked"));
    return;
  }
  const QString question =
      kind == tLinkKind::Hard ? tr("%n marked file(s) will be replaced by hard links to the kept copy of their group.\n"
                                   "Do you really want to proceed with this operation?",
                                   "", int(marked.size()))
                              : tr("%n marked file(s) will be replaced by symbolic links to the kept copy of their "
                                   "group.\nDo you really want to proceed with this operation?",
                                   "", int(marked.size()));
  if (!Dialogs().YesNoQuestion({}, question, false, tQuestionIcon::kQuestion)) return;
  tBusyScope busy(host_.Busy(), tBusyScope::kJoin);
  const int64_t journal_before = LastJournalNumber();
  // All shown entries go to the linking, not only the marked ones.
  const int32_t done = LinkMarkedCopies(entries, kind, db_->FileName(), db_->ErrorList());
  PushFileOperations(journal_before);
  SetStatusText(kind == tLinkKind::Hard ? tr("%n file(s) replaced by hard links", "", done)
                                        : tr("%n file(s) replaced by symbolic links", "", done));
  RepaintList();
  // The error protocol is shown when it holds anything, including errors from earlier runs.
  if (db_->ErrorList().Count() > 0) host_.ShowErrorProtocol(db_->ErrorList());
  UpdateActions();
}

}  // namespace paravis
