#pragma once
/// The dialog of "mark by rule...": the criteria that choose the picture of
/// each group to keep (dragged into order, ticked to use, each with its
/// direction), the preferred folders and the name patterns that lose. The
/// last set used is kept in the settings.

#include <QDialog>

#include "search/keep_rules.h"

class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace paravis {

class tKeepRulesDialog : public QDialog {  // object name "Frm_KeepRules"
  Q_OBJECT

 public:
  explicit tKeepRulesDialog(QWidget* parent = nullptr);

  /// Shows `options`: its rules ticked in their order, the other criteria
  /// unticked after them in the order they had last.
  void SetOptions(const tKeepOptions& options);
  /// The ticked rules in their order, the folders and the patterns (the
  /// reference folders are not the dialog's).
  tKeepOptions Options() const;

  /// The set used last (section "KeepRules"), else the default set.
  static tKeepOptions Remembered();
  /// Keeps the dialog's set for the next time.
  void Remember() const;

  /// Reverses the direction of the current criterion.
  void ReverseCurrent();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowItem(QListWidgetItem* item) const;
  void UpdateOk();

  QListWidget* lv_Criteria = nullptr;
  QPlainTextEdit* ed_PreferFolders = nullptr;
  QPlainTextEdit* ed_LoseNames = nullptr;
  QPushButton* pb_Reverse = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace paravis
