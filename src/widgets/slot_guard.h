#pragma once
/// No exception ever crosses Qt's event loop: every slot runs its work through
/// Guarded(), and the application object's notify() applies the same handling
/// as the last resort.
///
/// - EInfMsg: a message for the user, shown as a plain message box;
/// - tSilentAbort: nothing is shown (a second start while busy, a cancel);
/// - anything else is a fault and goes to the fault handler (by default an
///   error log file and the error window).

#include <exception>
#include <functional>
#include <utility>

namespace paravis {

/// Ends an action without any message.
class tSilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "silent abort"; }
};

/// Receives faults: the exception (null when it is not a std::exception) and
/// where it was caught.
using tFaultHandler = std::function<void(const std::exception* e, const char* where)>;
/// Replaces the fault handler (an empty one: back to the default); returns the
/// previous one.
tFaultHandler SetFaultHandler(tFaultHandler handler);
/// Writes an error log file and shows the error window (its first stack line
/// names the log); without a widget application, or outside its thread, a
/// warning naming the log instead.
void DefaultFaultHandler(const std::exception* e, const char* where);

/// Handles the exception being caught (call only inside a catch block).
/// Never throws.
void HandleSlotException(const char* where) noexcept;

/// Runs `work`; an exception it throws is handled as above. True when `work`
/// ended normally.
template <class F>
bool Guarded(const char* where, F&& work) noexcept {
  try {
    std::forward<F>(work)();
    return true;
  } catch (...) {
    HandleSlotException(where);
    return false;
  }
}

}  // namespace paravis
