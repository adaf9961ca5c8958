/*
 * Paints horizontal colour gradients column by column and arranges three of them into the trash
 * scale. GradientColumnColor computes each column's colour by blending the two end colours through
 * ColorBlend. tGradientStrip repaints every column from its two stored colours. tTrashScale owns
 * three strips and, on each resize, lays them edge to edge with the widths from TrashStripWidths.
 */
#include "widgets/gradient_strip.h"

#include <QPainter>
#include <algorithm>

#include "imaging/bmp_utils.h"

namespace paravis {

QColor GradientColumnColor(const QColor& start, const QColor& end, int x, int width) {
  // The fraction runs from 0 in the first column to 1 in the last: width 5, x = 2 gives 0.5. A
  // strip one pixel wide or narrower shows the start colour.
  const double fraction = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
  const auto rgb = [](const QColor& c) {
    return tRGBColor{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()),
                     false};
  };
  const tRGBColor c = ColorBlend(rgb(start), rgb(end), fraction);
  return QColor(c.r, c.g, c.b);
}

tGradientStrip::tGradientStrip(const QColor& start, const QColor& end, QWidget* parent)
    : QWidget(parent), start_(start), end_(end) {
  // Every column is filled in paintEvent, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void tGradientStrip::SetColors(const QColor& start, const QColor& end) {
  start_ = start;
  end_ = end;
  // Schedules a repaint so the new colours show.
  update();
}

// One column at a time: exact colours at both ends and no dithering, whatever
// the paint engine's gradient would do.
void tGradientStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  for (int x = 0; x < w; ++x) painter.fillRect(x, 0, 1, height(), GradientColumnColor(start_, end_, x, w));
}

std::array<int, 3> TrashStripWidths(int width) {
  // Negative widths count as zero; the third strip takes the remainder: 100 gives 33, 33, 34.
  const int third = std::max(width, 0) / 3;
  return {third, third, std::max(width, 0) - 2 * third};
}

tTrashScale::tTrashScale(QWidget* parent) : QWidget(parent) {
  const QColor green(0, 255, 0), yellow(255, 255, 0), red(255, 0, 0), blue(0, 0, 255);
  strips_ = {new tGradientStrip(green, yellow, this), new tGradientStrip(yellow, red, this),
             new tGradientStrip(red, blue, this)};
  // Names "TrashBlend1" to "TrashBlend3" let the strips be found by object name.
  for (int i = 0; i < 3; ++i) strips_[static_cast<size_t>(i)]->setObjectName(QString("TrashBlend%1").arg(i + 1));
}

void tTrashScale::resizeEvent(QResizeEvent*) {
  const std::array<int, 3> widths = TrashStripWidths(width());
  int left = 0;
  for (size_t i = 0; i < 3; ++i) {
    strips_[i]->setGeometry(left, 0, widths[i], height());
    // Each strip starts where the previous one ended, so the three cover the full width with no
    // gap.
    left += widths[i];
  }
}

}  // namespace paravis
