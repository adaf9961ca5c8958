/*
 * Dialog for the extended scan properties: minimum width and height with their pixel total, and
 * whether both sides or the total must be reached. The top checkbox mirrors an optional QAction
 * and enables the tabs only while it is on. Execute fills the fields from LoadESP, runs the dialog
 * modally and, on accept, writes the fields into esp and saves it with SaveESP; on cancel esp gets
 * its old value back. In both cases esp.enabled ends up equal to the action's checked state when
 * there is an action.
 */
#include "shell/esp_dialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/form_position.h"
#include "widgets/slot_guard.h"

namespace paravis {
namespace {

// Five digits match the validator pattern and the 99999 clamp in FieldText.
constexpr int kMaxDigits = 5;

QLineEdit* NumberEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(kMaxDigits);
  // Anything but digits is discarded, typed or pasted.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), edit));
  edit->setAlignment(Qt::AlignRight);
  // The width is scaled by ScreenScale from 72.
  edit->setFixedWidth(ScreenScale(72));
  return edit;
}

/// The value of a digits-only field (empty counts as 0).
int32_t FieldValue(const QLineEdit* edit) { return edit->text().toInt(); }

// Keeps loaded values within five digits so they pass maxLength: -3 gives "0", 120000 gives
// "99999".
QString FieldText(int32_t value) { return QString::number(std::clamp(value, 0, 99999)); }

}  // namespace

TFrm_ESP::TFrm_ESP(QAction* use_esp, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), use_esp_(use_esp) {
  setObjectName("Frm_ESP");
  setWindowTitle(tr("Extended Scan Properties"));

  // Without an action the box carries its own caption and state.
  cb_esp_ = new QCheckBox(use_esp ? use_esp->text() : tr("use extended scan properties"), this);
  cb_esp_->setObjectName("cb_ESP");
  connect(cb_esp_, &QCheckBox::clicked, this, [this] {
    Guarded("TFrm_ESP.cb_ESP", [this] {
      // A disabled action is not triggered; SyncWithAction then sets the box back to the action's
      // state, undoing the click.
      if (use_esp_ && use_esp_->isEnabled()) use_esp_->trigger();
      SyncWithAction();
    });
  });
  // Keeps the box and tabs in step when the action changes from elsewhere.
  if (use_esp) connect(use_esp, &QAction::changed, this, [this] { SyncWithAction(); });

  pc_esp_ = new QTabWidget(this);
  pc_esp_->setObjectName("PC_ESP");
  auto* page = new QWidget;
  page->setObjectName("ts_Imagesize");
  pc_esp_->addTab(page, tr("Imagesize"));

  auto* explanation =
      new QLabel(tr("This setting enables you to skip too small pictures, e.g. Thumbnails, which should not be "
                    "compared and therefore don't have to be scanned and analyzed."),
                 page);
  explanation->setWordWrap(true);

  txt_x_ = NumberEdit(page, "txt_X");
  txt_y_ = NumberEdit(page, "txt_Y");
  txt_pixel_ = new QLineEdit(page);
  txt_pixel_->setObjectName("txt_Pixel");
  // Read-only: the total is only derived from the two fields.
  txt_pixel_->setReadOnly(true);
  txt_pixel_->setAlignment(Qt::AlignRight);
  txt_pixel_->setFixedWidth(ScreenScale(120));
  auto* sizes = new QGridLayout;
  sizes->addWidget(new QLabel(tr("Width  [ x ] :"), page), 0, 0);
  sizes->addWidget(txt_x_, 0, 1);
  sizes->addWidget(new QLabel(tr("Pixel"), page), 0, 2);
  sizes->addWidget(new QLabel(tr("Height  [ y ] :"), page), 1, 0);
  sizes->addWidget(txt_y_, 1, 1);
  sizes->addWidget(new QLabel(tr("Pixel"), page), 1, 2);
  sizes->addWidget(new QLabel(tr("Total :"), page), 2, 0);
  sizes->addWidget(txt_pixel_, 2, 1, 1, 2);
  sizes->setColumnStretch(3, 1);
  for (QLineEdit* edit : {txt_x_, txt_y_}) {
    // textChanged also fires for setText, so loaded values update the total too.
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateTotal(); });
    // A field emptied by the user becomes "0": it is always a number.
    connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
      if (text.isEmpty()) {
        edit->setText("0");
        edit->selectAll();
      }
    });
  }

  rb_xy_ = new QRadioButton(tr("Pictures must have the minimum width AND minimum height to be scanned."), page);
  rb_xy_->setObjectName("rb_XY");
  rb_pixel_ = new QRadioButton(tr("Pictures must consist at least of the entered number of pixels."), page);
  rb_pixel_->setObjectName("rb_Pixel");
  // The group is exclusive, so at most one of the two choices is checked.
  auto* group = new QButtonGroup(this);
  group->addButton(rb_xy_);
  group->addButton(rb_pixel_);

  auto* page_layout = new QVBoxLayout(page);
  page_layout->addWidget(explanation);
  page_layout->addLayout(sizes);
  page_layout->addWidget(rb_xy_);
  page_layout->addWidget(rb_pixel_);
  page_layout->addStretch();

  cb_apply_ = new QCheckBox(tr("Apply settings on current database"), this);
  cb_apply_->setObjectName("cb_Apply");
  cb_apply_->setToolTip(
      tr("when you click apply, all images which don't meet the new settings are removed from the database"));

  auto* apply = new QPushButton(tr("apply"), this);
  apply->setObjectName("btn_Apply");
  apply->setDefault(true);
  auto* cancel = new QPushButton(tr("cancel"), this);
  cancel->setObjectName("btn_Cancel");
  connect(apply, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cb_apply_);
  buttons->addStretch();
  buttons->addWidget(apply);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(cb_esp_);
  layout->addWidget(pc_esp_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The explanation wraps at the width of the longest choice.
  explanation->setMinimumWidth(rb_xy_->sizeHint().width());
  // Sets the box and tab state before the first Load.
  SyncWithAction();
}

void TFrm_ESP::SyncWithAction() {
  // Without an action the checkbox itself is the source of the state.
  const bool on = use_esp_ ? use_esp_->isChecked() : cb_esp_->isChecked();
  cb_esp_->setChecked(on);
  pc_esp_->setEnabled(on);
}

// 64-bit, since 99999 x 99999 is about 10^10 and would overflow 32 bits.
int64_t TFrm_ESP::PixelTotal() const { return int64_t{FieldValue(txt_x_)} * int64_t{FieldValue(txt_y_)}; }

void TFrm_ESP::UpdateTotal() { txt_pixel_->setText(QString::number(PixelTotal())); }

void TFrm_ESP::Load(const tESP& esp, bool apply_now) {
  SyncWithAction();
  pc_esp_->setCurrentIndex(0);
  txt_x_->setText(FieldText(esp.min_width));
  txt_y_->setText(FieldText(esp.min_height));
  UpdateTotal();
  (esp.use_xy ? rb_xy_ : rb_pixel_)->setChecked(true);
  cb_apply_->setChecked(apply_now);
}

bool TFrm_ESP::Execute(tESP& esp, bool& apply_now) {
  // Kept so a cancel hands back esp unchanged.
  const tESP copy = esp;
  // The fields show the stored settings from LoadESP, not the values in esp.
  Load(LoadESP(), apply_now);
  const bool confirmed = exec() == QDialog::Accepted;
  if (confirmed) {
    esp.SetSize(FieldValue(txt_x_), FieldValue(txt_y_));
    esp.use_xy = rb_xy_->isChecked();
    esp.use_pixel = rb_pixel_->isChecked();
    SaveESP(esp);
    // apply_now changes only on confirmation; on cancel the caller's value stays.
    apply_now = cb_apply_->isChecked();
  } else {
    esp = copy;
  }
  // Done on both paths, so esp.enabled follows the action even after a cancel.
  if (use_esp_) esp.enabled = use_esp_->isChecked();
  return confirmed;
}

}  // namespace paravis
