#pragma once
/// The busy protocol of long actions. The GUI thread stays responsive during a
/// long action because its progress reports process pending events; so
/// clicks, timers, close requests and bus calls arrive in the middle of it.
///
/// - A long action holds a tBusyScope for its whole run. The scope sets the
///   busy flag and clears it on every way out (return or exception).
/// - A second start while busy is a silent abort: the scope's constructor
///   throws tSilentAbort, which the slot guard swallows.
/// - Destructive events (closing a window, closing the database, disposing of
///   a result list) that arrive while busy are handed to RunWhenIdle: they
///   run only after the action has unwound, through a queued invocation from
///   the event loop once the outermost scope has ended, so that nothing the
///   action still stands on goes away under it.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QCloseEvent;
class QWidget;

namespace paravis {

class tBusyState : public QObject {
  Q_OBJECT
 public:
  explicit tBusyState(QObject* parent = nullptr);
  ~tBusyState() override;

  bool IsBusy() const { return depth_ > 0; }

  /// The user (or a close while busy) asked the running action to stop; the
  /// action answers it in its next progress report. Cleared whenever the busy
  /// flag changes.
  void RequestStop() { stop_requested_ = true; }
  bool StopRequested() const { return stop_requested_; }

  /// Runs `action` at once when idle; while busy it is queued and runs (in the
  /// order of the requests, each through the slot guard) after the outermost
  /// scope has ended and control is back in the event loop.
  void RunWhenIdle(std::function<void()> action);
  /// Deferred actions not run yet.
  size_t deferred() const { return deferred_.size(); }

 Q_SIGNALS:
  /// The busy flag changed (windows re-evaluate their actions).
  void BusyChanged(bool busy);

 private:
  friend class tBusyScope;
  void Enter();
  void Leave();
  void RunDeferred();

  int depth_ = 0;
  bool stop_requested_ = false;
  bool run_posted_ = false;
  std::vector<std::function<void()>> deferred_;
};

/// Holds the busy flag for the lifetime of one long action.
class tBusyScope {
 public:
  enum tMode {
    kStart,  ///< a new action: throws tSilentAbort when already busy
    kJoin,   ///< a step of the running action (or a new one when idle)
  };
  explicit tBusyScope(tBusyState& state, tMode mode = kStart);
  ~tBusyScope();
  tBusyScope(const tBusyScope&) = delete;
  tBusyScope& operator=(const tBusyScope&) = delete;

 private:
  tBusyState& state_;
};

/// For a window's closeEvent: while `state` is busy the close is refused for
/// now, the running action is asked to stop and the window closes again once
/// the action has unwound. True when the close was deferred (the event is then
/// ignored); false when the window may close now.
bool DeferCloseWhileBusy(tBusyState& state, QWidget* window, QCloseEvent* event);

}  // namespace paravis
