#pragma once
/// The application object of the desktop programs.

#include <QApplication>

namespace paravis {

/// True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or the
/// Qt platform is chosen explicitly (QT_QPA_PLATFORM). Asked before the
/// application object exists.
bool DisplayAvailable();

/// Its notify() is the last guard: an exception that escaped a slot is
/// handled there (see slot_guard.h) instead of crossing the event loop.
class tApplication : public QApplication {
 public:
  tApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace paravis
