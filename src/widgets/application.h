#pragma once
/// The application object of the desktop programs.

#include <QApplication>

namespace paravis {

class tApplication : public QApplication {
 public:
  tApplication(int& argc, char** argv);
};

}  // namespace paravis
