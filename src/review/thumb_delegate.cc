#include "review/thumb_delegate.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <cmath>

#include "database/pvi_types.h"
#include "database/thumb.h"
#include "imaging/graphic_types.h"
#include "review/result_model.h"
#include "review/thumbnail_loader.h"
#include "widgets/form_position.h"

namespace paravis {

/// How a match lies against its reference, for the rows and the quality check.
QString OrientationText(uint8_t orientation) {
  static const char* const kTexts[] = {
      "",
      QT_TRANSLATE_NOOP("paravis::tThumbDelegate", "turned 90°"),
      QT_TRANSLATE_NOOP("paravis::tThumbDelegate", "turned 180°"),
      QT_TRANSLATE_NOOP("paravis::tThumbDelegate", "turned 270°"),
      QT_TRANSLATE_NOOP("paravis::tThumbDelegate", "mirrored"),
      QT_TRANSLATE_NOOP("paravis::tThumbDelegate", "mirrored, turned 90°"),
      QT_TRANSLATE_NOOP("paravis::tThumbDelegate", "upside down"),
      QT_TRANSLATE_NOOP("paravis::tThumbDelegate", "mirrored, turned 270°"),
  };
  return orientation < 8 ? QCoreApplication::translate("paravis::tThumbDelegate", kTexts[orientation]) : QString();
}

namespace {

QColor ColorOf(const tRGBColor& c) { return QColor(c.r, c.g, c.b); }

QImage ThumbImage(const tThumb& entry, int side) {
  const tBitmap24 bmp = entry.GetBMP();
  QImage image(bmp.Row(0), int(bmp.width()), int(bmp.height()), int(bmp.stride()), QImage::Format_BGR888);
  if (side == int(bmp.width())) return image.copy();
  return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void tThumbDelegate::DrawThumbnail(QPainter& p, const QRect& box, const tThumb& entry, const QImage& thumb) const {
  const tPVItem& item = *entry.Item();
  const QImage picture = thumbnails_->Find({item.crc, item.file_size});
  if (!picture.isNull()) {
    // Scaled into the box in device pixels by the loader: drawn 1:1, centred.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSizeF size = QSizeF(picture.size()) / ratio;
    p.drawImage(QRectF(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                       size.width(), size.height()),
                picture);
    return;
  }
  // The placeholder: the thumb stretched to the picture's proportions.
  QSize shape(int(std::max(1u, item.info.width)), int(std::max(1u, item.info.height)));
  shape.scale(box.size(), Qt::KeepAspectRatio);
  shape = shape.expandedTo(QSize(1, 1));
  const QRect target(box.left() + (box.width() - shape.width()) / 2, box.top() + (box.height() - shape.height()) / 2,
                     shape.width(), shape.height());
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, thumb);
  p.restore();
}

tThumbDelegate::tThumbDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int tThumbDelegate::ThumbSide() const { return ScreenScale(int(std::nearbyint(24 * zoom_))); }

QSize tThumbDelegate::ThumbnailBox() const {
  const int S = ThumbSide();
  return QSize(S * 3 / 2, S);
}

int tThumbDelegate::FingerprintSide() const { return std::min(ThumbSide(), ScreenScale(24)); }

int tThumbDelegate::RowHeight() const { return ScreenScale(int(std::nearbyint(24 * zoom_)) + 1); }

QSize tThumbDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The list stretches rows to its width; a width of their own would only
  // bring a horizontal scroll bar once the vertical one takes its room.
  (void)option;
  return QSize(1, RowHeight());
}

void tThumbDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  auto* entry = static_cast<tThumb*>(index.data(tResultModel::kEntryRole).value<void*>());
  if (!entry) return;
  painter->save();
  DrawEntry(*painter, option.rect, *entry, option.state & QStyle::State_Selected, option.palette, option.font);
  painter->restore();
}

void tThumbDelegate::DrawEntry(QPainter& p, const QRect& rect, const tThumb& entry, bool selected,
                               const QPalette& palette, const QFont& font) const {
  // Edges as the row's bounds: right and bottom exclusive.
  const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
  const int S = ThumbSide();
  const bool side1 = entry.Side() != 0;
  // The picture area, Z wide from X: the thumb alone, or the small thumb
  // beside the bar and the picture thumbnail's box beyond it.
  const QSize box = thumbnails_ ? ThumbnailBox() : QSize();
  const int F = thumbnails_ ? FingerprintSide() : S;
  const int Z = thumbnails_ ? F + 2 + box.width() : S;
  const int X = side1 ? L + 6 : R - Z - 6;
  const int fingerprint_left = side1 ? X : R - 6 - F;
  const int box_left = side1 ? X + F + 2 : X;
  const int text_left = side1 ? L + Z + 8 : L + 2;
  const tPVItem& item = *entry.Item();
  const tGraphicTypeRow& type = GraphicTypeInfo(item.info.type);

  // Background and the silver line under the thumb.
  p.fillRect(rect, selected ? palette.color(QPalette::Highlight) : ColorOf(type.background));
  p.setPen(QColor(192, 192, 192));
  p.drawLine(L, T + S, R, T + S);

  // Name line: the path, leading directories elided.
  p.setFont(font);
  const QFontMetrics name_metrics(font);
  const QString path = QFile::decodeName(QByteArray::fromStdString(entry.GetFileName()));
  const QString name = name_metrics.elidedText(path, Qt::ElideLeft, std::max(0, R - Z - 4 - (L + 2)));
  p.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  const int h1 = name_metrics.height();
  p.drawText(QRect(text_left, T, R - text_left, h1), Qt::AlignLeft | Qt::AlignTop, name);

  // Information line in a small font.
  QFont small = font;
  small.setPointSizeF(7);
  p.setFont(small);
  const QFontMetrics info_metrics(small);
  QString info = QStringLiteral("%1 x %2 x %3 [%4]")
                     .arg(item.info.width)
                     .arg(item.info.height)
                     .arg(QString::fromStdString(GetBpPName(item.info.bits_per_pixel)))
                     .arg(QString::fromUtf8(type.display_name.data(), int(type.display_name.size())));
  // A match found turned or mirrored says how it lies against its reference.
  if (entry.Orientation() != 0) info += QStringLiteral("  ") + OrientationText(entry.Orientation());
  const int h2 = info_metrics.height();
  const int info_width = info_metrics.horizontalAdvance(info);
  const int info_left = side1 ? text_left : X - 2 - info_width;
  const int info_top = T + h1 + (S - h2 - h1) / 2;
  p.setPen(selected ? palette.color(QPalette::HighlightedText) : ColorOf(type.text));
  p.drawText(QRect(info_left, info_top, info_width + 1, h2), Qt::AlignLeft | Qt::AlignTop, info);

  // Columns at the far end of the information line, aligned from row to
  // row: the difference to the reference, the file size, the file date.
  const QString columns[] = {entry.Difference() >= 0 ? QStringLiteral("\u0394 %1").arg(entry.Difference()) : QString(),
                             QLocale().formattedDataSize(entry.GetFileSize(), 1, QLocale::DataSizeTraditionalFormat),
                             QString::fromStdString(entry.GetFileDate())};
  const int widths[] = {info_metrics.horizontalAdvance(QStringLiteral("\u0394 888888")),
                        info_metrics.horizontalAdvance(QStringLiteral("888.8 MB")),
                        info_metrics.horizontalAdvance(QStringLiteral("88/88/8888"))};
  constexpr int kGap = 10;
  const int total = widths[0] + widths[1] + widths[2] + 2 * kGap;
  int column_left = side1 ? R - 4 - total : L + 2;
  const bool room = side1 ? column_left >= info_left + info_width + kGap : column_left + total + kGap <= info_left;
  for (int c = 0; c < 3 && room; ++c) {
    p.drawText(QRect(column_left, info_top, widths[c], h2), Qt::AlignRight | Qt::AlignTop, columns[c]);
    column_left += widths[c] + kGap;
  }

  // The thumb picture, and the picture thumbnail or its placeholder.
  const QImage thumb = ThumbImage(entry, F);
  p.drawImage(QPoint(fingerprint_left, T), thumb);
  if (thumbnails_) DrawThumbnail(p, QRect(QPoint(box_left, T), box), entry, thumb);

  // Difference bar: a white frame filled with the difference's colour.
  const tRGB diff = entry.GetDiffColor();
  p.setPen(Qt::white);
  p.setBrush(QColor(diff.red, diff.green, diff.blue));
  const QRect bar = side1 ? QRect(L + 1, T, 5, S) : QRect(R - 6, T, 5, S);
  p.drawRect(bar.adjusted(0, 0, -1, -1));
  p.setBrush(Qt::NoBrush);

  // Content in the CRC repository: a magenta strike through the row.
  if (entry.IsInCrcList()) {
    p.setPen(QPen(Qt::magenta, 2));
    p.drawLine(L, T + 1 + S / 2, R, T + 1 + S / 2);
  }

  // Marked (red) or missing (black): a cross over the text and one over the picture.
  if (item.deletion_mark || !item.exists) {
    p.setPen(QPen(item.exists ? Qt::red : Qt::black, 2));
    const int x1 = side1 ? R : L, x2 = side1 ? L + Z + 7 : R - Z - 7;
    p.drawLine(x1, T, x2, B);
    p.drawLine(x2, T, x1, B);
    p.drawLine(X, T, X + Z, T + S);
    p.drawLine(X + Z, T, X, T + S);
  }
}

}  // namespace paravis
