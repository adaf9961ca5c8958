#pragma once
/// tThumbDelegate: draws one row of the result list: the thumb picture, the
/// record's path and picture information, the difference bar, and the marks
/// (red cross: marked for deletion; black cross: file missing; magenta
/// strike: content in the CRC repository). Side 1 puts picture and bar at
/// the left, side 0 mirrors both, so consecutive blocks alternate.
///
/// With picture thumbnails on, the picture area holds the 24 x 24 thumb
/// (the search's fingerprint, at most ScreenScale(24) wide) next to the bar
/// and, beside it, the thumbnail of the picture file in a box S high and
/// 3/2 S wide, proportions kept. Until the thumbnail is loaded, and for a
/// file that cannot be read, the box shows the thumb stretched to the
/// picture's proportions.

#include <QStyledItemDelegate>

namespace paravis {

/// How a match lies against its reference ("turned 90°", "mirrored", ...);
/// empty for one that lies as its reference.
QString OrientationText(uint8_t orientation);

class tThumb;
class tThumbnailLoader;

class tThumbDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit tThumbDelegate(QObject* parent = nullptr);

  /// The thumb zoom, 1.00 ... 4.00.
  void SetZoom(double zoom) { zoom_ = zoom; }
  double Zoom() const { return zoom_; }
  /// The side length S of the thumb picture: ScreenScale(round(24 x zoom)).
  int ThumbSide() const;
  /// The row height: ScreenScale(round(24 x zoom) + 1).
  int RowHeight() const;

  /// Picture thumbnails from `loader` (looked up only, never requested);
  /// null turns them off. The loader must outlive its use here.
  void SetThumbnails(const tThumbnailLoader* loader) { thumbnails_ = loader; }
  const tThumbnailLoader* Thumbnails() const { return thumbnails_; }
  /// The box a picture thumbnail is drawn in (logical pixels).
  QSize ThumbnailBox() const;
  /// The side of the 24 x 24 thumb beside a picture thumbnail.
  int FingerprintSide() const;

  /// Draws `entry` into `rect` (`selected`: the selection colours of
  /// `palette`, else the colours of the picture type).
  void DrawEntry(QPainter& painter, const QRect& rect, const tThumb& entry, bool selected, const QPalette& palette,
                 const QFont& font) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  /// The picture thumbnail of `entry` centred in `box`, else the placeholder.
  void DrawThumbnail(QPainter& p, const QRect& box, const tThumb& entry, const QImage& thumb) const;

  double zoom_ = 1.0;
  const tThumbnailLoader* thumbnails_ = nullptr;
};

}  // namespace paravis
