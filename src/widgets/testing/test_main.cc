// The main of window tests: one application object on the offscreen platform
// (set here, never by the programs), then every test, each starting without
// stored settings (the windows remember what a test did to them).
#include <gtest/gtest.h>

#include <QSettings>
#include <cstdlib>

#include "widgets/application.h"

namespace {

class tForgetSettings : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    for (const char* program : {"Paravis", "Zoomwell"})
      QSettings(QSettings::IniFormat, QSettings::UserScope, "KELM", program).clear();
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new tForgetSettings);
  paravis::tApplication app(argc, argv);
  paravis::tApplication::setApplicationName("Paravis");
  return RUN_ALL_TESTS();
}
