/*
 * Checks that the tests run on Qt's offscreen platform and that a widget can still be shown there
 * and keeps its requested size.
 */
#include "widgets/application.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace paravis {
namespace {

TEST(Application, RunsOnTheOffscreenPlatform) {
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
  QWidget w;
  w.resize(200, 100);
  w.show();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.size(), QSize(200, 100));
}

}  // namespace
}  // namespace paravis
