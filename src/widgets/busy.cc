#include "widgets/busy.h"

#include <QCloseEvent>
#include <QWidget>
#include <utility>

#include "widgets/slot_guard.h"

namespace paravis {

tBusyState::tBusyState(QObject* parent) : QObject(parent) {}
tBusyState::~tBusyState() = default;

void tBusyState::Enter() {
  if (depth_++ == 0) {
    stop_requested_ = false;
    Q_EMIT BusyChanged(true);
  }
}

void tBusyState::Leave() {
  if (--depth_ > 0) return;
  stop_requested_ = false;
  // Not run here: the scope ends inside the action's own stack frames, which
  // may belong to the very object a deferred close would delete.
  if (!deferred_.empty() && !run_posted_) {
    run_posted_ = true;
    QMetaObject::invokeMethod(this, &tBusyState::RunDeferred, Qt::QueuedConnection);
  }
  Q_EMIT BusyChanged(false);
}

void tBusyState::RunWhenIdle(std::function<void()> action) {
  if (!IsBusy() && !run_posted_) {
    action();
    return;
  }
  deferred_.push_back(std::move(action));
}

void tBusyState::RunDeferred() {
  run_posted_ = false;
  // A new action may have started between the end and this call: then the
  // queue waits for its end.
  while (!IsBusy() && !deferred_.empty()) {
    auto action = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    Guarded("deferred action", action);
  }
}

tBusyScope::tBusyScope(tBusyState& state, tMode mode) : state_(state) {
  if (mode == kStart && state.IsBusy()) throw tSilentAbort();
  state_.Enter();
}

tBusyScope::~tBusyScope() { state_.Leave(); }

bool DeferCloseWhileBusy(tBusyState& state, QWidget* window, QCloseEvent* event) {
  if (!state.IsBusy()) return false;
  event->ignore();
  state.RequestStop();
  state.RunWhenIdle([w = QPointer<QWidget>(window)] {
    if (w) w->close();
  });
  return true;
}

}  // namespace paravis
