/*
 * Builds the search settings page: tolerance presets and sliders, an inbound directory chooser,
 * comparison options, a "search up to" preset, exact-copy (CRC) mode and a list of reference
 * folders. The tolerance values live in tolerance_; each slider or preset handler changes that
 * object first and then calls ShowTolerance, which writes every value back into the widgets with
 * their signals blocked so the write does not re-enter the handlers. The options are checkable
 * QActions looked up by object name, and ActionCheck mirrors each into a checkbox so the page and
 * a menu share one checked state. The constructor loads saved settings before the first
 * ShowTolerance; SetDirectories later fills the inbound list and then applies the inbound choice
 * remembered from the last run, and SaveSettings writes everything back.
 */
#include "shell/search_page.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "database/pvi.h"
#include "support/qt_paths.h"
#include "support/settings.h"
#include "widgets/actions.h"
#include "widgets/dialogs.h"
#include "widgets/gradient_strip.h"
#include "widgets/language.h"
#include "widgets/slot_guard.h"

namespace paravis {
namespace {

// Translation context for Tr and every SetTranslated call here; kPresetTexts names the same
// context, so the preset captions marked there are looked up under the same key.
constexpr char kContext[] = "paravis::TFra_Search";

// Translates at call time, so the result follows the language installed at that moment; a text
// with no translation comes back unchanged.
QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }

// A text button that opens its menu at once. The style draws the menu arrow
// in the button's corner without making room for it, so it sat on the last
// letter of the preset's name: the room is added here.
class tPopupTextButton : public QToolButton {
 public:
  using QToolButton::QToolButton;
  // Widens the hint by two indicator widths; for example, an indicator of 12 pixels adds 24 to the
  // width the style asked for.
  QSize sizeHint() const override {
    QSize size = QToolButton::sizeHint();
    size.rwidth() += 2 * style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    return size;
  }
  // Layouts may shrink a widget to its minimum hint, which would put the arrow back over the text,
  // so the minimum is the widened size.
  QSize minimumSizeHint() const override { return sizeHint(); }
};

// The texts of the presets and options, marked for the translation tools.
[[maybe_unused]] constexpr const char* kPresetTexts[] = {
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "no tolerance"),
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "small tolerance"),
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "normal tolerance"),
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "higher tolerance"),
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "generally high tolerance"),
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "high disturbance tolerance"),
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "extremely high color tolerance"),
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "extremely high disturbance tolerance"),
    QT_TRANSLATE_NOOP("paravis::TFra_Search", "user defined"),
};

// Gives each preset action a distinct object name from its tag: tag 3 becomes "acn_Tol3", and the
// user defined entry gets "acn_TolUD".
QString PresetActionName(int tag) {
  return tag == kPresetUserDefined ? QStringLiteral("acn_TolUD") : QStringLiteral("acn_Tol%1").arg(tag);
}

// line is the step for arrow keys; page is the step for Page Up/Down and clicks on the track.
QSlider* TrackBar(QWidget* parent, const char* name, Qt::Orientation orientation, int minimum, int maximum, int line,
                  int page) {
  auto* slider = new QSlider(orientation, parent);
  slider->setObjectName(name);
  slider->setRange(minimum, maximum);
  slider->setSingleStep(line);
  slider->setPageStep(page);
  return slider;
}

QLabel* ValueLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Room for "100.0 %" so that the sliders do not jump while they move.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("100.0 %  ")));
  return label;
}

// Mirrors a checkable action in a checkbox whose name drops the first four characters of the
// action's name, so "acn_ExclusiveSearch" gives "cb_ExclusiveSearch". The action stays the one
// source of state: follow copies text, tip, enabled and checked on each change signal.
QCheckBox* ActionCheck(QAction* action, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setObjectName("cb_" + action->objectName().mid(4));
  const auto follow = [box, action] {
    box->setText(action->text());
    box->setToolTip(action->toolTip());
    box->setEnabled(action->isEnabled());
    box->setChecked(action->isChecked());
  };
  follow();
  // The box is the connection's context, so the link ends when the box is destroyed.
  QObject::connect(box, &QCheckBox::clicked, action, [action](bool checked) {
    // trigger() toggles the checkable action and runs its triggered handler (such as
    // acn_InboundRekursiveExecute); the comparison keeps a click that already matches the action
    // from toggling it back.
    if (action->isChecked() != checked) action->trigger();
  });
  QObject::connect(action, &QAction::changed, box, follow);
  return box;
}

}  // namespace

TFra_Search::TFra_Search(QWidget* parent) : QWidget(parent) {
  setObjectName("Fra_Search");

  // The presets: radio entries of the drop-down beside the heading and of
  // the main menu.
  presets_ = new QActionGroup(this);
  // Exclusive, so checking one preset unchecks the one checked before.
  presets_->setExclusive(true);
  const tActionMaker make(this);
  for (int i = 0; i < kTolerancePresetCount; ++i) {
    const tTolerancePreset& preset = TolerancePresets()[i];
    // The byte array must outlive the make call, because only a pointer into it is passed on.
    const QByteArray name = PresetActionName(preset.tag).toLatin1();
    QAction* action = make({.name = name.constData(),
                            .text = preset.caption,
                            .hint = preset.tag == kPresetUserDefined ? QT_TR_NOOP("user defined tolerance setting")
                                                                     : QT_TR_NOOP("applies the tolerance setting"),
                            .checkable = true},
                           [this, tag = preset.tag] { vordef_Click(tag); });
    // The tag stored here is what ShowTolerance compares with CheckedPreset to check the matching
    // entry.
    action->setData(preset.tag);
    presets_->addAction(action);
  }
  // With no work given, the option has no handler; its state is only read later by Params,
  // SaveSettings and the update methods.
  const auto option = [&](const char* name, const char* text, const char* hint, std::function<void()> work = {}) {
    make({.name = name, .text = text, .hint = hint, .checkable = true}, std::move(work));
  };
  // This is the only option with a handler, because it switches the inbound combo between the
  // fixed list and typed text.
  option("acn_InboundRekursive", QT_TR_NOOP("include subdirectories"),
         QT_TR_NOOP("also include subdirectories in search"), [this] { acn_InboundRekursiveExecute(); });
  option("acn_ExclusiveSearch", QT_TR_NOOP("exclusive search"),
         QT_TR_NOOP("don't compare pictures in \"inbound\"-folder(s) with each other"));
  option("acn_SearchSamePicExtends", QT_TR_NOOP("only compare pictures which have the same dimensions"),
         QT_TR_NOOP("only compare pictures which have the same dimensions"));
  option("acn_SearchOrientations", QT_TR_NOOP("also find turned and mirrored copies"),
         QT_TR_NOOP("compares every picture also turned by 90, 180 and 270 degrees and mirrored"));
  option("acn_SearchIgnoreColour", QT_TR_NOOP("ignore colours"),
         QT_TR_NOOP("compares the brightness only, so that greyscale and tinted copies are found"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // Tolerances.
  auto* tolerance = new QGroupBox(this);
  tolerance->setObjectName("gb_Tolerance");
  auto* grid = new QGridLayout(tolerance);
  lbl_Tol = new QLabel(tolerance);
  lbl_Tol->setObjectName("lbl_Tol");
  SetTranslated(lbl_Tol, "text", kContext, QT_TR_NOOP("Tolerance"));
  QFont bold = lbl_Tol->font();
  bold.setBold(true);
  lbl_Tol->setFont(bold);
  eb_Tol = new tPopupTextButton(tolerance);
  eb_Tol->setObjectName("eb_Tol");
  // InstantPopup opens the menu on any click on the button instead of on the arrow alone.
  eb_Tol->setPopupMode(QToolButton::InstantPopup);
  eb_Tol->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* menu = new QMenu(eb_Tol);
  menu->setObjectName("ep_Tol");
  // These are the same action objects as in presets_, so this menu and the main menu show one
  // checked state.
  menu->addActions(presets_->actions());
  eb_Tol->setMenu(menu);
  auto* heading = new QHBoxLayout;
  heading->addWidget(lbl_Tol);
  heading->addWidget(eb_Tol);
  heading->addStretch(1);
  grid->addLayout(heading, 0, 0, 1, 3);

  lbl_ToleranzName = new QLabel(tolerance);
  lbl_ToleranzName->setObjectName("lbl_ToleranzName");
  lbl_ToleranzName->setAlignment(Qt::AlignCenter);
  QFont italic = lbl_ToleranzName->font();
  italic.setItalic(true);
  lbl_ToleranzName->setFont(italic);
  // Column 1, above the sliders, so the preset's name sits centred over what it sets.
  grid->addWidget(lbl_ToleranzName, 1, 1);

  const auto caption = [&](const char* name, const char* text, int row) {
    auto* label = new QLabel(tolerance);
    label->setObjectName(name);
    SetTranslated(label, "text", kContext, text);
    grid->addWidget(label, row, 0);
  };
  caption("lbl_FarbeCaption", QT_TR_NOOP("Color tolerance :"), 2);
  // Column 0 holds captions, column 1 sliders, column 2 value labels; this slider steps by 1, or
  // by 16 per page.
  tb_Farbe = TrackBar(tolerance, "tb_Farbe", Qt::Horizontal, 0, kColorToleranceMax, 1, 16);
  grid->addWidget(tb_Farbe, 2, 1);
  lbl_Farbe = ValueLabel(tolerance, "lbl_Farbe");
  grid->addWidget(lbl_Farbe, 2, 2);
  caption("lbl_FehlerCaption", QT_TR_NOOP("Disturbance tolerance :"), 3);
  tb_Fehler = TrackBar(tolerance, "tb_Fehler", Qt::Horizontal, 0, kDisturbanceToleranceMax, 1, 12);
  grid->addWidget(tb_Fehler, 3, 1);
  lbl_Fehler = ValueLabel(tolerance, "lbl_Fehler");
  grid->addWidget(lbl_Fehler, 3, 2);

  // The intensity scales both tolerances (top is +100); it stands beside
  // the two sliders it moves, its value under its caption.
  auto* intensity = new QVBoxLayout;
  intensity->setSpacing(2);
  auto* intensity_caption = new QLabel(tolerance);
  intensity_caption->setObjectName("lbl_IntensivCaption");
  SetTranslated(intensity_caption, "text", kContext, QT_TR_NOOP("Intensity"));
  intensity_caption->setAlignment(Qt::AlignHCenter);
  intensity->addWidget(intensity_caption);
  lbl_Intensiv = ValueLabel(tolerance, "lbl_Intensiv");
  lbl_Intensiv->setAlignment(Qt::AlignHCenter);
  intensity->addWidget(lbl_Intensiv);
  tb_Intensiv = TrackBar(tolerance, "tb_Intensiv", Qt::Vertical, kIntensityMin, kIntensityMax, 1, 5);
  tb_Intensiv->setMinimumHeight(60);
  SetTranslated(tb_Intensiv, "toolTip", kContext, QT_TR_NOOP("scales colour and disturbance tolerance together"));
  intensity->addWidget(tb_Intensiv, 1, Qt::AlignHCenter);
  // The intensity column spans rows 0 to 3 in column 3, beside both tolerance sliders.
  grid->addLayout(intensity, 0, 3, 4, 1);

  // The trash threshold with the colour scale of a difference above it.
  trash_scale_ = new tTrashScale(tolerance);
  trash_scale_->setObjectName("bev_DummyTrashLength");
  trash_scale_->setFixedHeight(6);
  // The scale takes row 4 of the slider column, so it lines up with the trash slider under it.
  grid->addWidget(trash_scale_, 4, 1);
  caption("lbl_TrashCaption", QT_TR_NOOP("Trash threshold :"), 5);
  // Coarse steps (50 per key, 1000 per page) because the threshold's range is much wider than the
  // tolerances'.
  tb_Trash = TrackBar(tolerance, "tb_Trash", Qt::Horizontal, kTrashMin, kTrashMax, 50, 1000);
  SetTranslated(tb_Trash, "toolTip", kContext,
                QT_TR_NOOP("the largest summed difference two similar pictures may have"));
  grid->addWidget(tb_Trash, 5, 1);
  lbl_TrashValue = ValueLabel(tolerance, "lbl_TrashValue");
  grid->addWidget(lbl_TrashValue, 5, 2);
  // Only the slider column grows when the page widens.
  grid->setColumnStretch(1, 1);
  layout->addWidget(tolerance);

  // Both tolerance sliders share tb_Change1, which tells them apart by the pointer it is given.
  connect(tb_Farbe, &QSlider::valueChanged, this,
          [this] { Guarded("TFra_Search::tb_Change1", [&] { tb_Change1(tb_Farbe); }); });
  connect(tb_Fehler, &QSlider::valueChanged, this,
          [this] { Guarded("TFra_Search::tb_Change1", [&] { tb_Change1(tb_Fehler); }); });
  connect(tb_Intensiv, &QSlider::valueChanged, this,
          [this] { Guarded("TFra_Search::tb_Intensiv2Change", [&] { tb_Intensiv2Change(); }); });
  connect(tb_Trash, &QSlider::valueChanged, this,
          [this] { Guarded("TFra_Search::tb_TrashChange", [&] { tb_TrashChange(); }); });

  // Inbound directories.
  auto* inbound = new QGroupBox(this);
  inbound->setObjectName("gb_Inbound");
  SetTranslated(inbound, "title", kContext, QT_TR_NOOP("Inbound directory"));
  auto* column = new QVBoxLayout(inbound);
  cb_Inbound = new QCheckBox(inbound);
  cb_Inbound->setObjectName("cb_Inbound");
  SetTranslated(cb_Inbound, "text", kContext,
                QT_TR_NOOP("only compare following \"inbound directory\" with the complete database :"));
  // clicked fires only for a user click or click(), not for setChecked, so lb_InboundChange
  // setting this box does not loop back here.
  connect(cb_Inbound, &QCheckBox::clicked, this,
          [this] { Guarded("TFra_Search::cb_InboundClick", [&] { cb_InboundClick(); }); });
  column->addWidget(cb_Inbound);
  lb_Inbound = new QComboBox(inbound);
  lb_Inbound->setObjectName("lb_Inbound");
  lb_Inbound->setMaxVisibleItems(30);
  lb_Inbound->setInsertPolicy(QComboBox::NoInsert);
  lb_Inbound->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  lb_Inbound->setMinimumContentsLength(30);
  // The empty first entry means "no inbound directory"; every check of index > 0 or <= 0 relies on
  // it staying at index 0.
  lb_Inbound->addItem(QString());
  connect(lb_Inbound, &QComboBox::currentIndexChanged, this,
          [this] { Guarded("TFra_Search::lb_InboundChange", [&] { lb_InboundChange(); }); });
  column->addWidget(lb_Inbound);
  auto* options = new QHBoxLayout;
  // The actions must already exist, because Action finds them by the names given in the option
  // calls above.
  options->addWidget(ActionCheck(Action("acn_InboundRekursive"), inbound));
  options->addWidget(ActionCheck(Action("acn_ExclusiveSearch"), inbound));
  options->addStretch(1);
  column->addLayout(options);
  layout->addWidget(inbound);

  layout->addWidget(ActionCheck(Action("acn_SearchSamePicExtends"), this));
  // Beyond the plain comparison: turned and mirrored copies, greyscale copies.
  auto* more = new QHBoxLayout;
  more->addWidget(ActionCheck(Action("acn_SearchOrientations"), this));
  more->addWidget(ActionCheck(Action("acn_SearchIgnoreColour"), this));
  more->addStretch(1);
  layout->addLayout(more);
  // Search once up to a looser preset, to move the tolerance in the result.
  auto* up_to = new QHBoxLayout;
  auto* up_to_caption = new QLabel(this);
  SetTranslated(up_to_caption, "text", kContext, QT_TR_NOOP("search up to:"));
  cb_UpTo = new QComboBox(this);
  cb_UpTo->setObjectName("cb_UpTo");
  // Item data is the preset tag; 0 means no widening beyond the chosen tolerance, and items 1 to 8
  // carry tags 1 to 8, so the item index equals the tag.
  cb_UpTo->addItem(QString(), 0);
  for (int tag = 1; tag <= 8; ++tag) cb_UpTo->addItem(QString(), tag);
  // The texts come after the items exist, and changeEvent sets them again when the language
  // changes.
  ShowUpToTexts();
  up_to->addWidget(up_to_caption);
  up_to->addWidget(cb_UpTo, 1);
  layout->addLayout(up_to);
  cb_CRC = new QCheckBox(this);
  cb_CRC->setObjectName("cb_CRC");
  SetTranslated(cb_CRC, "text", kContext, QT_TR_NOOP("direct file compare (CRC compare)"));
  connect(cb_CRC, &QCheckBox::clicked, this, [this] { Guarded("TFra_Search::cb_CRCClick", [&] { cb_CRCClick(); }); });
  layout->addWidget(cb_CRC);
  BuildReferenceFolders(layout);

  // The start: "small tolerance", trash threshold 75000, unless the last
  // run kept other values.
  LoadSettings();
  ShowTolerance();
  // Brings the inbound checkbox and the dependent actions in line with the list, which holds only
  // the empty entry at this point.
  lb_InboundChange();
}

// The options kept as booleans, by action.
constexpr std::pair<const char*, const char*> kKeptOptions[] = {
    {"acn_SearchSamePicExtends", "SameDimensions"},
    {"acn_SearchOrientations", "Orientations"},
    {"acn_SearchIgnoreColour", "IgnoreColour"},
};

void TFra_Search::SaveSettings() const {
  auto settings = OpenApplicationSettings();
  settings->beginGroup("Search");
  // The preset, base values and intensity are stored separately, as Restore takes them back.
  settings->setValue("Preset", tolerance_.CheckedPreset());
  settings->setValue("Color", tolerance_.BaseColor());
  settings->setValue("Disturbance", tolerance_.BaseDisturbance());
  settings->setValue("Intensity", tolerance_.Intensity());
  settings->setValue("Trash", tolerance_.Trash());
  for (const auto& [action, key] : kKeptOptions) settings->setValue(key, Action(action)->isChecked());
  settings->setValue("CrcCompare", cb_CRC->isChecked());
  settings->setValue("UpTo", UpToPreset());
  // The inbound choice is kept only when the box is checked and a directory is given; otherwise an
  // empty path and false flags are stored, so the next start applies nothing.
  const bool inbound = cb_Inbound->isChecked() && !lb_Inbound->currentText().isEmpty();
  settings->setValue("Inbound", inbound ? lb_Inbound->currentText() : QString());
  settings->setValue("InboundRecursive", inbound && Action("acn_InboundRekursive")->isChecked());
  settings->setValue("ExclusiveSearch", inbound && Action("acn_ExclusiveSearch")->isChecked());
  settings->endGroup();
  // Writes to storage now instead of waiting for the settings object to do it later.
  settings->sync();
}

void TFra_Search::LoadSettings() {
  auto settings = OpenApplicationSettings();
  settings->beginGroup("Search");
  // Without a stored preset the tolerances stay as tolerance_ already holds them; a missing trash
  // value falls back to kTrashDefault.
  if (settings->contains("Preset"))
    tolerance_.Restore(settings->value("Preset").toInt(), settings->value("Color").toInt(),
                       settings->value("Disturbance").toInt(), settings->value("Intensity").toInt(),
                       settings->value("Trash", kTrashDefault).toInt());
  for (const auto& [action, key] : kKeptOptions) Action(action)->setChecked(settings->value(key, false).toBool());
  cb_CRC->setChecked(settings->value("CrcCompare", false).toBool());
  // setChecked does not emit clicked, so the enabling that depends on CRC mode is run by hand.
  cb_CRCClick();
  // findData gives -1 for a tag not in the list, for example a stored 12, and std::max turns that
  // into item 0.
  cb_UpTo->setCurrentIndex(std::max(0, cb_UpTo->findData(settings->value("UpTo", 0).toInt())));
  // The inbound list is still empty during construction, so the choice is only kept here and
  // applied by ApplyRememberedInbound after SetDirectories fills it.
  remembered_inbound_ = settings->value("Inbound").toString();
  remembered_recursive_ = settings->value("InboundRecursive", false).toBool();
  remembered_exclusive_ = settings->value("ExclusiveSearch", false).toBool();
}

void TFra_Search::ApplyRememberedInbound() {
  // With no remembered text or only the empty entry listed, the memory is kept for a later
  // SetDirectories call.
  if (remembered_inbound_.isEmpty() || lb_Inbound->count() <= 1) return;
  // Cleared on first use, so the remembered choice is applied at most once.
  const QString text = std::exchange(remembered_inbound_, {});
  if (remembered_recursive_) {
    // A typed beginning of paths.
    Action("acn_InboundRekursive")->setChecked(true);
    acn_InboundRekursiveExecute();
    lb_Inbound->setEditText(text);
  } else {
    const int at = lb_Inbound->findText(text);
    // -1 (not listed) and 0 (the empty entry) both end here; the remembered text is already
    // cleared, so it is not tried again.
    if (at <= 0) return;
    lb_Inbound->setCurrentIndex(at);
  }
  Action("acn_ExclusiveSearch")->setChecked(remembered_exclusive_);
  lb_InboundChange();
}

// findChild searches this widget's children by object name and returns null if none has that name;
// callers dereference the result, so names must match those made in the constructor.
QAction* TFra_Search::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

// The presets followed by three of the options; the orientation and colour options are left out of
// this list.
std::vector<QAction*> TFra_Search::MenuActions() const {
  std::vector<QAction*> actions;
  for (QAction* action : presets_->actions()) actions.push_back(action);
  for (const char* name : {"acn_InboundRekursive", "acn_ExclusiveSearch", "acn_SearchSamePicExtends"})
    actions.push_back(Action(name));
  return actions;
}

bool TFra_Search::CrcMode() const { return cb_CRC->isChecked(); }

tSearchParams TFra_Search::Params(tPVI& db) const {
  tSearchParams params;
  params.color_tolerance = tolerance_.Color();
  params.disturbance_tolerance = tolerance_.Disturbance();
  params.trash_threshold = tolerance_.Trash();
  params.same_dimensions = Action("acn_SearchSamePicExtends")->isChecked();
  params.exclusive = Action("acn_ExclusiveSearch")->isChecked();
  params.orientations = Action("acn_SearchOrientations")->isChecked();
  params.ignore_colour = Action("acn_SearchIgnoreColour")->isChecked();
  // The inbound path is used only with the box checked and non-empty text; in recursive mode the
  // text may be a typed beginning of paths rather than a listed directory.
  const QString text = cb_Inbound->isChecked() ? lb_Inbound->currentText() : QString();
  if (!text.isEmpty())
    params.inbound = InboundDirectories(db, PathOf(text), Action("acn_InboundRekursive")->isChecked());
  return params;
}

int TFra_Search::UpToPreset() const { return cb_UpTo->currentData().toInt(); }

// Sets both tolerances from outside the page and refreshes the widgets; ShowTolerance blocks the
// slider signals, so the handlers do not run.
void TFra_Search::SetTolerance(int32_t color, int32_t disturbance) {
  tolerance_.SetColor(color);
  tolerance_.SetDisturbance(disturbance);
  ShowTolerance();
}

void TFra_Search::SetDirectories(const std::vector<std::string>& directories) {
  // The current text is taken before the list is rebuilt, so the choice can be restored
  // afterwards.
  const QString current = lb_Inbound->currentText();
  QStringList items;
  items.reserve(qsizetype(directories.size()));
  for (const std::string& dir : directories) items.push_back(QPath(dir));
  items.sort(Qt::CaseInsensitive);
  {
    // Signals are blocked while the list is cleared and refilled, so lb_InboundChange sees no
    // in-between index; it runs once afterwards instead.
    const QSignalBlocker quiet(lb_Inbound);
    lb_Inbound->clear();
    lb_Inbound->addItem(QString());
    lb_Inbound->addItems(items);
    const int again = lb_Inbound->findText(current);
    // In typed mode the text is put back as typed; otherwise the same directory is selected again,
    // or the empty entry if it is no longer listed.
    if (lb_Inbound->isEditable())
      lb_Inbound->setEditText(current);
    else
      lb_Inbound->setCurrentIndex(std::max(again, 0));
  }
  lb_InboundChange();
  // Runs after the list is filled, which is the earliest point a remembered directory can be
  // found.
  ApplyRememberedInbound();
}

void TFra_Search::UpdateActions(bool busy) {
  (void)busy;
  checkInboundMode();
  acn_SearchSamePicExtendsUpdate();
}

// ---- tolerances ----

void TFra_Search::ShowTolerance() {
  // Blocking stops each setValue from re-entering tb_Change1, tb_Intensiv2Change or
  // tb_TrashChange, which would call ShowTolerance again; the blockers release on return.
  const QSignalBlocker quiet1(tb_Farbe), quiet2(tb_Fehler), quiet3(tb_Intensiv), quiet4(tb_Trash);
  tb_Farbe->setValue(tolerance_.Color());
  tb_Fehler->setValue(tolerance_.Disturbance());
  tb_Intensiv->setValue(tolerance_.Intensity());
  tb_Trash->setValue(tolerance_.Trash());
  lbl_Farbe->setText(QString::fromStdString(tolerance_.ColorLabel()));
  lbl_Fehler->setText(QString::fromStdString(tolerance_.DisturbanceLabel()));
  lbl_Intensiv->setText(QString::fromStdString(tolerance_.IntensityLabel()));
  lbl_TrashValue->setText(QString::fromStdString(tolerance_.TrashLabel()));
  // The action whose tag equals CheckedPreset is checked and all others unchecked.
  for (QAction* action : presets_->actions()) action->setChecked(action->data().toInt() == tolerance_.CheckedPreset());
  const tTolerancePreset* preset = FindPreset(tolerance_.CheckedPreset());
  // A tag with no preset shows "user defined"; the label is padded with spaces, and the button
  // gets the same text trimmed.
  lbl_ToleranzName->setText(QLatin1Char(' ') + Tr(preset ? preset->caption : "user defined") + QLatin1Char(' '));
  eb_Tol->setText(lbl_ToleranzName->text().trimmed());
}

void TFra_Search::vordef_Click(int tag) {
  tolerance_.ApplyPreset(tag);
  ShowTolerance();
  // The menu is hidden explicitly, since the preset can be chosen while eb_Tol's menu is still
  // showing.
  if (eb_Tol->menu()) eb_Tol->menu()->hide();
}

void TFra_Search::tb_Change1(QSlider* slider) {
  if (slider == tb_Farbe)
    tolerance_.SetColor(slider->value());
  else
    tolerance_.SetDisturbance(slider->value());
  ShowTolerance();
}

void TFra_Search::tb_Intensiv2Change() {
  tolerance_.SetIntensity(tb_Intensiv->value());
  ShowTolerance();
}

void TFra_Search::tb_TrashChange() {
  tolerance_.SetTrash(tb_Trash->value());
  ShowTolerance();
}

// ---- inbound directories ----

void TFra_Search::lb_InboundChange() {
  // The box is checked when a real directory is chosen or the combo is in typed mode.
  cb_Inbound->setChecked(lb_Inbound->currentIndex() > 0 || lb_Inbound->isEditable());
  checkInboundMode();
  acn_SearchSamePicExtendsUpdate();
}

void TFra_Search::cb_InboundClick() {
  if (cb_Inbound->isChecked()) {
    // Checking the box picks the first listed directory when none is chosen; with only the empty
    // entry, index 0 remains and lb_InboundChange unchecks the box again.
    if (lb_Inbound->currentIndex() <= 0 && lb_Inbound->count() > 1 && !lb_Inbound->isEditable())
      lb_Inbound->setCurrentIndex(1);
  } else {
    // Unchecking leaves typed mode, selects the empty entry and clears both inbound options; the
    // blocker defers the refresh to the single lb_InboundChange below.
    const QSignalBlocker quiet(lb_Inbound);
    lb_Inbound->setEditable(false);
    lb_Inbound->setCurrentIndex(0);
    // setChecked does not emit triggered, so acn_InboundRekursiveExecute is not run from here.
    Action("acn_InboundRekursive")->setChecked(false);
    Action("acn_ExclusiveSearch")->setChecked(false);
  }
  lb_InboundChange();
}

void TFra_Search::acn_InboundRekursiveExecute() {
  const bool typed = Action("acn_InboundRekursive")->isChecked();
  const QString text = lb_Inbound->currentText();
  {
    const QSignalBlocker quiet(lb_Inbound);
    // The line edit exists only once the combo is editable, so it is named after
    // setEditable(true).
    lb_Inbound->setEditable(typed);
    if (typed) {
      lb_Inbound->lineEdit()->setObjectName("txt_Inbound");
      lb_Inbound->setEditText(text);
    } else {
      // Leaving typed mode selects the listed entry equal to the typed text, or the empty entry if
      // none matches.
      lb_Inbound->setCurrentIndex(std::max(lb_Inbound->findText(text), 0));
    }
  }
  lb_InboundChange();
}

void TFra_Search::checkInboundMode() {
  // In CRC mode the inbound box is disabled, which also turns both inbound options off here.
  const bool on = cb_Inbound->isChecked() && cb_Inbound->isEnabled();
  Action("acn_InboundRekursive")->setEnabled(on);
  Action("acn_ExclusiveSearch")->setEnabled(on);
}

void TFra_Search::acn_SearchSamePicExtendsUpdate() {
  QAction* same = Action("acn_SearchSamePicExtends");
  // Matching dimensions is offered only without CRC mode and without an inbound directory; when
  // unusable it is forced off, so Params never reports it then.
  const bool usable = !cb_CRC->isChecked() && !cb_Inbound->isChecked();
  same->setEnabled(usable);
  if (!usable) same->setChecked(false);
}

// ---- exact-copy mode ----

void TFra_Search::cb_CRCClick() {
  // on is true when CRC mode is off; the tolerance, preset and inbound controls are usable only
  // then.
  const bool on = !cb_CRC->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{tb_Farbe, tb_Fehler, tb_Intensiv, tb_Trash, eb_Tol, lbl_Tol,
                                                          cb_Inbound, lb_Inbound})
    control->setEnabled(on);
  // Exact copies are equal files: neither turned nor grey.
  for (const char* name : {"acn_SearchOrientations", "acn_SearchIgnoreColour"}) Action(name)->setEnabled(on);
  // The preset name is hidden in CRC mode, where the tolerances do not apply.
  lbl_ToleranzName->setVisible(on);
  checkInboundMode();
  acn_SearchSamePicExtendsUpdate();
}

// ---- texts ----

void TFra_Search::ShowUpToTexts() {
  cb_UpTo->setItemText(0, tr("the chosen tolerance only"));
  // The item index equals the tag because item 0 holds the non-preset entry.
  for (int tag = 1; tag <= 8; ++tag) cb_UpTo->setItemText(tag, tr(FindPreset(tag)->caption));
}

void TFra_Search::changeEvent(QEvent* event) {
  // Texts set by plain setText (the preset name, the button and the up-to items) are redone here
  // on a language change.
  if (event->type() == QEvent::LanguageChange) {
    ShowTolerance();
    ShowUpToTexts();
  }
  QWidget::changeEvent(event);
}

// ---- reference folders ----

void TFra_Search::BuildReferenceFolders(QVBoxLayout* layout) {
  auto* box = new QGroupBox(this);
  box->setObjectName("gb_Reference");
  SetTranslated(box, "title", kContext, QT_TR_NOOP("Reference folders (never marked, never deleted)"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(4, 2, 4, 2);
  lb_Reference = new QListWidget(box);
  lb_Reference->setObjectName("lb_Reference");
  lb_Reference->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Short: the page must leave the search button in view.
  lb_Reference->setMaximumHeight(fontMetrics().lineSpacing() * 2 + 2 * lb_Reference->frameWidth() + 4);
  row->addWidget(lb_Reference, 1);
  auto* buttons = new QVBoxLayout;
  const auto button = [&](const char* name, const char* icon, const char* tip, void (TFra_Search::*click)()) {
    auto* b = new QToolButton(box);
    b->setObjectName(name);
    b->setIcon(QIcon::fromTheme(icon));
    SetTranslated(b, "toolTip", kContext, tip);
    // The name is a string literal, so capturing its pointer stays valid for the life of the
    // connection.
    connect(b, &QToolButton::clicked, this, [this, name, click] { Guarded(name, [&] { (this->*click)(); }); });
    return b;
  };
  pb_AddReference =
      button("pb_AddReference", "list-add", QT_TR_NOOP("add a reference folder"), &TFra_Search::AddReferenceFolder);
  pb_RemoveReference = button("pb_RemoveReference", "list-remove", QT_TR_NOOP("remove the selected reference folders"),
                              &TFra_Search::RemoveReferenceFolders);
  buttons->addWidget(pb_AddReference);
  buttons->addWidget(pb_RemoveReference);
  buttons->addStretch(1);
  row->addLayout(buttons);
  layout->addWidget(box);
}

void TFra_Search::SetReferenceFolders(const std::vector<std::string>& folders) {
  lb_Reference->clear();
  for (const std::string& folder : folders) {
    // The list shows QPath's form of the folder, while the original bytes are kept in UserRole, so
    // ReferenceFolders returns exactly what was passed in.
    auto* item = new QListWidgetItem(QPath(folder), lb_Reference);
    item->setData(Qt::UserRole, QByteArray::fromStdString(folder));
  }
}

std::vector<std::string> TFra_Search::ReferenceFolders() const {
  std::vector<std::string> folders;
  for (int i = 0; i < lb_Reference->count(); ++i)
    folders.push_back(lb_Reference->item(i)->data(Qt::UserRole).toByteArray().toStdString());
  return folders;
}

void TFra_Search::AddReferenceFolder() {
  std::string folder;
  // A cancelled dialog or an empty folder adds nothing and emits no signal.
  if (!Dialogs().SelectDirectory(this, Tr(QT_TR_NOOP("Add a reference folder")), folder) || folder.empty()) return;
  std::vector<std::string> folders = ReferenceFolders();
  // Duplicates are compared byte for byte against the stored folders; a repeat is dropped
  // silently.
  if (std::find(folders.begin(), folders.end(), folder) != folders.end()) return;
  folders.push_back(folder);
  SetReferenceFolders(folders);
  Q_EMIT ReferenceFoldersChanged();
}

void TFra_Search::RemoveReferenceFolders() {
  const QList<QListWidgetItem*> selected = lb_Reference->selectedItems();
  if (selected.isEmpty()) return;
  // Deleting a QListWidgetItem removes it from its list, so no separate take step is needed before
  // the signal.
  qDeleteAll(selected);
  Q_EMIT ReferenceFoldersChanged();
}

}  // namespace paravis
