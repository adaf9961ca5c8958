#pragma once
/// The file list of the Zoomwell window: list entries (scaler/feeder.h,
/// MakeListEntry) kept in list order, and the delegate that draws an entry
/// with its type's name and colours.
///
/// Identity is byte-exact: two paths that differ only in letter case are two
/// files, and the list never holds one entry twice.

#include <QAbstractListModel>
#include <QItemSelection>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

namespace paravis::scaler_ui {

class tPictureListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  /// The entry's bytes (QByteArray).
  static constexpr int kEntryRole = Qt::UserRole + 1;
  /// The picture type number (int).
  static constexpr int kTypeRole = Qt::UserRole + 2;

  explicit tPictureListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  const std::vector<std::string>& entries() const { return entries_; }
  /// Sorts the new entries in; those the list holds already are left out.
  /// Returns the number added.
  size_t Add(std::vector<std::string> entries);
  /// Removes the rows inside `selection` (`selected`) or outside it (not
  /// `selected`); works on row ranges.
  void RemoveRows(const QItemSelection& selection, bool selected);
  void Clear();

 private:
  std::vector<std::string> entries_;
};

/// Draws an entry: the type's name centred in a type column, the path in the
/// view's text colour and the picture information in the type's colour, on
/// the type's background; a grey line below each entry.
class tPictureListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  /// Width of the type column (40 pixels at 96 dpi).
  static int TypeColumnWidth();
};

}  // namespace paravis::scaler_ui
