#pragma once
/// The picture view of the result window: one picture over a chessboard,
/// fitted into the view after loading (never enlarged; or at 100 % when
/// fitting is off), scrolled by dragging with the mouse, zoomed or scrolled
/// by the wheel (switchable). Pictures are decoded in a worker
/// thread so that the window never waits for a big file; a new load or
/// Blank() abandons the running one (its result is dropped).

#include <QAbstractScrollArea>
#include <QImage>
#include <memory>
#include <string>

namespace paravis {

/// Sets the scroll bars of `area` for a content of `shown` size (pixels of
/// the viewport) in its viewport as it is now.
void SetScrollRanges(QAbstractScrollArea& area, QSize shown);

class tPictureView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit tPictureView(QWidget* parent = nullptr);
  ~tPictureView() override;

  /// Starts loading the file `path` (a byte-string path). `jpeg_scale` 1, 2,
  /// 4 or 8 decodes JPEG pictures at full, half, quarter or eighth size (any
  /// other value counts as 1). Emits Loaded when the load has ended; the
  /// view then shows the picture at 100 %, or is blank when the file could
  /// not be opened or decoded.
  void Load(const std::string& path, int jpeg_scale);
  /// Blanks the view and abandons a running load.
  void Blank();
  bool IsEmpty() const;
  bool IsLoading() const;
  /// The path of the picture shown (or being loaded); empty when blank.
  const std::string& Path() const;

  /// The zoom in percent (after a load: the fitting zoom, or 100).
  double Zoom() const;
  /// Sets the zoom; the picture no longer follows the view's size.
  void SetZoom(double percent);
  /// Whether loads fit the picture into the view (the default): it is shown
  /// whole with its proportions, never above 100 %, and follows the view's
  /// size until it is zoomed. Off: loads show it at 100 %.
  void SetFitByDefault(bool fit);
  bool FitByDefault() const;
  /// Fits the shown picture into the view now (see SetFitByDefault).
  void FitToView();
  /// Whether the shown picture is fitted (and follows resizes).
  bool Fitted() const;
  /// Whether the mouse wheel zooms (true) or scrolls (false, the default).
  void SetWheelZooms(bool zooms);
  bool WheelZooms() const;

  /// Applies the automatic levels to the shown picture (nothing when blank).
  void AutoLevel();
  /// The picture shown (a null image when blank).
  QImage Image() const;

 Q_SIGNALS:
  /// A load has ended; `ok` false when the view stayed blank.
  void Loaded(bool ok);
  /// Progress of a load or of the automatic levels, 0..100.
  void Progress(int percent);
  /// The user double-clicked the picture.
  void DoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  /// The size of the picture at the current zoom (empty when blank).
  QSize ShownSize() const;
  /// The zoom at which the picture fits into the viewport, at most 100.
  double FitZoom() const;
  void ApplyFit();
  void UpdateScrollBars();
  /// Sets the zoom (limited to 5..1600 %) keeping the picture point under
  /// `anchor` (viewport coordinates) in place.
  void ZoomAround(double percent, QPoint anchor);

  struct tState;
  std::unique_ptr<tState> d_;
};

}  // namespace paravis
