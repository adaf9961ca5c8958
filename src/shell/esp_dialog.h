#pragma once
/// The dialog of the extended scan properties ("Extended Scan Properties"):
/// the minimum size a picture must have to be scanned.
///
/// Object names: "Frm_ESP", "cb_ESP" (bound to the main window's "use
/// extended scan properties" action), "PC_ESP" (the page control, enabled
/// exactly while the action is checked), "txt_X", "txt_Y" (digits only, at
/// most 5), "txt_Pixel" (their product, read-only), "rb_XY", "rb_Pixel",
/// "cb_Apply", "btn_Apply", "btn_Cancel".

#include <QDialog>
#include <QPointer>

#include "scan/esp.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace paravis {

class TFrm_ESP : public QDialog {
  Q_OBJECT

 public:
  /// `use_esp` is the action that switches the filter on and off; the window
  /// does not own it and forgets it when it is destroyed. Clicking "cb_ESP"
  /// triggers the action; the box and the page control follow its state.
  explicit TFrm_ESP(QAction* use_esp = nullptr, QWidget* parent = nullptr);

  /// Loads the stored values into the controls and `apply_now` into
  /// "Apply settings on current database", and shows the dialog modally.
  /// "apply" takes the controls into `esp` (the minimum pixels being the
  /// product of the minimums), stores them and returns true with
  /// `apply_now` set from the box; "cancel" leaves both as they were. Either
  /// way `esp.enabled` is the action's checked state afterwards.
  bool Execute(tESP& esp, bool& apply_now);
  /// Fills the controls from `esp` (the stored values in Execute) and
  /// "Apply settings on current database" from `apply_now`.
  void Load(const tESP& esp, bool apply_now);

  /// The product shown in "Total :", in 64 bits (99999 x 99999 does not fit
  /// 32 bits).
  int64_t PixelTotal() const;

 private:
  void UpdateTotal();
  void SyncWithAction();

  QPointer<QAction> use_esp_;
  QCheckBox* cb_esp_ = nullptr;
  QTabWidget* pc_esp_ = nullptr;
  QLineEdit* txt_x_ = nullptr;
  QLineEdit* txt_y_ = nullptr;
  QLineEdit* txt_pixel_ = nullptr;
  QRadioButton* rb_xy_ = nullptr;
  QRadioButton* rb_pixel_ = nullptr;
  QCheckBox* cb_apply_ = nullptr;
};

}  // namespace paravis
