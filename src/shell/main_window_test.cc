#include "shell/main_window.h"

#include <gtest/gtest.h>

namespace paravis {
namespace {

TEST(MainWindow, HasTheDesignName) {
  TFrm_Main window;
  EXPECT_EQ(window.objectName(), "Frm_Main");
}

}  // namespace
}  // namespace paravis
