/*
 * Routes exceptions caught around slots to one of three outcomes: dropped silently, shown as a
 * user message, or passed to a process-wide fault handler. The handler is a std::function kept
 * behind a mutex. SetFaultHandler swaps it, and CurrentHandler copies it out, so the call itself
 * runs without the lock held. The default handler writes an error log, then shows the error window
 * on the GUI thread or an info dialog anywhere else.
 */
#include "widgets/slot_guard.h"

#include <QApplication>
#include <QThread>
#include <mutex>

#include "support/einfmsg.h"
#include "support/error_log.h"
#include "widgets/dialogs.h"
#include "widgets/error_message.h"

namespace paravis {
namespace {

std::mutex g_handler_lock;
tFaultHandler g_handler;

tFaultHandler CurrentHandler() {
  std::lock_guard lock(g_handler_lock);
  // An empty stored handler means the default, which is how SetFaultHandler(nullptr) restores it.
  return g_handler ? g_handler : tFaultHandler(DefaultFaultHandler);
}

void Fault(const std::exception* e, const char* where) {
  try {
    CurrentHandler()(e, where);
  } catch (...) {
    // The handler itself failed: the error log is all that is left.
    try {
      ErrorLogFile(e, "SlotGuard", where);
    } catch (...) {
    }
  }
}

}  // namespace

tFaultHandler SetFaultHandler(tFaultHandler handler) {
  std::lock_guard lock(g_handler_lock);
  return std::exchange(g_handler, std::move(handler));
}

void DefaultFaultHandler(const std::exception* e, const char* where) {
  const std::string log = ErrorLogFile(e, "SlotGuard", where);
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The error window is a widget, so it is built only on the thread of a QApplication. A core
  // application or another thread gets the info dialog instead.
  if (app && QThread::currentThread() == app->thread()) {
    // The error window, with the call stack captured at the throw.
    std::vector<std::string> stack{"Error log: " + log};
    ExceptionStackFrame(stack, e);
    // Used when e is null, so Execute always receives an exception object.
    const tReRaisedError unknown("Unknown error");
    Tfrm_ErrorMessage window(QApplication::activeWindow());
    if (!DebugMarkerPresent()) window.HideDetailTabs();
    window.Execute(QCoreApplication::translate("paravis", "Error"), UnhandledErrorText(), {}, tSendMode::kOnRequest,
                   stack, e ? e : &unknown);
    return;
  }
  const QString message = e ? QString::fromUtf8(e->what()) : QCoreApplication::translate("paravis", "Unknown error");
  Dialogs().ShowInfo(QCoreApplication::translate("paravis", "An internal error occurred:\n%1\n\nDetails: \"%2\"")
                         .arg(message, QString::fromStdString(log)),
                     true, {});
}

void HandleSlotException(const char* where) noexcept {
  try {
    // Rethrows the exception in flight so the clauses below can sort it. tSilentAbort must precede
    // the std::exception clause it derives from.
    throw;
  } catch (const tSilentAbort&) {
  } catch (const EInfMsg& e) {
    // Showing the message may itself throw. That failure becomes a fault rather than leaving this
    // noexcept function, which would terminate the program.
    try {
      Dialogs().ShowInfo(QString::fromUtf8(e.what()), false, {});
    } catch (const std::exception& inner) {
      Fault(&inner, where);
    } catch (...) {
      Fault(nullptr, where);
    }
  } catch (const std::exception& e) {
    Fault(&e, where);
  } catch (...) {
    Fault(nullptr, where);
  }
}

}  // namespace paravis
