#include "shell/main_window.h"

namespace paravis {

TFrm_Main::TFrm_Main(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Frm_Main");
  setWindowTitle("Paravis");
}

}  // namespace paravis
