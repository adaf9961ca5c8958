/*
 * Builds the "Scan statistics" dialog: a grid of caption and value labels made from the kLines
 * table, a hidden bold note for stopped runs, and "error protocol" and "OK" buttons that follow
 * their actions. Fill copies the ScanStatisticsLines values into the value labels by position,
 * shows or hides the note and keeps a non-owning pointer to the run's error list, which
 * ShowErrorProtocol later opens. Execute shows the dialog modally and empties the caller's list
 * once it closes; Open moves the entries into the window's own list, shows it without waiting and
 * lets the window delete itself on close. Value looks a figure up by its untranslated caption.
 */
#include "shell/scan_stats_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "support/string_lists.h"
#include "widgets/actions.h"
#include "widgets/error_protocol.h"
#include "widgets/form_position.h"

namespace paravis {
namespace {

// One row of the grid; kLines[i] must describe the same line as entry i of ScanStatisticsLines,
// because Fill matches them by position only and Value matches by the untranslated caption.
struct tLine {
  const char* caption;         // as ScanStatisticsLines gives it
  const char* name;            // of the value label
  const char* hint = nullptr;  // what the number counts, where it is not plain
};

// The engines report, for every picture, a work counter: the bytes of pixel
// data they went through. The two figures below are made from its total.
constexpr char kAmountHint[] = QT_TRANSLATE_NOOP(
    "TFrm_ScanStats",
    "Three times the engines' work counter, in GB of 1024 MB (1 MB = 1,048,576 bytes). The work counter adds up "
    "the bytes of pixel data the engines went through for each picture: 3 per pixel of the decoded picture, 6 per "
    "pixel for each automatic levels pass, 3 per pixel of every row or column tested for a border and of every "
    "scaled result. It measures the engines' work, not the size of the files that were read.");
constexpr char kSpeedHint[] = QT_TRANSLATE_NOOP(
    "TFrm_ScanStats",
    "Three times the engines' work counter in MB (1,048,576 bytes), divided by the duration of the scan in "
    "seconds; 0 when the scan took no measurable time. See \"amount analyzed\" for what the counter counts.");

// Shared by the "read by the engines" and "sent to the engines" lines, so both the caption and the
// value of each carry the same tooltip.
constexpr char kReadHint[] = QT_TRANSLATE_NOOP(
    "TFrm_ScanStats",
    "How the pictures whose engine job ended reached their engines: read from disk by the engine's computer itself "
    "(this computer's engines, and engine hosts with a path map to shared storage), or sent to the engine. A file "
    "that changed or that a host may not read is sent.");

// The lines' texts are catalogued under the context they are marked with, not
// the class's own (which carries the namespace).
QString Translated(const char* text) { return QCoreApplication::translate("TFrm_ScanStats", text); }

// In the order of ScanStatisticsLines.
constexpr tLine kLines[] = {
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "Start :"), "lbl_Start"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "Stop :"), "lbl_Stop"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "Duration :"), "lbl_Duration"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "files found :"), "lbl_FilesFound"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "picture files :"), "lbl_PictureFiles"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "failed :"), "lbl_Failed"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "new in database :"), "lbl_New"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "updated in database :"), "lbl_Updated"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "analyzed pictures :"), "lbl_Analyzed"},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "read by the engines :"), "lbl_ReadByEngines", kReadHint},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "sent to the engines :"), "lbl_Uploaded", kReadHint},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "amount analyzed [GB] :"), "lbl_Amount", kAmountHint},
    {QT_TRANSLATE_NOOP("TFrm_ScanStats", "analyze speed [MB/s] :"), "lbl_Speed", kSpeedHint},
};

}  // namespace

// A tool window whose title bar has only a title and a close button.
TFrm_ScanStats::TFrm_ScanStats(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  // The object names set here and below are how callers and tests find the window and its labels.
  setObjectName("Frm_ScanStats");
  setWindowTitle(tr("Scan statistics"));

  // A stopped run's numbers cover only the part done: said above them.
  lbl_stopped_ = new QLabel(tr("The scan was stopped: the numbers cover the files handled until then."), this);
  lbl_stopped_->setObjectName("lbl_Stopped");
  lbl_stopped_->setWordWrap(true);
  QFont bold = lbl_stopped_->font();
  bold.setBold(true);
  lbl_stopped_->setFont(bold);
  // Stays hidden until a Fill whose statistics say the run was stopped.
  lbl_stopped_->hide();

  // Rows follow kLines, so grid row i, values_[i] and kLines[i] all describe the same line.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(ScreenScale(16));
  int row = 0;
  for (const tLine& line : kLines) {
    auto* caption = new QLabel(Translated(line.caption), this);
    grid->addWidget(caption, row, 0);
    auto* value = new QLabel(this);
    // The tooltip goes on both labels, so hovering the caption or the number shows what it counts.
    if (line.hint) {
      caption->setToolTip(Translated(line.hint));
      value->setToolTip(Translated(line.hint));
    }
    value->setObjectName(line.name);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Lets the user select and copy a number; it does not make the label editable.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumWidth(ScreenScale(150));
    grid->addWidget(value, row, 1);
    // values_ is filled in kLines order, which Fill and Value both index by.
    values_.push_back(value);
    ++row;
  }

  const tActionMaker make(this);
  acn_error_protocol_ =
      make({.name = "acn_ErrorProtocol", .text = QT_TR_NOOP("error protocol")}, [this] { ShowErrorProtocol(); });
  // Disabled until Fill is given a list that has entries.
  acn_error_protocol_->setEnabled(false);
  acn_ok_ = make({.name = "acn_OK", .text = QT_TR_NOOP("OK")}, [this] { accept(); });

  // Each button mirrors its action: a click triggers the action, and the action's changed signal
  // copies its enabled state to the button, so enabling acn_ErrorProtocol in Fill also enables
  // btn_ErrorProtocol.
  auto button_for = [this](QAction* action, const char* name) {
    auto* button = new QPushButton(action->text(), this);
    button->setObjectName(name);
    button->setEnabled(action->isEnabled());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
  };
  // OK first in the focus chain: it has the focus when the window opens.
  auto* ok_button = button_for(acn_ok_, "btn_OK");
  auto* protocol_button = button_for(acn_error_protocol_, "btn_ErrorProtocol");
  // As the default button, OK is the one Enter presses.
  ok_button->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(protocol_button);
  buttons->addStretch();
  buttons->addWidget(ok_button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl_stopped_);
  layout->addLayout(grid);
  layout->addSpacing(ScreenScale(8));
  layout->addLayout(buttons);
  // The dialog is fixed to the size of its contents, so showing the stopped note or longer values
  // resizes it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Loops to the shorter of the two lists, so if ScanStatisticsLines returned fewer lines than
// kLines has, the extra labels keep their old text instead of being indexed out of range.
void TFrm_ScanStats::Fill(const tScanStatistics& stats, tObjectOwningStringList* errors) {
  const auto lines = ScanStatisticsLines(stats);
  for (size_t i = 0; i < values_.size() && i < lines.size(); ++i)
    values_[i]->setText(QString::fromUtf8(lines[i].second));
  lbl_stopped_->setVisible(stats.stopped);
  // Only the pointer is kept; the list stays the caller's, which is why it must outlive the window
  // or the next Fill.
  errors_ = errors;
  // With a null list or an empty one, the action and, through button_for, its button are disabled.
  acn_error_protocol_->setEnabled(errors_ && errors_->Count() > 0);
}

// The guard runs when Execute returns or throws: the QPointer tells whether the window itself was
// deleted during exec, so errors_ is reset only on a live window, while the caller's list is
// cleared in every case.
void TFrm_ScanStats::Execute(const tScanStatistics& stats, tObjectOwningStringList& errors) {
  // The window may go with its owner while it is shown.
  const auto empty = qScopeGuard([self = QPointer<TFrm_ScanStats>(this), &errors] {
    if (self) self->errors_ = nullptr;
    errors.Clear();
  });
  Fill(stats, &errors);
  exec();
}

// TakeOver empties the caller's list into own_errors_, and Fill points at that copy, so the caller
// can start its next run while this window still shows the old entries.
void TFrm_ScanStats::Open(const tScanStatistics& stats, tObjectOwningStringList& errors) {
  own_errors_.TakeOver(errors);
  Fill(stats, &own_errors_);
  // The window and the entries in own_errors_ are freed together when the window is closed; open()
  // returns at once and makes the window modal.
  setAttribute(Qt::WA_DeleteOnClose);
  open();
}

// Compares against the untranslated captions of kLines, so under another language "failed :" still
// finds its value; a caption not in the table gives an empty string.
QString TFrm_ScanStats::Value(const QString& caption) const {
  for (size_t i = 0; i < values_.size(); ++i)
    if (caption == QLatin1String(kLines[i].caption)) return values_[i]->text();
  return {};
}

void TFrm_ScanStats::ShowErrorProtocol() {
  // Guards the direct call too, not just the disabled action.
  if (!errors_ || errors_->Count() == 0) return;
  TFrm_Fehler protocol(TFrm_Fehler::tVariant::kWithReports, this);
  // The list stays for a second look; it is emptied when this window closes.
  protocol.ShowIfNeccessary(errors_, true);
}

}  // namespace paravis
