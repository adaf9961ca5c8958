/*
 * Tests the window-position helpers against real widgets and settings. Each fixture test starts
 * from empty settings. Stored values are read and written under the group FormPositionGroup
 * builds, so the tests check the text format the loader and saver share. Tests cover round trips
 * of normal and maximised windows, fallback centring, fixed-size windows and the installed event
 * filter, plus table tests of CentredInArea and IsPositionVisible.
 */
#include "widgets/form_position.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "support/settings.h"

namespace paravis {
namespace {

class FormPosition : public ::testing::Test {
 protected:
  // Cleared before each test so values left by an earlier test cannot decide where a window opens.
  void SetUp() override { OpenApplicationSettings()->clear(); }
  static QString Stored(const QWidget& w, const char* name) {
    // The key is the group path plus the value name, the same layout SaveFormPosition writes.
    return OpenApplicationSettings()->value(FormPositionGroup(&w) + "/" + name).toString();
  }
  static void Store(const QWidget& w, const char* name, const QString& value) {
    OpenApplicationSettings()->setValue(FormPositionGroup(&w) + "/" + name, value);
  }
};

TEST_F(FormPosition, NormalWindowRoundTrip) {
  QWidget a;
  a.setGeometry(100, 120, 300, 200);
  a.show();
  SaveFormPosition(&a);
  // The expected group assumes the test program's display name is "Paravis" and an unnamespaced
  // QWidget class.
  EXPECT_EQ(FormPositionGroup(&a), "FormPos_Paravis/QWidget");
  EXPECT_EQ(Stored(a, "left"), "100");
  EXPECT_EQ(Stored(a, "max"), "0");

  QWidget b;
  b.resize(50, 50);
  // `default_maximised` is true here, but the stored "max" of "0" wins because the window is
  // resizable.
  LoadFormPosition(&b, true);
  EXPECT_EQ(b.geometry(), QRect(100, 120, 300, 200));
  EXPECT_FALSE(b.windowState() & Qt::WindowMaximized);
}

TEST_F(FormPosition, MaximisedWindowKeepsItsRestoredRectangle) {
  const QRect normal(50, 60, 250, 150);
  QWidget a;
  a.setGeometry(normal);
  a.showMaximized();
  ASSERT_TRUE(a.isMaximized());
  SaveFormPosition(&a);
  EXPECT_EQ(Stored(a, "max"), "1");
  EXPECT_EQ(Stored(a, "width"), "250");

  QWidget b;
  // Loaded with `default_maximised` false; the stored "1" maximises it, and showNormal must return
  // it to the stored restored rectangle.
  LoadFormPosition(&b, false);
  b.show();
  EXPECT_TRUE(b.isMaximized());
  b.showNormal();
  EXPECT_EQ(b.geometry(), normal);
}

TEST_F(FormPosition, PositionOffEveryScreenOpensCentred) {
  QWidget a;
  Store(a, "left", "5000");
  Store(a, "top", "4000");
  Store(a, "width", "300");
  Store(a, "height", "200");
  // The stored maximised flag and size are dropped along with the off-screen position, so the
  // window keeps its 120 x 80.
  Store(a, "max", "1");
  a.resize(120, 80);
  LoadFormPosition(&a, false);
  EXPECT_FALSE(a.windowState() & Qt::WindowMaximized);
  EXPECT_EQ(a.size(), QSize(120, 80));
  EXPECT_TRUE(IsPositionVisible(a.geometry(), {QGuiApplication::primaryScreen()->geometry()}));
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(a.geometry().center().x(), area.center().x());
  // Moving the top up by 30 must stay in the area, proving room was left above for the title bar.
  EXPECT_TRUE(area.contains(a.geometry().adjusted(0, -30, 0, 0))) << "with room for the title bar";
}

// A window is centred in the room the screen's available area leaves inside
// the window manager's frame; where the area is smaller, the window is made
// smaller (never below its minimum), and a window that cannot fit keeps its
// title bar on the screen.
TEST(CentredInAreaTest, WindowsFitTheAvailableArea) {
  // Traced example, "second screen": room (1924, 32, 1272, 988); x = 1924 + (1272 - 300) / 2 =
  // 2410, y = 32 + (988 - 200) / 2 = 426.
  const struct {
    const char* what;
    QSize size, minimum;
    QRect area, expected;
  } cases[] = {
      {"small window", {200, 100}, {50, 50}, {0, 0, 1000, 800}, {400, 364, 200, 100}},
      {"a 1600 x 1000 screen at scale 2", {860, 600}, {204, 408}, {0, 0, 800, 500}, {4, 32, 792, 464}},
      {"a panel above", {860, 600}, {204, 408}, {0, 27, 800, 473}, {4, 59, 792, 437}},
      {"larger minimum", {860, 600}, {820, 520}, {0, 0, 800, 500}, {4, 32, 820, 520}},
      {"second screen", {300, 200}, {0, 0}, {1920, 0, 1280, 1024}, {2410, 426, 300, 200}},
  };
  // In "larger minimum" the 820 x 520 minimum exceeds the 792 x 464 room, so the offsets clamp to
  // zero and the window sits at (4, 32).
  for (const auto& c : cases) EXPECT_EQ(CentredInArea(c.size, c.minimum, c.area), c.expected) << c.what;
}

TEST_F(FormPosition, FixedSizeWindowKeepsItsSize) {
  QWidget a;
  a.setFixedSize(90, 40);
  Store(a, "left", "10");
  Store(a, "top", "20");
  Store(a, "width", "300");
  Store(a, "height", "200");
  Store(a, "max", "1");
  LoadFormPosition(&a, true);
  // Stored left and top apply, but the fixed 90 x 40 size and the non-maximised state survive the
  // stored 300 x 200 and "1".
  EXPECT_EQ(a.geometry(), QRect(10, 20, 90, 40));
  EXPECT_FALSE(a.windowState() & Qt::WindowMaximized);
}

TEST_F(FormPosition, ShownWindowsRememberTheirPlace) {
  {
    QWidget a;
    SetFormPositionSaving(&a);
    a.show();
    a.setGeometry(30, 40, 200, 100);
    // The non-spontaneous hide saves the geometry before `a` is destroyed; `b` loads the same
    // group because it has the same class.
    a.hide();
  }
  QWidget b;
  SetFormPositionSaving(&b);
  b.show();
  EXPECT_EQ(b.geometry(), QRect(30, 40, 200, 100));

  QWidget child(&b);  // embedded: never placed
  SetFormPositionSaving(&child);
  child.setGeometry(1, 2, 3, 4);
  child.show();
  // The filter returns early for a non-window, so the child keeps the geometry it was given.
  EXPECT_EQ(child.geometry(), QRect(1, 2, 3, 4));
}

TEST(VisibilityTest, BothCornersMustBeOnAScreenGrownByFour) {
  // Grown by four, the second screen reaches x = 1828 and y = 772; the first reaches only y = 604,
  // which the "below" case exceeds.
  const QList<QRect> screens = {QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768)};
  const struct {
    QRect window;
    bool visible;
  } cases[] = {{{100, 100, 300, 200}, true},   {{-4, -4, 100, 100}, true},  // on the margin
               {{-5, 0, 100, 100}, false},                                  // just beyond it
               {{700, 100, 300, 100}, true},                                // across both screens
               {{1700, 600, 128, 172}, true},                               // bottom-right corner on the grown edge
               {{1700, 600, 128, 173}, false},                              // one pixel further
               {{100, 500, 100, 150}, false},                               // below the smaller screen
               {{5000, 5000, 100, 100}, false}};                            // a removed monitor
  for (const auto& c : cases)
    EXPECT_EQ(IsPositionVisible(c.window, screens), c.visible) << c.window.x() << "," << c.window.y();
}

}  // namespace
}  // namespace paravis
