#pragma once
/// The compare view of the quality check: the reference and the copy in one
/// pane, at the same place and scale.
///
/// - Flip: the reference is shown; while the flip is held (Space, or the
///   left mouse button on the picture) the copy is shown in its place.
/// - Split: a divider that the mouse drags wipes the copy (left of the
///   divider) over the reference (right of it).
///
/// Both pictures are laid over the reference's area: a copy of another size
/// is stretched onto it, so that a point of the scene lies under the same
/// place in both. The zoom magnifies the bitmaps the view was given; only
/// the part in view is drawn, and no larger bitmap is ever made (400 % of a
/// 24 MP picture would be a gigabyte). Zooming keeps the picture point under
/// the mouse (Ctrl + wheel) or under the anchor given in place.

#include <QAbstractScrollArea>
#include <QImage>

class QPainter;

namespace paravis {

/// Draws the part of `image`, shown stretched to `shown` with its top left
/// corner at `origin`, that falls into `clip`: only the picture pixels under
/// `clip` are read (whole pixels, nearest neighbour when magnified), so no
/// bitmap larger than `image` is ever made.
void DrawMagnified(QPainter& painter, const QImage& image, QPoint origin, QSize shown, const QRect& clip);

/// A picture magnified by a zoom factor, for a scroll area: the widget is as
/// large as the magnified picture and paints only what is exposed.
class tMagnifiedPicture : public QWidget {
  Q_OBJECT

 public:
  explicit tMagnifiedPicture(QWidget* parent = nullptr);
  /// The picture (shared; the caller passes a copy of its own bitmap).
  void SetImage(QImage image);
  const QImage& Image() const { return image_; }
  /// Resizes the widget to the picture at `factor` (1 = 100 %).
  void SetZoom(double factor);
  double Zoom() const { return zoom_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Fit();

  QImage image_;
  double zoom_ = 1;
};

class tCompareView : public QAbstractScrollArea {  // object name "cv_Compare"
  Q_OBJECT

 public:
  enum class tMode { kFlip, kSplit };

  explicit tCompareView(QWidget* parent = nullptr);

  /// The two pictures (shared, not copied: QImage is implicitly shared).
  /// The zoom and the scroll position stay.
  void SetPictures(QImage reference, QImage copy);
  const QImage& Reference() const { return reference_; }
  const QImage& Copy() const { return copy_; }

  void SetMode(tMode mode);
  tMode Mode() const { return mode_; }
  /// Flip: whether the copy is shown now (held).
  void SetFlipped(bool flipped);
  bool Flipped() const { return flipped_; }
  /// Split: the divider's place as a fraction of the view's width (0..1).
  void SetDivider(double fraction);
  double Divider() const { return divider_; }
  /// The divider's x in viewport coordinates.
  int DividerX() const;

  /// The zoom factor (1 = 100 %).
  double Zoom() const { return zoom_; }
  /// Sets the zoom (limited to 1/16 .. 32) keeping the picture point under
  /// `anchor` (viewport coordinates) in place.
  void ZoomAround(double factor, QPoint anchor);
  /// One step in or out (steps > 0: in) at `anchor`.
  void ZoomSteps(int steps, QPoint anchor);
  /// The whole picture in view, never enlarged.
  void ZoomToFit();
  /// Where a zoom by key applies: the mouse when it is over the picture,
  /// else the view's centre.
  QPoint KeyAnchor() const;

  /// Scroll position as fractions of the scroll ranges (for the panes).
  void SynchronizeScrollBars(double vertical, double horizontal);

 Q_SIGNALS:
  /// Scrolled by the user or by a zoom: fractions for the other panes.
  void Scrolled(double vertical, double horizontal);
  /// The flip state changed (held or released).
  void FlipChanged(bool flipped);
  /// The zoom changed to `factor`, keeping the picture point under
  /// `anchor` (viewport coordinates).
  void Zoomed(double factor, QPoint anchor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  /// The reference's size at the current zoom.
  QSize ShownSize() const;
  void UpdateScrollBars();
  void ReportScroll();
  /// Draws the part of `image` that falls into `clip` (viewport
  /// coordinates), stretched over the reference's shown area.
  void DrawPart(QPainter& painter, const QImage& image, const QRect& clip) const;
  bool NearDivider(int x) const;

  QImage reference_, copy_;
  tMode mode_ = tMode::kFlip;
  bool flipped_ = false;
  double divider_ = 0.5;
  double zoom_ = 1;
  int wheel_rest_ = 0;
  enum class tDrag { kNone, kScroll, kDivider } drag_ = tDrag::kNone;
  QPoint drag_from_;
  bool syncing_ = false;
};

}  // namespace paravis
