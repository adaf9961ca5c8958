#pragma once
/// The wait window of the main thread: information text, status text, a bar
/// that nests sub-progress bars below it, and, when the progress allows it,
/// an "Abort" button. "Abort" or Escape only requests; the question "Do you
/// really want to abort this process?" comes at the operation's next cancel
/// check, so it never interrupts the operation between two steps.
///
/// Object names for tests and style sheets: "Frm_Wait" (the window),
/// "lbl_Info", "lbl_Stat", "SB_Cancel", "PB_Orig" (the window's own bar) and
/// "PB_Sub1", "PB_Sub2" ... (sub-progress bars, oldest first).

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "widgets/universal_wait.h"

class QLabel;
class QPushButton;

namespace paravis {

class tProgressKELM;

/// The window. It lives from the first call that needs it until the end of
/// the progress, when it closes and frees itself.
class tFrm_Wait : public QDialog {
  Q_OBJECT

 public:
  explicit tFrm_Wait(QWidget* owner = nullptr);

  void BeginWaitProgress(const QString& info, const QString& stat, int64_t max, int64_t init, bool with_cancel);
  void EndWaitProgress();
  bool SetWaitPosition(int64_t pos, const QString& stat, int64_t max, bool cancel_check);
  void SetNewInfoText(const QString& info);
  void AddSubProgress(int64_t max);
  void ReleaseSubProgress();
  void ResetCancelFlag();
  int SubProgressDepth() const { return static_cast<int>(sub_bars_.size()); }
  QString StatText() const;

  /// True once the window was closed (it is then being freed).
  bool IsClosed() const { return closed_; }
  /// Milliseconds between two event-processing passes of the cancel check
  /// (negative: every check processes events).
  void SetMessageInterval(int ms) { message_interval_ = ms; }

  /// The cancel check: see the header comment and CancelCheck() below.
  bool CancelCheck();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  tProgressKELM* CurrentBar() const;
  void RemoveAllSubProgress();
  void RequestCancel();

  QLabel* info_ = nullptr;
  QLabel* stat_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  tProgressKELM* own_bar_ = nullptr;
  std::vector<tProgressKELM*> sub_bars_;
  std::vector<QString> saved_texts_;
  int high_water_ = 0;
  int base_height_ = 0;
  bool cancel_mode_ = false;
  bool cancel_requested_ = false;
  bool cancelled_ = false;
  bool closable_ = true;
  bool closed_ = false;
  int message_interval_ = 50;
  QElapsedTimer last_processing_;
};

/// IUniversalWait on the wait window, which it creates on first use and
/// forgets once the window closed. The window is a tool window of the window
/// the user works in (the active one: the quality check, an error protocol),
/// else of `owner` when given: the window manager keeps a tool window with
/// its owner, so owning it by another window would bring that one to the
/// front over the user's. Main thread only.
class tUniWaitWrapper : public IUniversalWait {
 public:
  explicit tUniWaitWrapper(QWidget* owner = nullptr) : owner_(owner) {}
  ~tUniWaitWrapper() override;
  tUniWaitWrapper(const tUniWaitWrapper&) = delete;
  tUniWaitWrapper& operator=(const tUniWaitWrapper&) = delete;

  void BeginWaitProgress(const QString& InfoText, const QString& StatText, int64_t MaxPos, int64_t InitPos,
                         bool WithCancelCheck) override;
  void EndWaitProgress() override;
  bool IsInWaitProgress() override;
  bool SetWaitPosition(int64_t NewPos, const QString& NewStatText, int64_t NewMaxPos, bool CancelCheck) override;
  bool StepPosition(const QString& NewStatText, bool CancelCheck) override;
  void SetNewInfoText(const QString& InfoText) override;
  void AddSubProgress(int64_t NewMax) override;
  void ReleaseSubProgress() override;
  void ResetCancelFlag() override;
  int GetSubProgressDepth() override;
  QString GetCurrentStatText() override;

  /// The window now, or null.
  tFrm_Wait* window() const { return Live(); }
  /// Event-processing interval of windows created from now on (tests use -1).
  void SetMessageInterval(int ms) { interval_override_ = ms; }

 private:
  tFrm_Wait* Live() const;
  tFrm_Wait& Window();

  QPointer<QWidget> owner_;
  QPointer<tFrm_Wait> window_;
  std::optional<int> interval_override_;
};

/// True over a remote display (an SSH session or a display on another host):
/// events are then processed less often and the window is not translucent.
bool IsRemoteSession();

/// Installs the wait window as the calling (main) thread's implementation.
void InstallWaitWindow(QWidget* owner = nullptr);
/// Removes it again (before the application object ends).
void RemoveWaitWindow();

}  // namespace paravis
