/*
 * Holds the picture list as one vector of entry strings kept sorted by ListEntryLess, serves it to
 * views as a flat list model, and draws each row from the entry's bytes. An entry's first byte
 * gives its picture type, and the rest is its path followed by picture information. Add depends on
 * the sorted order for its binary search and merge, and the removals keep that order because they
 * only erase.
 */
#include "scaler/ui/picture_list.h"

#include <QPainter>
#include <algorithm>

#include "imaging/graphic_types.h"
#include "scaler/feeder.h"
#include "support/qt_paths.h"
#include "widgets/form_position.h"

namespace paravis::scaler_ui {

namespace {

QColor ToColor(const tRGBColor& c) { return QColor(c.r, c.g, c.b); }

// An entry's first byte carries its type priority; an empty entry maps to Unknown.
TGraphicType EntryType(const std::string& entry) {
  return entry.empty() ? TGraphicType::Unknown : GraphicPriorityToType(entry[0]);
}

/// The path part (with the blank before the information) and the information part.
std::pair<std::string, std::string> SplitEntry(const std::string& entry) {
  // An empty entry yields two empty parts. Otherwise the information begins 2 +
  // ExtractFileName(entry).size() bytes in, capped at the entry's length, and the path is bytes 1
  // up to there, so the type byte belongs to neither part.
  if (entry.empty()) return {};
  const size_t info_at = std::min(entry.size(), 2 + ExtractFileName(entry).size());
  return {entry.substr(1, info_at - 1), entry.substr(info_at)};
}

}  // namespace

tPictureListModel::tPictureListModel(QObject* parent) : QAbstractListModel(parent) {}

int tPictureListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant tPictureListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= entries_.size()) return {};
  const std::string& entry = entries_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      // The text drops the type byte; the min keeps substr from throwing on an empty entry.
      return QPath(entry.substr(std::min<size_t>(1, entry.size())));
    case kEntryRole:
      return QByteArray::fromStdString(entry);
    case kTypeRole:
      return static_cast<int>(EntryType(entry));
    default:
      return {};
  }
}

size_t tPictureListModel::Add(std::vector<std::string> add) {
  // Example: entries_ {a, c} and add {c, b, b} sort to {b, b, c}, lose the duplicate to become {b,
  // c}, drop c as already listed, and merge to {a, b, c}, returning 1. The binary search needs
  // entries_ sorted by ListEntryLess, and every change here keeps that order.
  std::sort(add.begin(), add.end(), ListEntryLess);
  add.erase(std::unique(add.begin(), add.end()), add.end());
  // ListEntryLess orders distinct strings strictly, so "not less either way"
  // is byte-equality.
  std::erase_if(add, [&](const std::string& e) {
    return std::binary_search(entries_.begin(), entries_.end(), e, ListEntryLess);
  });
  if (add.empty()) return 0;
  if (entries_.empty()) {
    beginInsertRows({}, 0, static_cast<int>(add.size()) - 1);
    entries_ = std::move(add);
    endInsertRows();
    return entries_.size();
  }
  const size_t n = add.size();
  std::vector<std::string> merged;
  merged.reserve(entries_.size() + n);
  std::merge(std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()),
             std::make_move_iterator(add.begin()), std::make_move_iterator(add.end()), std::back_inserter(merged),
             ListEntryLess);
  // New entries fall between existing rows, so one reset replaces many separate insert notices; a
  // reset also clears the views' selections.
  beginResetModel();
  entries_ = std::move(merged);
  endResetModel();
  return n;
}

void tPictureListModel::RemoveRows(const QItemSelection& selection, bool selected) {
  std::vector<bool> in(entries_.size(), false);
  for (const QItemSelectionRange& r : selection)
    for (int row = std::max(0, r.top()); row <= r.bottom() && static_cast<size_t>(row) < in.size(); ++row)
      in[static_cast<size_t>(row)] = true;
  // Blocks of rows to remove, from the end so that earlier rows keep their numbers.
  int row = static_cast<int>(entries_.size()) - 1;
  while (row >= 0) {
    // Example with five rows, selection rows 1 to 2 and 4, and selected true: row 4 goes as block
    // [4,4], row 3 is skipped, then rows 2 and 1 go as block [1,2].
    if (in[static_cast<size_t>(row)] != selected) {
      --row;
      continue;
    }
    const int last = row;
    while (row >= 0 && in[static_cast<size_t>(row)] == selected) --row;
    beginRemoveRows({}, row + 1, last);
    entries_.erase(entries_.begin() + row + 1, entries_.begin() + last + 1);
    endRemoveRows();
  }
}

void tPictureListModel::Clear() {
  // Returning early avoids announcing the invalid range 0 to -1.
  if (entries_.empty()) return;
  beginRemoveRows({}, 0, static_cast<int>(entries_.size()) - 1);
  entries_.clear();
  endRemoveRows();
}

// ---- Drawing ---------------------------------------------------------------------

int tPictureListDelegate::TypeColumnWidth() { return ScreenScale(40); }

QSize tPictureListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QFontMetrics fm(option.font);
  // The width is the type column, plus the display text's width, plus 8 pixels of padding; the
  // height is one text line plus 2, but at least ScreenScale(15).
  const int width = TypeColumnWidth() + fm.horizontalAdvance(index.data().toString()) + 8;
  return QSize(width, std::max(fm.boundingRect(QStringLiteral("Aq")).height() + 2, ScreenScale(15)));
}

void tPictureListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  const std::string entry = index.data(tPictureListModel::kEntryRole).toByteArray().toStdString();
  const tGraphicTypeRow& type = GraphicTypeInfo(EntryType(entry));
  const QRect r = option.rect;
  const bool selected = option.state & QStyle::State_Selected;
  painter->save();
  painter->fillRect(r, selected ? option.palette.highlight().color() : ToColor(type.background));
  painter->setFont(option.font);
  const QFontMetrics fm(option.font);
  const int column = TypeColumnWidth();
  const QString name = QString::fromLatin1(type.display_name.data(), static_cast<int>(type.display_name.size()));
  painter->setPen(ToColor(type.text));
  painter->drawText(QRect(r.left() + (column - fm.horizontalAdvance(name)) / 2, r.top(), column, r.height()),
                    Qt::AlignLeft | Qt::AlignTop, name);
  const auto [path, info] = SplitEntry(entry);
  const QString path_text = QPath(path);
  painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
  const int x = r.left() + column;
  painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignTop, path_text);
  // The information starts where the measured path text ends; the max keeps the width at zero when
  // the path already reaches the right edge.
  const int info_x = x + fm.horizontalAdvance(path_text);
  painter->setPen(ToColor(type.text));
  painter->drawText(QRect(info_x, r.top(), std::max(0, r.right() - info_x), r.height()), Qt::AlignLeft | Qt::AlignTop,
                    QPath(info));
  painter->setPen(QColor(0xC0, 0xC0, 0xC0));
  painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter->restore();
}

}  // namespace paravis::scaler_ui
