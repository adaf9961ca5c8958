// The main of window tests: one application object on the offscreen platform
// (set here, never by the programs), then every test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "widgets/application.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  paravis::tApplication app(argc, argv);
  paravis::tApplication::setApplicationName("Paravis");
  return RUN_ALL_TESTS();
}
