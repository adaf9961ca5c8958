#include "widgets/application.h"

namespace paravis {

tApplication::tApplication(int& argc, char** argv) : QApplication(argc, argv) {}

}  // namespace paravis
