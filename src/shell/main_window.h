#pragma once
/// The main window of Paravis: the frame of the whole program.
#include <QMainWindow>

namespace paravis {

class TFrm_Main : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFrm_Main(QWidget* parent = nullptr);
};

}  // namespace paravis
