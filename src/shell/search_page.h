#pragma once
/// The controls of the step "find duplicates": the tolerances (colour,
/// disturbance, intensity, trash threshold, the presets), the inbound
/// directories, "same dimensions only" and the exact-copy mode. The frame
/// holds the state of the controls and turns it into the parameters of a
/// search; the main window runs the search.

#include <QWidget>
#include <string>
#include <vector>

#include "search/duplicate_search.h"
#include "search/tolerance.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace paravis {

class tPVI;
class tTrashScale;

class TFra_Search : public QWidget {
  Q_OBJECT

 public:
  explicit TFra_Search(QWidget* parent = nullptr);

  /// The state of the tolerance controls.
  const tToleranceControls& Tolerance() const { return tolerance_; }
  /// Whether "direct file compare (CRC compare)" is ticked.
  bool CrcMode() const;
  /// The parameters of a duplicate search with the controls as they stand;
  /// resolves the inbound text against `db` (throws EInfMsg "there are no
  /// pathnames in the database which contain "%s"" when a typed text matches
  /// no directory).
  tSearchParams Params(tPVI& db) const;
  /// The preset chosen under "search up to" (0: none): the search then
  /// keeps its pairs up to that preset's tolerance (and the chosen one), and
  /// the result window moves the tolerance within it.
  int UpToPreset() const;
  /// Moves the colour and disturbance sliders (a manual move: "user
  /// defined").
  void SetTolerance(int32_t color, int32_t disturbance);

  /// The directories of the open database for the inbound box (empty: no
  /// database); the box keeps one empty entry first for "no inbound
  /// directory".
  void SetDirectories(const std::vector<std::string>& directories);
  /// The reference folders of the open database: their pictures are never
  /// marked nor deleted. The list is edited here and kept by the session.
  void SetReferenceFolders(const std::vector<std::string>& folders);
  std::vector<std::string> ReferenceFolders() const;
  /// Asks for a folder and adds it to the reference folders.
  void AddReferenceFolder();
  /// Removes the selected reference folders.
  void RemoveReferenceFolders();

  /// Re-evaluates the enabled state of the controls.
  void UpdateActions(bool busy);

  /// Keeps the value of every control in the settings (section "Search");
  /// the frame reads them back when it is made. The inbound directory comes
  /// back with the first database that has it.
  void SaveSettings() const;

  /// The action of the design name ("acn_Tol2"), or null.
  QAction* Action(const char* name) const;
  /// The nine preset actions in menu order, then the three search options.
  std::vector<QAction*> MenuActions() const;

  // The handlers of the controls (also driven by the tests).
  void vordef_Click(int tag);
  void tb_Change1(QSlider* slider);
  void tb_Intensiv2Change();
  void tb_TrashChange();
  void lb_InboundChange();
  void cb_InboundClick();
  void acn_InboundRekursiveExecute();
  void cb_CRCClick();

 Q_SIGNALS:
  /// The user added or removed a reference folder.
  void ReferenceFoldersChanged();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  /// Shows the state of `tolerance_` in the sliders and labels.
  void ShowTolerance();
  void ShowUpToTexts();
  void BuildReferenceFolders(QVBoxLayout* layout);
  void checkInboundMode();
  void LoadSettings();
  void ApplyRememberedInbound();
  void acn_SearchSamePicExtendsUpdate();

  tToleranceControls tolerance_;
  QActionGroup* presets_ = nullptr;

  QLabel* lbl_Tol = nullptr;
  QToolButton* eb_Tol = nullptr;
  QLabel* lbl_ToleranzName = nullptr;
  QSlider* tb_Farbe = nullptr;
  QSlider* tb_Fehler = nullptr;
  QSlider* tb_Intensiv = nullptr;
  QSlider* tb_Trash = nullptr;
  QLabel* lbl_Farbe = nullptr;
  QLabel* lbl_Fehler = nullptr;
  QLabel* lbl_Intensiv = nullptr;
  QLabel* lbl_TrashValue = nullptr;
  tTrashScale* trash_scale_ = nullptr;
  QCheckBox* cb_Inbound = nullptr;
  QComboBox* lb_Inbound = nullptr;
  QCheckBox* cb_CRC = nullptr;
  QComboBox* cb_UpTo = nullptr;
  QListWidget* lb_Reference = nullptr;
  QToolButton* pb_AddReference = nullptr;
  QToolButton* pb_RemoveReference = nullptr;
  // The inbound choice of the last run, until a database has its directory.
  QString remembered_inbound_;
  bool remembered_recursive_ = false;
  bool remembered_exclusive_ = false;
};

}  // namespace paravis
