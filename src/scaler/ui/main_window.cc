/*
 * Main window of the desktop scaler. Every command is a named QAction kept in a map; menus, tool
 * buttons, check boxes and radio buttons only mirror these actions and trigger them. The window
 * holds the source picture list model and moves settings both ways between the widgets and
 * tScalerSettings. A run hands the list to a tThread_Feeder whose callbacks reach the window
 * through blocking calls queued to the GUI thread; its end handler queues ThreadFertig, which
 * gathers the errors and restores the status bar. busy_ gates which actions are enabled, through a
 * coalesced UpdateActions.
 */
#include "scaler/ui/main_window.h"

#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "scaler/feeder.h"
#include "scaler/ui/picture_list.h"
#include "scaler/ui/progress_window.h"
#include "support/einfmsg.h"
#include "support/qt_paths.h"
#include "widgets/action_icons.h"
#include "widgets/actions.h"
#include "widgets/dialogs.h"
#include "widgets/error_protocol.h"
#include "widgets/form_position.h"
#include "widgets/language.h"
#include "widgets/manual.h"
#include "widgets/preview_window.h"
#include "widgets/progress_kelm.h"
#include "widgets/slot_guard.h"
#include "widgets/splash.h"

namespace paravis::scaler_ui {

namespace {

// The class name with its namespace: the context that this class's tr() uses, handed to
// SetTranslated so that captions set there are found under the same context.
constexpr char kContext[] = "paravis::scaler_ui::TFrm_Main";

/// The property of a path field that holds the path's bytes (a name that is
/// not valid in the file-name encoding does not survive QString).
constexpr char kBytesProperty[] = "pathBytes";

// The property keeps the exact bytes, so PathField returns them unchanged even when the displayed
// QString could not hold them.
void SetPathField(QLineEdit* edit, const std::string& bytes) {
  edit->setText(QPath(bytes));
  edit->setProperty(kBytesProperty, QByteArray::fromStdString(bytes));
}

// Gives an empty string when the property was never set.
std::string PathField(const QLineEdit* edit) { return edit->property(kBytesProperty).toByteArray().toStdString(); }

// False both when stat fails and when the path exists but is not a directory.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Makes `button` show and set the checkable `action`: its check mark, and
/// its text, tip and enabled state also after they change (a switch of the
/// language retranslates the action, not the button). Check boxes show the
/// text without its accelerator.
template <class tButton>
tButton* ButtonShowing(QAction* action, QWidget* parent, const char* prefix, bool keep_accelerator) {
  auto* button = new tButton(parent);
  // mid(4) drops the "acn_" prefix: "acn_RemoveBorder" with "cb_" becomes "cb_RemoveBorder".
  button->setObjectName(QLatin1String(prefix) + action->objectName().mid(4));
  // Copies the action's current text, tip and enabled state to the button; it runs now and again
  // on every changed signal.
  auto follow = [button, action, keep_accelerator] {
    // text() returns a copy, so removing '&' leaves the action's own text untouched: "Save
    // &settings" is shown as "Save settings".
    button->setText(keep_accelerator ? action->text() : action->text().remove(QLatin1Char('&')));
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
  };
  follow();
  button->setChecked(action->isChecked());
  QObject::connect(action, &QAction::changed, button, follow);
  // Keeps the check mark in step when the action is toggled from a menu or from code.
  QObject::connect(action, &QAction::toggled, button, &tButton::setChecked);
  return button;
}

QCheckBox* CheckBoxFor(QAction* action, QWidget* parent) {
  auto* box = ButtonShowing<QCheckBox>(action, parent, "cb_", false);
  // trigger() flips a checkable action and runs its work, so it is called only when the action's
  // state differs from the box's; otherwise it would flip the action back.
  QObject::connect(box, &QCheckBox::clicked, action, [action](bool on) {
    if (action->isChecked() != on) action->trigger();
  });
  return box;
}

QRadioButton* RadioFor(QAction* action, QWidget* parent) {
  auto* radio = ButtonShowing<QRadioButton>(action, parent, "rb_", true);
  // Triggering the action also runs its work, for instance ApplyScaleOption for a scale mode.
  QObject::connect(radio, &QRadioButton::clicked, action, [action] { action->trigger(); });
  return radio;
}

QToolButton* ButtonFor(QAction* action, QWidget* parent, bool with_text = true) {
  auto* button = new QToolButton(parent);
  // With a default action the button takes the action's text, icon, tip and enabled state, and
  // clicking it triggers the action.
  button->setDefaultAction(action);
  button->setToolButtonStyle(with_text ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  button->setAutoRaise(false);
  button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return button;
}

}  // namespace

// ---- Construction ------------------------------------------------------------------

TFrm_Main::TFrm_Main(QWidget* parent, const std::function<void(const QString&)>& announce) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Frm_Main"));
  setWindowTitle(QStringLiteral("Zoomwell"));
  setWindowIcon(ActionIcon(QStringLiteral("com.kelm.Zoomwell")));
  // announce may be empty; then the start-up steps are silent. The QT_TR_NOOP texts are translated
  // here, when the step is taken.
  auto step = [&](const char* text) {
    if (announce) announce(tr(text));
  };
  step(QT_TR_NOOP("main datamodule"));
  // Must come first: menus and panels look actions up by name, and Action returns nullptr for a
  // name that is not registered.
  BuildActions();
  step(QT_TR_NOOP("main form"));
  BuildMenus();
  // BuildPanels creates model_ and list_, which UpdateActions and CurrentSettings use.
  setCentralWidget(BuildPanels());
  BuildStatusBar();
  step(QT_TR_NOOP("progress form"));
  progress_ = new TFrm_Progress(this);
  // Closing the progress window during a run turns the visual progress off.
  connect(progress_, &TFrm_Progress::Closed, this, [this] {
    Guarded("TFrm_Main.ProgressFormClosed", [&] {
      if (busy_.IsBusy()) Action("acn_Progress")->setChecked(false);
    });
  });
  step(QT_TR_NOOP("error protocol"));
  fehler_ = new TFrm_Fehler(TFrm_Fehler::tVariant::kPlain, this);

  // Entering or leaving the busy state re-enables or disables the actions, through the coalesced
  // request.
  connect(&busy_, &tBusyState::BusyChanged, this, &TFrm_Main::RequestUpdateActions);
  SetFormPositionSaving(this);
  resize(ScreenScale(900), ScreenScale(600));
  // Defaults go in first, so every widget holds a value even where loading the stored settings
  // does not reach.
  ApplySettings(Defaults());
  Guarded("TFrm_Main.FormCreate", [&] { EinstellungenLaden(); });
  // Called directly, not requested, so the actions are right before the window is shown.
  UpdateActions();
}

TFrm_Main::~TFrm_Main() {
  if (feeder_) {
    // The window goes while a run is on (the program is ending): the run is
    // told to stop and its calls into this window are served until its loop
    // has ended; only then is its thread joined.
    abandoning_ = true;
    while (!feeder_ended_.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    feeder_.reset();
  }
}

QAction* TFrm_Main::Add(QAction* action) {
  // A later action with the same name replaces the earlier one in the map.
  actions_[action->objectName().toStdString()] = action;
  return action;
}

// Returns nullptr for an unknown name, and callers use the result directly, so every name looked
// up must have been added in BuildActions.
QAction* TFrm_Main::Action(const char* name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

void TFrm_Main::BuildActions() {
  const tActionMaker make(this, {.status_tips = true});
  // work is empty for checkable toggles whose state is only read later, for instance by
  // CurrentSettings.
  const auto on = [&](const tActionDescription& what, std::function<void()> work = {}) {
    return Add(make(what, std::move(work)));
  };
  on({"acn_QuellVerz", QT_TR_NOOP("Select source"),
      QT_TR_NOOP("selects the directory which contains the files to be processed"), "folder-open"},
     [this] { SelectSource(); });
  on({"acn_QuelleIstZiel", QT_TR_NOOP("Source = target"), QT_TR_NOOP("set sourcedirectory to targetdirectory")},
     [this] { SetSourceDir(TargetDir()); });
  on({.name = "acn_Unterverzeichnisse",
      .text = QT_TR_NOOP("include subdirectories"),
      .hint = QT_TR_NOOP("includes all existing subdirectories from the source"),
      .checkable = true});
  // One checkable action per file type. CurrentSettings and ApplySettings pair the i-th type flag
  // with the i-th toggle, so this order matters.
  for (const tTypeToggle& t : TypeToggles())
    on({.name = t.action, .text = t.caption, .hint = t.hint, .checkable = true});
  on({"acn_zufuegen", QT_TR_NOOP("Add"), QT_TR_NOOP("adds the chosen filetypes from the source to the list"),
      "list-add"},
     [this] { VerzeichnisEinlesen(); });
  on({"acn_AuswEntfernen", QT_TR_NOOP("Remove selection"), QT_TR_NOOP("remove the selected files from the list"),
      "list-remove"},
     [this] { RemoveSelection(true); });
  on({"acn_AuswStehenlassen", QT_TR_NOOP("Crop selection"), QT_TR_NOOP("deletes the unselected files from the list"),
      "edit-cut"},
     [this] { RemoveSelection(false); });
  on({"acn_ClearList", QT_TR_NOOP("Clear list"), QT_TR_NOOP("clears the complete file list"), "edit-clear"},
     [this] { model_->Clear(); });
  for (const char* name :
       {"acn_640x480", "acn_800x600", "acn_1024x768", "acn_1152x864", "acn_1280x960", "acn_1280x1024"}) {
    // name + 4 skips "acn_": "acn_640x480" gives "640x480", shown as "640 x 480". Preset later
    // reads the width and height back out of that text.
    const QString size = QString::fromLatin1(name + 4);
    // The action is looked up again by name when it fires; Preset reads its current, possibly
    // translated, text.
    QAction* a = on({.name = name, .hint = QT_TR_NOOP("use width and height")}, [this, name] { Preset(Action(name)); });
    a->setText(size.section(QLatin1Char('x'), 0, 0) + QStringLiteral(" x ") + size.section(QLatin1Char('x'), 1));
    presets_.push_back(a);
  }
  scale_modes_ = new QActionGroup(this);
  // Exclusive: checking one mode unchecks the others, so CurrentScaleOption sees at most one
  // checked mode.
  scale_modes_->setExclusive(true);
  struct tMode {
    const char* name;
    const char* caption;
    const char* hint;
    tScaleOption option;
  };
  for (const tMode& m : {
           tMode{"acn_Breite", QT_TR_NOOP("width prop."),
                 QT_TR_NOOP("the image will be scaled to the selected width, the height is proportionally calculated"),
                 tScaleOption::WidthProp},
           tMode{"acn_Hoehe", QT_TR_NOOP("height prop."),
                 QT_TR_NOOP("the image will be scaled to the selected height, the width is proportionally calculated"),
                 tScaleOption::HeightProp},
           tMode{"acn_BestFit", QT_TR_NOOP("proportionally"),
                 QT_TR_NOOP("the image will be scaled proportionally until the selected width OR height is reached"),
                 tScaleOption::BestFit},
           tMode{"acn_Stretch", QT_TR_NOOP("stretch"),
                 QT_TR_NOOP("the image will be exactly resized to selected dimensions"), tScaleOption::Stretch},
       }) {
    scale_modes_->addAction(on({.name = m.name, .text = m.caption, .hint = m.hint, .checkable = true},
                               [this, option = m.option] { ApplyScaleOption(option); }));
  }
  on({.name = "acn_RemoveBorder",
      .text = QT_TR_NOOP("remove unnecessary borders"),
      .hint = QT_TR_NOOP("unicolored borders will be removed automatically"),
      .checkable = true});
  on({"acn_ZielVerz", QT_TR_NOOP("Select target"),
      QT_TR_NOOP("selects the directory where the processed files will be stored"), "folder-open"},
     [this] { SelectTarget(); });
  on({"acn_ZielIstQuelle", QT_TR_NOOP("Target = source"), QT_TR_NOOP("set targetdirectory to sourcedirectory")},
     [this] { SetTargetDir(SourceDir()); });
  on({.name = "acn_AusgabeJPEG",
      .text = QT_TR_NOOP("JPEG output"),
      .hint = QT_TR_NOOP(".JPG files are created"),
      .checkable = true});
  on({.name = "acn_AusgabeBMP",
      .text = QT_TR_NOOP("BMP output"),
      .hint = QT_TR_NOOP(".BMP files are created"),
      .checkable = true});
  on({"acn_Interpolieren", QT_TR_NOOP("Interpolate"), QT_TR_NOOP("starts the scaling process"), "media-playback-start"},
     [this] { Interpolieren(); });
  on({.name = "acn_Progress",
      .text = QT_TR_NOOP("visual progress control"),
      .hint = QT_TR_NOOP("shows the current state of the task in an extra window"),
      .checkable = true});
  on({"acn_WantBreak", QT_TR_NOOP("Stop process"), QT_TR_NOOP("stops processing as fast as possible"), "process-stop"},
     [this] { busy_.RequestStop(); });
  on({"acn_EinstSpeichern", QT_TR_NOOP("Save settings"), QT_TR_NOOP("saves the settings in the registry"),
      "document-save"},
     [this] { EinstellungenSpeichern(); });
  on({"acn_EinstLaden", QT_TR_NOOP("Load settings"), QT_TR_NOOP("loads the saved settings from registry"),
      "document-revert"},
     [this] { EinstellungenLaden(); });
  on({"acn_StdEinst", QT_TR_NOOP("Default settings"), QT_TR_NOOP("restores all settings to default")},
     [this] { StandardEinstellungen(); });
  on({.name = "acn_Info", .text = QT_TR_NOOP("&About..."), .icon = "help-about"}, [this] { ShowAboutBox(this); });
  on({"acn_Beenden", QT_TR_NOOP("Exit"), QT_TR_NOOP("exits the program"), "application-exit"}, [this] { close(); });
  on({"acn_OnlineHelp", QT_TR_NOOP("Manual"), QT_TR_NOOP("displays the onlinehelp"), "help-contents"},
     [] { OpenManual(QStringLiteral("zoomwell-window")); });
  // acn_UseGIF is one of the TypeToggles actions created above; it is enabled and checked once the
  // loop has made it.
  Action("acn_UseGIF")->setEnabled(true);
  Action("acn_UseGIF")->setChecked(true);
}

void TFrm_Main::BuildMenus() {
  QMenuBar* bar = menuBar();
  // A menu whose title follows the language.
  const auto Menu = [](QMenuBar* bar, const char* title) {
    // Created with an empty title; SetTranslated sets it and keeps it following the language.
    QMenu* menu = bar->addMenu(QString());
    SetTranslated(menu, "title", kContext, title);
    return menu;
  };
  auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      // nullptr in a name list stands for a separator.
      if (n == nullptr)
        menu->addSeparator();
      else
        menu->addAction(Action(n));
    }
  };
  add(Menu(bar, QT_TR_NOOP("Program")), {"acn_Beenden"});
  add(Menu(bar, QT_TR_NOOP("Directories")),
      {"acn_QuellVerz", "acn_QuelleIstZiel", "acn_Unterverzeichnisse", nullptr, "acn_ZielVerz", "acn_ZielIstQuelle"});
  QMenu* files = Menu(bar, QT_TR_NOOP("Files"));
  for (const tTypeToggle& t : TypeToggles()) files->addAction(Action(t.action));
  add(files, {nullptr, "acn_zufuegen", nullptr, "acn_AuswEntfernen", "acn_AuswStehenlassen", "acn_ClearList"});
  QMenu* settings = Menu(bar, QT_TR_NOOP("Settings"));
  for (QAction* p : presets_) settings->addAction(p);
  add(settings, {nullptr, "acn_Breite", "acn_Hoehe", "acn_BestFit", "acn_Stretch", nullptr, "acn_RemoveBorder", nullptr,
                 "acn_AusgabeJPEG", "acn_AusgabeBMP", nullptr, "acn_Progress", nullptr, "acn_EinstSpeichern",
                 "acn_EinstLaden", "acn_StdEinst"});
  add(Menu(bar, QT_TR_NOOP("Process")), {"acn_Interpolieren", nullptr, "acn_WantBreak"});
  QMenu* language = Menu(bar, QT_TR_NOOP("Language"));
  language->setObjectName(QStringLiteral("mi_Language"));
  // UpdateActions checks language_menu_ for null; from here on it exists and learns the busy
  // state.
  language_menu_ = new tLanguageMenu(this, language);
  add(Menu(bar, QT_TR_NOOP("Help")), {"acn_OnlineHelp", nullptr, "acn_Info"});
}

QWidget* TFrm_Main::BuildPanels() {
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);

  // 1. The source: folder, file types, the list.
  auto* p1 = new QGroupBox(central);
  SetTranslated(p1, "title", kContext, QT_TR_NOOP("1. Select sourcefiles"));
  p1->setObjectName(QStringLiteral("pnl_1"));
  auto* l1 = new QVBoxLayout(p1);
  auto* source_row = new QHBoxLayout;
  txt_QuellVerz_ = new QLineEdit(p1);
  txt_QuellVerz_->setObjectName(QStringLiteral("txt_QuellVerz"));
  // textEdited fires only for user edits, not for setText. A value set by SetPathField therefore
  // keeps its original bytes, while typed text is stored as its file-name encoding.
  connect(txt_QuellVerz_, &QLineEdit::textEdited, this,
          [this](const QString& t) { txt_QuellVerz_->setProperty(kBytesProperty, QFile::encodeName(t)); });
  source_row->addWidget(txt_QuellVerz_, 1);
  source_row->addWidget(ButtonFor(Action("acn_QuellVerz"), p1));
  source_row->addWidget(ButtonFor(Action("acn_QuelleIstZiel"), p1));
  l1->addLayout(source_row);
  l1->addWidget(CheckBoxFor(Action("acn_Unterverzeichnisse"), p1));
  auto* types = new QGridLayout;
  types->setSpacing(2);
  int i = 0;
  for (const tTypeToggle& t : TypeToggles()) {
    QToolButton* b = ButtonFor(Action(t.action), p1);
    b->setObjectName(QStringLiteral("btn_") + QString::fromLatin1(t.action + 4));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Seven columns: toggle i goes to row i / 7 and column i % 7, so the ninth toggle (i = 8) sits
    // in row 1, column 1.
    types->addWidget(b, i / 7, i % 7);
    ++i;
  }
  l1->addLayout(types);
  auto* list_row = new QHBoxLayout;
  for (const char* n : {"acn_zufuegen", "acn_AuswEntfernen", "acn_AuswStehenlassen", "acn_ClearList"})
    list_row->addWidget(ButtonFor(Action(n), p1));
  list_row->addStretch(1);
  l1->addLayout(list_row);
  model_ = new tPictureListModel(this);
  list_ = new QListView(p1);
  list_->setObjectName(QStringLiteral("lb_Pics"));
  list_->setModel(model_);
  list_->setItemDelegate(new tPictureListDelegate(list_));
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Selection and list changes all go through RequestUpdateActions, so a burst of rows yields one
  // update.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrm_Main::RequestUpdateActions);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &TFrm_Main::RequestUpdateActions);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &TFrm_Main::RequestUpdateActions);
  connect(model_, &QAbstractItemModel::modelReset, this, &TFrm_Main::RequestUpdateActions);
  connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    Guarded("TFrm_Main.lb_PicsDblClick", [&] {
      // A double click away from any row gives an invalid index, which is ignored.
      if (!index.isValid()) return;
      PreviewPictureFile(this, ExtractFileName(index.data(tPictureListModel::kEntryRole).toByteArray().toStdString()));
    });
  });
  l1->addWidget(list_, 1);
  columns->addWidget(p1, 3);

  auto* right = new QVBoxLayout;
  // 2. Size, scale mode, borders.
  auto* p2 = new QGroupBox(central);
  SetTranslated(p2, "title", kContext, QT_TR_NOOP("2. Scaling settings"));
  p2->setObjectName(QStringLiteral("pnl_2"));
  auto* l2 = new QVBoxLayout(p2);
  auto* size_row = new QHBoxLayout;
  // "[0-9]*" also accepts an empty field, so Interpolieren still has to check the size values.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  // Both size fields get the same setup through pointers to the two members.
  for (QLineEdit** field : {&txt_X_, &txt_Y_}) {
    *field = new QLineEdit(p2);
    (*field)->setObjectName(field == &txt_X_ ? QStringLiteral("txt_X") : QStringLiteral("txt_Y"));
    (*field)->setMaxLength(kSizeFieldLength);
    (*field)->setValidator(digits);
    (*field)->setFixedWidth((*field)->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    (*field)->setAlignment(Qt::AlignRight);
  }
  size_row->addWidget(txt_X_);
  size_row->addWidget(new QLabel(QStringLiteral("x"), p2));
  size_row->addWidget(txt_Y_);
  size_row->addStretch(1);
  l2->addLayout(size_row);
  auto* presets = new QGridLayout;
  presets->setSpacing(2);
  // Three presets per row: six presets fill two rows.
  for (size_t n = 0; n < presets_.size(); ++n) {
    QToolButton* b = ButtonFor(presets_[n], p2);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    presets->addWidget(b, static_cast<int>(n / 3), static_cast<int>(n % 3));
  }
  l2->addLayout(presets);
  auto* modes = new QGridLayout;
  int m = 0;
  for (QAction* a : scale_modes_->actions()) {
    // Two modes per row, in the order they were added to the group: width and height first, then
    // proportional and stretch.
    modes->addWidget(RadioFor(a, p2), m / 2, m % 2);
    ++m;
  }
  l2->addLayout(modes);
  l2->addWidget(CheckBoxFor(Action("acn_RemoveBorder"), p2));
  right->addWidget(p2);

  // 3. Target folder, outputs, quality.
  auto* p3 = new QGroupBox(central);
  SetTranslated(p3, "title", kContext, QT_TR_NOOP("3. Output settings"));
  p3->setObjectName(QStringLiteral("pnl_3"));
  auto* l3 = new QVBoxLayout(p3);
  txt_ZielVerz_ = new QLineEdit(p3);
  txt_ZielVerz_->setObjectName(QStringLiteral("txt_ZielVerz"));
  // Same byte-keeping rule as for the source field.
  connect(txt_ZielVerz_, &QLineEdit::textEdited, this,
          [this](const QString& t) { txt_ZielVerz_->setProperty(kBytesProperty, QFile::encodeName(t)); });
  l3->addWidget(txt_ZielVerz_);
  auto* target_row = new QHBoxLayout;
  target_row->addWidget(ButtonFor(Action("acn_ZielVerz"), p3));
  target_row->addWidget(ButtonFor(Action("acn_ZielIstQuelle"), p3));
  target_row->addStretch(1);
  l3->addLayout(target_row);
  auto* outputs = new QHBoxLayout;
  outputs->addWidget(CheckBoxFor(Action("acn_AusgabeJPEG"), p3));
  outputs->addWidget(CheckBoxFor(Action("acn_AusgabeBMP"), p3));
  outputs->addStretch(1);
  l3->addLayout(outputs);
  auto* quality_row = new QHBoxLayout;
  auto* quality_caption = new QLabel(p3);
  SetTranslated(quality_caption, "text", kContext, QT_TR_NOOP("JPEG quality:"));
  quality_row->addWidget(quality_caption);
  tb_Quality_ = new QSlider(Qt::Horizontal, p3);
  tb_Quality_->setObjectName(QStringLiteral("tb_Quality"));
  tb_Quality_->setRange(5, 100);
  tb_Quality_->setSingleStep(5);
  tb_Quality_->setPageStep(5);
  tb_Quality_->setTickInterval(5);
  tb_Quality_->setTickPosition(QSlider::TicksBelow);
  lbl_Percent_ = new QLabel(p3);
  lbl_Percent_->setObjectName(QStringLiteral("lbl_Percent"));
  // Wide enough for "100 %", so the row does not shift as the value changes.
  lbl_Percent_->setMinimumWidth(lbl_Percent_->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 4);
  connect(tb_Quality_, &QSlider::valueChanged, this, [this] { UpdateQualityLabel(); });
  quality_row->addWidget(tb_Quality_, 1);
  quality_row->addWidget(lbl_Percent_);
  l3->addLayout(quality_row);
  right->addWidget(p3);

  // 4. Start, stop, the progress window.
  auto* p4 = new QGroupBox(central);
  SetTranslated(p4, "title", kContext, QT_TR_NOOP("4. Start"));
  p4->setObjectName(QStringLiteral("pnl_4"));
  auto* l4 = new QVBoxLayout(p4);
  auto* run_row = new QHBoxLayout;
  run_row->addWidget(ButtonFor(Action("acn_Interpolieren"), p4));
  run_row->addWidget(ButtonFor(Action("acn_WantBreak"), p4));
  run_row->addStretch(1);
  l4->addLayout(run_row);
  l4->addWidget(CheckBoxFor(Action("acn_Progress"), p4));
  right->addWidget(p4);
  right->addStretch(1);
  columns->addLayout(right, 2);
  return central;
}

void TFrm_Main::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatBar"));
  bar->setSizeGripEnabled(true);
  panel0_ = new QLabel(bar);
  panel0_->setObjectName(QStringLiteral("StatBar_0"));
  panel0_->setFixedWidth(ScreenScale(450));
  panel1_ = new QLabel(bar);
  panel1_->setObjectName(QStringLiteral("StatBar_1"));
  panel1_->setMinimumWidth(ScreenScale(50));
  run_bar_ = new tProgressKELM(bar);
  run_bar_->setObjectName(QStringLiteral("PB_Status"));
  run_bar_->setMinimumWidth(ScreenScale(150));
  // Hidden until a run starts; while a run lasts it takes the place of panel1_.
  run_bar_->hide();
  bar->addWidget(panel0_);
  bar->addWidget(panel1_, 1);
  bar->addWidget(run_bar_, 1);
}

// ---- Actions' state ------------------------------------------------------------------

void TFrm_Main::RequestUpdateActions() {
  // Coalesces every request made in one pass of the event loop into a single UpdateActions through
  // a zero timer. The flag is cleared before the call, so a request made during the update
  // schedules a new one.
  if (update_pending_) return;
  update_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    update_pending_ = false;
    Guarded("TFrm_Main.UpdateActions", [&] { UpdateActions(); });
  });
}

void TFrm_Main::UpdateActions() {
  const bool busy = busy_.IsBusy();
  const bool selected = list_->selectionModel()->hasSelection();
  const int rows = model_->rowCount();
  Action("acn_zufuegen")->setEnabled(!busy);
  Action("acn_Interpolieren")->setEnabled(!busy);
  // Removing or cropping needs a selection; clearing needs at least one row. Nothing that changes
  // the list is allowed while busy.
  Action("acn_AuswEntfernen")->setEnabled(selected && !busy);
  Action("acn_AuswStehenlassen")->setEnabled(selected && !busy);
  Action("acn_ClearList")->setEnabled(rows > 0 && !busy);
  Action("acn_WantBreak")->setEnabled(busy);
  if (language_menu_) language_menu_->Update(busy);
  // During a run panel1_ is hidden behind the run bar, so the count is not written then.
  if (!Running()) {
    // Counted over the selection's ranges, never over a list of every index.
    qint64 marked = 0;
    // Each range adds its row count: rows 2 to 5 plus row 9 give 4 + 1 = 5, shown as "marked 5 of
    // N files".
    for (const QItemSelectionRange& r : list_->selectionModel()->selection()) marked += r.height();
    SetPanel1(tr("marked %1 of %2 files").arg(marked).arg(rows));
  }
}

// The kept texts follow a switch by themselves; the counts of the status bar
// are said anew.
void TFrm_Main::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Skipped while list_ is still null, when the panels do not exist yet.
  if (event->type() == QEvent::LanguageChange && list_) UpdateActions();
}

// ---- Settings ------------------------------------------------------------------------

tScalerSettings TFrm_Main::Defaults() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, the defaults are worked out for 1024 x 768.
  const QSize size = screen ? screen->size() : QSize(1024, 768);
  return DefaultScalerSettings(DefaultPicturesFolder(), size.width(), size.height());
}

tScalerSettings TFrm_Main::CurrentSettings() const {
  tScalerSettings s;
  s.show_progress = Action("acn_Progress")->isChecked();
  s.source_dir = SourceDir();
  s.sub_dirs = Action("acn_Unterverzeichnisse")->isChecked();
  for (size_t i = 0; i < s.types.size(); ++i) s.types[i] = Action(TypeToggles()[i].action)->isChecked();
  s.x = txt_X_->text();
  s.y = txt_Y_->text();
  s.scale_option = CurrentScaleOption();
  s.remove_border = Action("acn_RemoveBorder")->isChecked();
  s.dest_dir = TargetDir();
  s.dest_jpeg = Action("acn_AusgabeJPEG")->isChecked();
  s.dest_bmp = Action("acn_AusgabeBMP")->isChecked();
  s.jpeg_quality = tb_Quality_->value();
  return s;
}

void TFrm_Main::ApplySettings(const tScalerSettings& s) {
  Action("acn_Progress")->setChecked(s.show_progress);
  SetSourceDir(s.source_dir);
  Action("acn_Unterverzeichnisse")->setChecked(s.sub_dirs);
  for (size_t i = 0; i < s.types.size(); ++i) Action(TypeToggles()[i].action)->setChecked(s.types[i]);
  txt_X_->setText(s.x);
  txt_Y_->setText(s.y);
  // Also enables or disables the size fields just filled, according to the mode.
  ApplyScaleOption(s.scale_option);
  Action("acn_RemoveBorder")->setChecked(s.remove_border);
  SetTargetDir(s.dest_dir);
  Action("acn_AusgabeJPEG")->setChecked(s.dest_jpeg);
  Action("acn_AusgabeBMP")->setChecked(s.dest_bmp);
  tb_Quality_->setValue(s.jpeg_quality);
  // setValue emits valueChanged only when the value changes, so the label is set explicitly to
  // cover an unchanged value.
  UpdateQualityLabel();
}

void TFrm_Main::EinstellungenLaden() { ApplySettings(LoadScalerSettings(Defaults())); }

void TFrm_Main::EinstellungenSpeichern() {
  SaveScalerSettings(CurrentSettings());
  UpdateQualityLabel();
}

void TFrm_Main::StandardEinstellungen() { ApplySettings(Defaults()); }

void TFrm_Main::UpdateQualityLabel() {
  lbl_Percent_->setText(QString::number(tb_Quality_->value()) + QStringLiteral(" %"));
}

tScaleOption TFrm_Main::CurrentScaleOption() const {
  if (Action("acn_Breite")->isChecked()) return tScaleOption::WidthProp;
  if (Action("acn_Hoehe")->isChecked()) return tScaleOption::HeightProp;
  // With no mode checked the result is BestFit.
  if (Action("acn_Stretch")->isChecked()) return tScaleOption::Stretch;
  return tScaleOption::BestFit;
}

void TFrm_Main::ApplyScaleOption(tScaleOption option) {
  const char* name = option == tScaleOption::WidthProp    ? "acn_Breite"
                     : option == tScaleOption::HeightProp ? "acn_Hoehe"
                     : option == tScaleOption::Stretch    ? "acn_Stretch"
                                                          : "acn_BestFit";
  Action(name)->setChecked(true);
  // The field the mode does not use is disabled: width-proportional disables the height field, and
  // height-proportional the width field.
  txt_X_->setEnabled(option != tScaleOption::HeightProp);
  txt_Y_->setEnabled(option != tScaleOption::WidthProp);
}

void TFrm_Main::Preset(QAction* preset) {
  // Accelerator marks are removed first. With "640 x 480", x is found at index 4; left(4) trimmed
  // gives "640", and mid(5) trimmed gives "480". A caption without an 'x' leaves both fields
  // unchanged.
  const QString caption = preset->text().remove(QLatin1Char('&'));
  const int x = caption.indexOf(QLatin1Char('x'));
  if (x < 0) return;
  txt_X_->setText(caption.left(x).trimmed());
  txt_Y_->setText(caption.mid(x + 1).trimmed());
}

// ---- Folders -------------------------------------------------------------------------

std::string TFrm_Main::SourceDir() const { return PathField(txt_QuellVerz_); }
std::string TFrm_Main::TargetDir() const { return PathField(txt_ZielVerz_); }
void TFrm_Main::SetSourceDir(const std::string& dir) { SetPathField(txt_QuellVerz_, dir); }
void TFrm_Main::SetTargetDir(const std::string& dir) { SetPathField(txt_ZielVerz_, dir); }

void TFrm_Main::SelectSource() {
  std::string path;
  // The source changes only when the dialog is confirmed.
  if (Dialogs().SelectDirectory(this, tr("Select source directory :"), path, SourceDir())) SetSourceDir(path);
}

void TFrm_Main::SelectTarget() {
  std::string path;
  if (!Dialogs().SelectDirectory(this, tr("Select target directory :"), path, TargetDir())) return;
  // A path that is not an existing folder is created only after the user agrees; a refusal leaves
  // the target unchanged.
  if (!IsFolder(path)) {
    if (!Dialogs().YesNoQuestion(tr("Select target"),
                                 tr("The directory \"%1\" does not exist. Shall it be created?").arg(QPath(path)),
                                 true))
      return;
    // mkpath's result is not relied on alone: the folder is checked again through its bytes before
    // it is accepted.
    if (!QDir().mkpath(QPath(path)) || !IsFolder(path))
      throw EInfMsg(tr("The directory \"%1\" could not be created.").arg(QPath(path)).toStdString());
  }
  SetTargetDir(path);
}

// ---- The list ------------------------------------------------------------------------

void TFrm_Main::SetPanel0(const QString& text) { panel0_->setText(text); }
void TFrm_Main::SetPanel1(const QString& text) { panel1_->setText(text); }
QString TFrm_Main::Panel0() const { return panel0_->text(); }
QString TFrm_Main::Panel1() const { return panel1_->text(); }

void TFrm_Main::RemoveSelection(bool selected) {
  // The list counts as busy while rows are removed, so the actions that change it are disabled
  // meanwhile.
  tBusyScope scope(busy_);
  model_->RemoveRows(list_->selectionModel()->selection(), selected);
  // The removed rows' selection no longer matches the list, so it is cleared.
  list_->selectionModel()->clearSelection();
}

void TFrm_Main::VerzeichnisEinlesen() {
  const std::string dir = SourceDir();
  // Both checks come before busy_ is taken, so a refusal leaves the window idle.
  if (dir.empty()) throw EInfMsg(tr("Please choose a source directory first.").toStdString());
  if (!IsFolder(dir)) throw EInfMsg(tr("The source directory \"%1\" does not exist.").arg(QPath(dir)).toStdString());
  tBusyScope scope(busy_);
  const QString shown = QPath(dir);
  // Pumps events on every report, so the window repaints and Stop can be pressed; the stop lambda
  // below reads that request.
  auto progress = [&](uint64_t seen, uint64_t added) {
    SetPanel0(shown);
    SetPanel1(QStringLiteral("%1/%2").arg(added).arg(seen));
    QCoreApplication::processEvents();
  };
  tSourceList found = ListSourcePictures({dir}, Action("acn_Unterverzeichnisse")->isChecked(),
                                         CurrentSettings().Types(), progress, [this] { return busy_.StopRequested(); });
  SetPanel0(tr("sorting ..."));
  SetPanel1({});
  // Repaints "sorting ..." without letting the user act while the model takes the entries.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  model_->Add(std::move(found.entries));
  SetPanel0({});
}

// ---- A run ---------------------------------------------------------------------------

void TFrm_Main::OnGuiThread(const std::function<void()>& f) {
  // On the GUI thread f runs at once; a blocking queued call from this thread to itself would
  // never return.
  if (QThread::currentThread() == thread()) {
    f();
    return;
  }
  // BlockingQueuedConnection holds the calling thread until the lambda has run on the GUI thread.
  // That is why f, and the locals it captures by reference, stay valid.
  QMetaObject::invokeMethod(
      this, [&f] { Guarded("TFrm_Main.feeder call", f); }, Qt::BlockingQueuedConnection);
}

void TFrm_Main::Interpolieren() {
  // A second start during a run is aborted with tSilentAbort.
  if (busy_.IsBusy()) throw tSilentAbort();
  const tScalerSettings st = CurrentSettings();
  if (model_->rowCount() == 0) throw EInfMsg(tr("The file list is empty: add pictures first.").toStdString());
  // A negative value is what the checks below treat as "not a number".
  const int x = SizeFieldValue(st.x), y = SizeFieldValue(st.y);
  // A dimension the mode ignores is not checked: height-proportional scaling needs no width.
  const bool width_used = st.scale_option != tScaleOption::HeightProp;
  const bool height_used = st.scale_option != tScaleOption::WidthProp;
  if (width_used && x < 0) throw EInfMsg(tr("The width \"%1\" is not a number.").arg(st.x).toStdString());
  if (height_used && y < 0) throw EInfMsg(tr("The height \"%1\" is not a number.").arg(st.y).toStdString());
  if (width_used && x == 0) throw EInfMsg(tr("The width must be at least 1 pixel.").toStdString());
  if (height_used && y == 0) throw EInfMsg(tr("The height must be at least 1 pixel.").toStdString());
  if (st.dest_dir.empty()) throw EInfMsg(tr("Please choose a target directory first.").toStdString());
  if (!IsFolder(st.dest_dir))
    throw EInfMsg(tr("The target directory \"%1\" does not exist.").arg(QPath(st.dest_dir)).toStdString());

  tFeederSettings fs;
  // An ignored field may still hold a negative value, so max clamps it to 0.
  ApplyScaleMode(static_cast<tScaleMode>(st.scale_option), std::max(x, 0), std::max(y, 0), fs);
  fs.target_dir = st.dest_dir;
  fs.remove_borders = st.remove_border;
  fs.jpeg_output = st.dest_jpeg;
  fs.bmp_output = st.dest_bmp;
  fs.jpeg_quality = static_cast<uint8_t>(st.jpeg_quality);

  // Keeps the window busy past this method, for the whole run; ThreadFertig or the catch block
  // below releases it.
  run_scope_.emplace(busy_);
  // If anything fails before the thread starts, the feeder, status bar and busy state are put
  // back, and the error is passed on.
  try {
    SetPanel0({});
    progress_->SetStatus(tr("Initializing ..."));
    run_bar_->SetMaximum(model_->rowCount());
    run_bar_->SetPosition(0);
    panel1_->hide();
    run_bar_->show();

    tFeederCallbacks cb;
    cb.step_it = [this] { OnGuiThread([this] { run_bar_->SetPosition(run_bar_->position() + 1); }); };
    cb.set_status_text = [this](const std::string& text) {
      // text is captured by reference; this is valid because OnGuiThread does not return until the
      // lambda has run.
      OnGuiThread([this, &text] {
        SetPanel0(QPath(text));
        progress_->SetStatus(QPath(text));
      });
    };
    cb.get_progress = [this] {
      bool show = false;
      OnGuiThread([this, &show] {
        // Read anew on every call, so switching the option during a run shows or hides the window;
        // while the window is going it stays hidden.
        show = Action("acn_Progress")->isChecked() && !abandoning_;
        progress_->setVisible(show);
      });
      return show;
    };
    cb.get_want_break = [this] {
      bool stop = true;
      // Stops on the user's request, and also when the window is going away.
      OnGuiThread([this, &stop] { stop = busy_.StopRequested() || abandoning_; });
      return stop;
    };
    cb.job_status = [this](tThread_Zoomwell&, int phase, const tBitmap24* bitmap, int percent) {
      OnGuiThread([&] { progress_->Fortschritt(phase, bitmap, percent); });
    };
    // Cleared before the new thread starts, so the destructor's wait refers to this run.
    feeder_ended_ = false;
    feeder_ = std::make_unique<tThread_Feeder>(fs, model_->entries(), std::move(cb));
    feeder_->SetEndHandler([this](tThread_Feeder&) {
      feeder_ended_ = true;
      // The handler sets the flag the destructor polls, then queues ThreadFertig; a queued call
      // does not wait, so the handler returns at once.
      QMetaObject::invokeMethod(
          this, [this] { Guarded("TFrm_Main.ThreadFertig", [&] { ThreadFertig(); }); }, Qt::QueuedConnection);
    });
    feeder_->Start();
  } catch (...) {
    feeder_.reset();
    run_bar_->hide();
    panel1_->show();
    run_scope_.reset();
    throw;
  }
}

void TFrm_Main::ThreadFertig() {
  // While abandoning_ is set, the destructor is ending the run and resets feeder_ itself.
  if (!feeder_ || abandoning_) return;
  // The loop has ended and nothing more comes from the thread: joining it
  // now cannot wait for this thread.
  std::vector<std::string> errors = feeder_->errors();
  // Pictures that border removal may have cut into go into the same list.
  const std::string advice =
      tr("switch \"remove unnecessary borders\" off and scale it again to keep them").toStdString();
  // Each border cut becomes an error line that carries the advice, so it shows in the same
  // protocol.
  for (const tBorderCut& cut : feeder_->border_cuts()) errors.push_back(BorderCutLine(cut, advice));
  errors.insert(errors.end(), feeder_->damaged().begin(), feeder_->damaged().end());
  // All lists were copied above, while the feeder still existed.
  feeder_.reset();
  fehler_->SetFehlerListe(errors);
  // The progress window belongs to the run: it goes (with its picture), and
  // the main window's status says the run is done.
  const QString done = tr("All pictures have been processed.");
  SetPanel0(done);
  run_bar_->hide();
  panel1_->show();
  progress_->SetStatus(done);
  progress_->hide();
  progress_->ClearPicture();
  run_scope_.reset();
  RequestUpdateActions();
  // When closing was asked for during the run, the error window is not shown.
  if (!closing_) fehler_->ShowIfNeccessary(&errors);
  Q_EMIT RunEnded();
}

void TFrm_Main::closeEvent(QCloseEvent* event) {
  Guarded("TFrm_Main.FormCloseQuery", [&] {
    // Marks a close asked for during a run; when DeferCloseWhileBusy returns true, the close is
    // left to it and nothing below runs.
    if (Running()) closing_ = true;
    if (DeferCloseWhileBusy(busy_, this, event)) return;
    progress_->hide();
    if (auto* preview = PreviewWindow()) preview->close();
    QMainWindow::closeEvent(event);
  });
}

}  // namespace paravis::scaler_ui
