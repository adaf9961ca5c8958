/*
 * Drives the URL label, the gradient helper and the trash scale with synthetic events and pixel
 * probes. Mouse and Key build events and deliver them at once through QApplication::sendEvent, so
 * each assertion sees the widget's reaction straight away. The URL label test swaps in a recording
 * opener and puts the previous opener back at its end. The scale test shows the widget, grabs it
 * to an image and checks colours at strip edges and middles.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <vector>

#include "widgets/gradient_strip.h"
#include "widgets/url_label.h"

namespace paravis {
namespace {

// A release reports Qt::NoButton as the buttons still held, since the released button is no longer
// down; a press reports its own button as held.
void Mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, QPoint at) {
  QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

void Key(QWidget& w, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

TEST(UrlLabel, OpensItsAddressOnAClickOrKeyOnly) {
  std::vector<QUrl> opened;
  // The opener records each address and reports success; the old opener is kept so it can be put
  // back at the end.
  const tUrlOpener previous = SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  tUrlLabel label("www.example.org");
  label.resize(120, 20);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(label.font().underline());

  const QPoint inside(5, 5), outside(200, 5);
  Mouse(label, QEvent::MouseButtonPress, Qt::RightButton, inside);  // not the left button
  Mouse(label, QEvent::MouseButtonRelease, Qt::RightButton, inside);
  Mouse(label, QEvent::MouseButtonPress, Qt::LeftButton, inside);  // released elsewhere: no click
  Mouse(label, QEvent::MouseButtonRelease, Qt::LeftButton, outside);
  Mouse(label, QEvent::MouseButtonRelease, Qt::LeftButton, inside);  // release without press
  EXPECT_TRUE(opened.empty());

  Mouse(label, QEvent::MouseButtonPress, Qt::LeftButton, inside);
  Mouse(label, QEvent::MouseButtonRelease, Qt::LeftButton, inside);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("http://www.example.org"));  // the text read as an address

  label.SetAddress("mailto:support@example.org");
  // Space opens the address and the A key must not, so the count grows by exactly one over both
  // keys.
  Key(label, Qt::Key_Space);
  Key(label, Qt::Key_A);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], QUrl("mailto:support@example.org"));

  // Nothing to open: the opener is not asked.
  tUrlLabel empty;
  EXPECT_FALSE(empty.Open());
  EXPECT_EQ(opened.size(), 2u);
  SetUrlOpener(previous);
}

TEST(GradientStrip, ColumnsRunFromTheStartToTheEndColour) {
  struct tCase {
    QColor start, end;
    int x, width;
    QColor expected;
  };
  // The expected colours follow a fraction of x/(width-1): column 100 of 101 gets the end colour,
  // and column 50 of 101 is exactly half, 255 × 0.5 = 127.5 on the red channel.
  const tCase cases[] = {
      {QColor(0, 255, 0), QColor(255, 255, 0), 0, 101, QColor(0, 255, 0)},
      {QColor(0, 255, 0), QColor(255, 255, 0), 100, 101, QColor(255, 255, 0)},
      {QColor(0, 255, 0), QColor(255, 255, 0), 50, 101, QColor(128, 255, 0)},  // 127.5 to the even 128
      {QColor(255, 0, 0), QColor(0, 0, 255), 1, 3, QColor(127, 0, 128)},  // -127.5 and 127.5: both to the even value
      {QColor(255, 0, 0), QColor(0, 0, 255), 0, 1, QColor(255, 0, 0)},    // one column: the start
  };
  for (const tCase& c : cases)
    EXPECT_EQ(GradientColumnColor(c.start, c.end, c.x, c.width), c.expected) << c.x << " of " << c.width;
}

TEST(TrashScale, ThreeStripsShowGreenYellowRedBlueOverTheWholeWidth) {
  // The first two strips get a third of the width rounded down and the last takes the rest: 100
  // gives 33+33+34, 2 gives 0+0+2, and a negative width gives no columns.
  const std::array<int, 3> w100{33, 33, 34}, w2{0, 0, 2}, w0{0, 0, 0};
  EXPECT_EQ(TrashStripWidths(100), w100);
  EXPECT_EQ(TrashStripWidths(2), w2);
  EXPECT_EQ(TrashStripWidths(-4), w0);

  tTrashScale scale;
  scale.resize(100, 6);
  scale.show();
  ASSERT_NE(scale.findChild<tGradientStrip*>("TrashBlend3"), nullptr);
  // The third strip starts after the first two, at 33 + 33 = 66, and spans the remaining 34
  // columns.
  EXPECT_EQ(scale.findChild<tGradientStrip*>("TrashBlend3")->geometry(), QRect(66, 0, 34, 6));
  const QImage image = scale.grab().toImage();
  ASSERT_EQ(image.width(), 100);
  struct tProbe {
    int x;
    QColor colour;
  };
  // Neighbouring strips share their border colour: columns 32 and 33 are both yellow, and 65 and
  // 66 both red, so the scale shows no jump.
  const tProbe probes[] = {{0, QColor(0, 255, 0)},   {32, QColor(255, 255, 0)}, {33, QColor(255, 255, 0)},
                           {65, QColor(255, 0, 0)},  {66, QColor(255, 0, 0)},   {99, QColor(0, 0, 255)},
                           {16, QColor(128, 255, 0)}};  // the middle of 33 columns: half way
  for (const tProbe& p : probes) EXPECT_EQ(QColor(image.pixel(p.x, 3)), p.colour) << "column " << p.x;
}

}  // namespace
}  // namespace paravis
