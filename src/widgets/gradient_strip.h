#pragma once
/// Painted colour gradients: one strip from a start to an end colour, and the
/// trash scale, three strips side by side that show the colour scale of a
/// difference (green -> yellow -> red -> blue).

#include <QColor>
#include <QWidget>
#include <array>

namespace paravis {

/// The colour of column `x` of a strip `width` pixels wide: the start colour
/// in the first column, the end colour in the last, channel-wise blends
/// (rounded half to even) between them.
QColor GradientColumnColor(const QColor& start, const QColor& end, int x, int width);

class tGradientStrip : public QWidget {
  Q_OBJECT

 public:
  explicit tGradientStrip(const QColor& start = Qt::black, const QColor& end = Qt::white, QWidget* parent = nullptr);

  void SetColors(const QColor& start, const QColor& end);
  QColor startColor() const { return start_; }
  QColor endColor() const { return end_; }

  QSize sizeHint() const override { return {60, 6}; }
  QSize minimumSizeHint() const override { return {3, 2}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor start_;
  QColor end_;
};

/// The widths of the trash scale's three strips over `width` pixels: the
/// first two width div 3, the third the rest.
std::array<int, 3> TrashStripWidths(int width);

/// The trash scale: strips `TrashBlend1` (green -> yellow), `TrashBlend2`
/// (yellow -> red) and `TrashBlend3` (red -> blue), laid out side by side
/// over the whole width on every resize.
class tTrashScale : public QWidget {
  Q_OBJECT

 public:
  explicit tTrashScale(QWidget* parent = nullptr);

  tGradientStrip* strip(int i) const { return strips_[static_cast<size_t>(i)]; }
  QSize sizeHint() const override { return {180, 6}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<tGradientStrip*, 3> strips_;
};

}  // namespace paravis
