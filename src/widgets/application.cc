/*
 * Checks the environment for a usable display, and provides a QApplication whose event delivery
 * turns any escaping exception into a call to HandleSlotException.
 */
#include "widgets/application.h"

#include <cstdlib>

#include "widgets/slot_guard.h"

namespace paravis {

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

tApplication::tApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool tApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleSlotException("notify");
    // Returning false reports the event as not handled.
    return false;
  }
}

}  // namespace paravis
