#include "widgets/application.h"

#include "widgets/slot_guard.h"

namespace paravis {

tApplication::tApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool tApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleSlotException("notify");
    return false;
  }
}

}  // namespace paravis
