#pragma once
/// A small painted progress bar with 64-bit position and maximum, for
/// status-bar panels, the splash window and the wait window: a million
/// records give 5 x 10^11 pairs, far beyond what an int-based bar can count.

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace paravis {

/// Pixels of a bar `width` pixels wide that show `position` of `maximum`:
/// floor(width x position / maximum), computed without overflow for every
/// 64-bit value. A position below 0 or a maximum of 0 or less fills nothing;
/// a position beyond the maximum fills the whole bar.
int ProgressFilledWidth(int64_t position, int64_t maximum, int width);

/// The bar: the filled part in the bar colour, the rest in the background
/// colour. Position and maximum are kept as given (also outside 0..maximum);
/// only the painting clamps.
class tProgressKELM : public QWidget {
  Q_OBJECT

 public:
  explicit tProgressKELM(QWidget* parent = nullptr);

  int64_t position() const { return position_; }
  int64_t maximum() const { return maximum_; }
  void SetPosition(int64_t position);
  void SetMaximum(int64_t maximum);
  /// Colours of the filled part and of the rest.
  void SetColors(const QColor& bar, const QColor& background);
  QColor barColor() const { return bar_; }
  QColor backgroundColor() const { return background_; }
  /// With `at_once` every change that alters the picture repaints
  /// immediately (for callers that process no events meanwhile); otherwise a
  /// repaint is scheduled.
  void SetRepaintAtOnce(bool at_once) { repaint_at_once_ = at_once; }
  bool repaintAtOnce() const { return repaint_at_once_; }
  /// Pixels of the current width that are filled.
  int FilledWidth() const { return ProgressFilledWidth(position_, maximum_, width()); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  /// Repaints (at once or later) when the filled width moved from `before`.
  void Changed(int before);

  int64_t position_ = 0;
  int64_t maximum_ = 100;
  QColor bar_;
  QColor background_;
  bool repaint_at_once_ = false;
};

}  // namespace paravis
