#pragma once
/// The application object of the desktop programs.

#include <QApplication>

namespace paravis {

/// Its notify() is the last guard: an exception that escaped a slot is
/// handled there (see slot_guard.h) instead of crossing the event loop.
class tApplication : public QApplication {
 public:
  tApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace paravis
