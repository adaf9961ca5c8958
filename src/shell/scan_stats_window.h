#pragma once
/// The scan statistics window ("Scan statistics"), shown at the end of every
/// addition mode: the numbers of the run (the same lines as the command
/// line's scan prints) and the way to the run's error protocol.
///
/// Object names: "Frm_ScanStats"; the values "lbl_Start", "lbl_Stop",
/// "lbl_Duration", "lbl_FilesFound", "lbl_PictureFiles", "lbl_Failed",
/// "lbl_New", "lbl_Updated", "lbl_Analyzed", "lbl_Amount", "lbl_Speed";
/// "lbl_Stopped" (the note above them that the run was stopped); the actions "acn_ErrorProtocol" and "acn_OK" with
/// their buttons "btn_ErrorProtocol" and "btn_OK".

#include <QDialog>
#include <vector>

#include "scan/esp.h"
#include "support/string_lists.h"

class QAction;
class QLabel;

namespace paravis {

class TFrm_ScanStats : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_ScanStats(QWidget* parent = nullptr);

  /// Fills the window without showing it. `errors` (the run's error list,
  /// may be null) must outlive the window or the next Fill; "error protocol"
  /// is enabled exactly when it has entries.
  void Fill(const tScanStatistics& stats, tObjectOwningStringList* errors);
  /// Fills the window, shows it modally and empties `errors` afterwards.
  void Execute(const tScanStatistics& stats, tObjectOwningStringList& errors);
  /// Takes the entries of `errors` over (the list is empty afterwards),
  /// shows the window modal to its parent and returns at once; the window
  /// frees itself, with the entries, when it is closed. For callers that
  /// must not wait for the user (the automation service).
  void Open(const tScanStatistics& stats, tObjectOwningStringList& errors);

  /// The value shown for a caption of ScanStatisticsLines ("failed :" ...),
  /// empty for an unknown one.
  QString Value(const QString& caption) const;
  QAction* ErrorProtocolAction() const { return acn_error_protocol_; }

 private:
  void ShowErrorProtocol();

  std::vector<QLabel*> values_;
  QAction* acn_error_protocol_ = nullptr;
  QAction* acn_ok_ = nullptr;
  QLabel* lbl_stopped_ = nullptr;
  tObjectOwningStringList* errors_ = nullptr;
  tObjectOwningStringList own_errors_;  // the entries Open took over
};

}  // namespace paravis
