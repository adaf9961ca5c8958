#pragma once
/// The replaceable wait, progress and cancel interface. Code that runs a long
/// operation in its thread reports through uni_Wait() without knowing who
/// shows the progress: the main thread of the desktop program installs the
/// wait window (widgets/wait_window.h); any other thread gets a do-nothing
/// implementation that writes debug lines.
///
/// Positions: `NewPos` >= 0 sets the position, -1 advances it by one, any
/// other negative value leaves it. A maximum of 0 or less leaves the maximum.
/// An empty status text leaves the status text. The Boolean results say
/// "cancelled": the user confirmed an abort; nothing is thrown.

#include <QString>
#include <cstdint>
#include <memory>

namespace paravis {

class IUniversalWait {
 public:
  virtual ~IUniversalWait() = default;
  /// Starts (or restarts) a progress: texts, maximum and first position;
  /// with `WithCancelCheck` the user may ask to abort.
  virtual void BeginWaitProgress(const QString& InfoText, const QString& StatText, int64_t MaxPos, int64_t InitPos,
                                 bool WithCancelCheck) = 0;
  virtual void EndWaitProgress() = 0;
  virtual bool IsInWaitProgress() = 0;
  /// Moves the current bar; with `CancelCheck` the cancel check runs (and may
  /// ask the user) and its result is returned, otherwise false.
  virtual bool SetWaitPosition(int64_t NewPos, const QString& NewStatText, int64_t NewMaxPos, bool CancelCheck) = 0;
  /// SetWaitPosition(-1, NewStatText, -1, CancelCheck).
  virtual bool StepPosition(const QString& NewStatText, bool CancelCheck) = 0;
  virtual void SetNewInfoText(const QString& InfoText) = 0;
  /// Nests a bar below the current one (position 0, maximum `NewMax`); it
  /// becomes current, and the status text is remembered until the matching
  /// ReleaseSubProgress restores it.
  virtual void AddSubProgress(int64_t NewMax) = 0;
  virtual void ReleaseSubProgress() = 0;
  /// Forgets a request or a confirmed abort.
  virtual void ResetCancelFlag() = 0;
  virtual int GetSubProgressDepth() = 0;
  virtual QString GetCurrentStatText() = 0;
};

/// The implementation of a thread that installed none: one debug line (level
/// 1) per call; never cancelled, never in progress, depth 0, status text "?".
class tDummyWait : public IUniversalWait {
 public:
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
};

/// The current thread's implementation; a thread without one gets a new
/// tDummyWait first. The reference keeps it alive across a replacement.
std::shared_ptr<IUniversalWait> uni_Wait();
/// Makes `wait` (none: back to the do-nothing one on next use) the current
/// thread's implementation and writes a debug line naming the thread.
void SetUniWait(std::shared_ptr<IUniversalWait> wait);

/// The id of the calling thread as the debug lines show it.
int CurrentThreadId();

}  // namespace paravis
