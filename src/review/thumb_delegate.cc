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

tThumbDelegate::tThumbDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int tThumbDelegate::ThumbSide() const { return ScreenScale(int(std::nearbyint(24 * zoom_))); }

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
  const int X = side1 ? L + 6 : R - S - 6;
  const int text_left = side1 ? L + S + 8 : L + 2;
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
  const QString name = name_metrics.elidedText(path, Qt::ElideLeft, std::max(0, R - S - 4 - (L + 2)));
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

  // The thumb picture.
  p.drawImage(QPoint(X, T), ThumbImage(entry, S));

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
    const int x1 = side1 ? R : L, x2 = side1 ? L + S + 7 : R - S - 7;
    p.drawLine(x1, T, x2, B);
    p.drawLine(x2, T, x1, B);
    p.drawLine(X, T, X + S, T + S);
    p.drawLine(X + S, T, X, T + S);
  }
}

}  // namespace paravis
