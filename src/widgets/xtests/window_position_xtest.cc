// Window positions on a real X server with a window manager: what the
// offscreen platform cannot show (the manager maximises the window itself).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <functional>

#include "support/settings.h"
#include "widgets/application.h"
#include "widgets/form_position.h"

namespace paravis {
namespace {

// Processes events until `done` holds or 10 s have passed.
bool WaitFor(const std::function<bool()>& done) {
  // The deadline starts once, before the loop, so the 10 s covers the whole wait; `done` is
  // checked before the deadline, so a condition that already holds returns true.
  QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Needs the maximised flag and a frame at least nine tenths of the available area each way, e.g.
// 1728 or more on a 1920-pixel-wide area (integer division).
bool FillsScreen(const QWidget& w) {
  const QRect area = w.screen()->availableGeometry();
  return w.isMaximized() && w.frameGeometry().width() >= area.width() * 9 / 10 &&
         w.frameGeometry().height() >= area.height() * 9 / 10;
}

std::string Describe(const QWidget& w) {
  const QRect f = w.frameGeometry();
  const QRect area = w.screen()->availableGeometry();
  return QString("state %1, frame %2,%3 %4x%5, screen area %6x%7")
      .arg(int(w.windowState()))
      .arg(f.left())
      .arg(f.top())
      .arg(f.width())
      .arg(f.height())
      .arg(area.width())
      .arg(area.height())
      .toStdString();
}

TEST(WindowPosition, MaximisedWindowStoresAndRestoresItsNormalRectangle) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  // Cleared first so values from earlier runs cannot satisfy the checks below.
  OpenApplicationSettings()->clear();
  const QRect normal(60, 80, 320, 200);

  QWidget a;
  a.setGeometry(normal);
  a.showMaximized();
  ASSERT_TRUE(WaitFor([&] { return FillsScreen(a); }))
      << "the window manager did not maximise the window: " << Describe(a);
  // Maximising must have changed the size, so the 320x200 expected below can only come from the
  // normal rectangle.
  ASSERT_NE(a.geometry().size(), normal.size());
  SaveFormPosition(&a);
  // Reads one key under this form's group as text, so numbers are compared as strings.
  const auto stored = [&](const char* name) {
    return OpenApplicationSettings()->value(FormPositionGroup(&a) + "/" + name).toString().toStdString();
  };
  EXPECT_EQ(stored("max"), "1");
  EXPECT_EQ(stored("left"), "60");
  EXPECT_EQ(stored("top"), "80");
  EXPECT_EQ(stored("width"), "320");
  EXPECT_EQ(stored("height"), "200");
  a.hide();

  QWidget b;
  // Starting at 100x100 shows that the normal rectangle comes from the loaded values.
  b.resize(100, 100);
  LoadFormPosition(&b, false);
  b.show();
  ASSERT_TRUE(WaitFor([&] { return FillsScreen(b); })) << "the restored window did not open maximised: " << Describe(b);
  EXPECT_EQ(b.normalGeometry(), normal);
}

}  // namespace
}  // namespace paravis

int main(int argc, char** argv) {
  // The platform comes from the environment (xcb under the wrapper script).
  ::testing::InitGoogleTest(&argc, argv);
  // Built after InitGoogleTest, which removes the flags it recognises from argv first.
  paravis::tApplication app(argc, argv);
  paravis::tApplication::setApplicationName("Paravis");
  return RUN_ALL_TESTS();
}
