#pragma once
/// The main window of Zoomwell's bulk scaler: four step panels (source files,
/// scaling settings, output settings, start), the file list, menus and the
/// status bar. A run hands a copy of the list and the settings to the feeder
/// (scaler/feeder.h), the same work `zoomwell scale` does.
///
/// Threads: the feeder and its jobs reach this window only through blocking
/// queued calls into the GUI thread; the end of a run is posted. The GUI
/// thread never waits for the feeder while the feeder may wait for it.

#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scaler/ui/scaler_settings.h"
#include "widgets/busy.h"

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QListView;
class QSlider;

namespace paravis {
class tLanguageMenu;
class TFrm_Fehler;
class tProgressKELM;
class tThread_Feeder;
}  // namespace paravis

namespace paravis::scaler_ui {

class TFrm_Progress;
class tPictureListModel;

class TFrm_Main : public QMainWindow {
  Q_OBJECT
 public:
  /// `announce` is told each creation step (the start-up's splash shows it).
  explicit TFrm_Main(QWidget* parent = nullptr, const std::function<void(const QString&)>& announce = {});
  ~TFrm_Main() override;

  /// The action of that object name (acn_...), or null.
  QAction* Action(const char* name) const;
  tPictureListModel* Model() const { return model_; }
  QListView* List() const { return list_; }
  TFrm_Progress* ProgressWindow() const { return progress_; }
  TFrm_Fehler* ErrorProtocol() const { return fehler_; }
  tBusyState& Busy() { return busy_; }
  /// True while a run's feeder exists.
  bool Running() const { return feeder_ != nullptr; }

  /// The controls' settings, and the reverse.
  tScalerSettings CurrentSettings() const;
  void ApplySettings(const tScalerSettings& s);
  /// The defaults of this machine (pictures folder, screen size).
  static tScalerSettings Defaults();

  /// Source and target folder (bytes).
  std::string SourceDir() const;
  std::string TargetDir() const;
  void SetSourceDir(const std::string& dir);
  void SetTargetDir(const std::string& dir);

  /// The status bar's panels.
  QString Panel0() const;
  QString Panel1() const;

  /// Reads the source folder into the list ("Add").
  void VerzeichnisEinlesen();
  /// Starts a run ("Interpolate"); throws EInfMsg when a setting is wrong.
  void Interpolieren();
  void EinstellungenLaden();
  void EinstellungenSpeichern();
  void StandardEinstellungen();

 Q_SIGNALS:
  /// A run has ended and its end has been handled (errors shown).
  void RunEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  /// Keeps `action` under its object name for Action(); returns it.
  QAction* Add(QAction* action);
  void BuildActions();
  void BuildMenus();
  QWidget* BuildPanels();
  void BuildStatusBar();
  void RequestUpdateActions();
  void UpdateActions();
  void ApplyScaleOption(tScaleOption option);
  tScaleOption CurrentScaleOption() const;
  void Preset(QAction* preset);
  void RemoveSelection(bool selected);
  void SelectSource();
  void SelectTarget();
  void ThreadFertig();
  void SetPanel0(const QString& text);
  void SetPanel1(const QString& text);
  void UpdateQualityLabel();
  /// Runs `f` in the GUI thread and waits for it (called by the feeder).
  void OnGuiThread(const std::function<void()>& f);

  tBusyState busy_;
  tLanguageMenu* language_menu_ = nullptr;
  tPictureListModel* model_ = nullptr;
  QListView* list_ = nullptr;
  QLineEdit* txt_QuellVerz_ = nullptr;
  QLineEdit* txt_ZielVerz_ = nullptr;
  QLineEdit* txt_X_ = nullptr;
  QLineEdit* txt_Y_ = nullptr;
  QSlider* tb_Quality_ = nullptr;
  QLabel* lbl_Percent_ = nullptr;
  QLabel* panel0_ = nullptr;
  QLabel* panel1_ = nullptr;
  tProgressKELM* run_bar_ = nullptr;
  std::map<std::string, QAction*> actions_;
  QActionGroup* scale_modes_ = nullptr;
  std::vector<QAction*> presets_;
  TFrm_Progress* progress_ = nullptr;
  TFrm_Fehler* fehler_ = nullptr;
  bool update_pending_ = false;

  std::unique_ptr<tThread_Feeder> feeder_;
  /// Busy for the whole run, from the start to the handled end.
  std::optional<tBusyScope> run_scope_;
  /// Set in the feeder's thread when its loop has ended.
  std::atomic<bool> feeder_ended_{false};
  /// Set while the window is being destroyed: a run still going is abandoned.
  bool abandoning_ = false;
  /// A close was asked for while the run was going.
  bool closing_ = false;
};

}  // namespace paravis::scaler_ui
