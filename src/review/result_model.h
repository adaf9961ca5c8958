#pragma once
/// tResultModel: the rows of the result window over a list source (a result
/// list or the whole database), read through IThumbListAccessor. No strings
/// are copied: rows are read from the source on demand.
///
/// The model is the list box a TGroupedThumbList is bound to. A growing
/// count is published with beginInsertRows at most every kPublishInterval
/// (coalesced), so that a search appending block by block does not make the
/// view re-lay out and repaint for every block; a shrink or a change of
/// source resets the model at once.

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "search/grouped_thumb_list.h"

namespace paravis {

class tResultModel : public QAbstractListModel, public IThumbListBox {
  Q_OBJECT

 public:
  static constexpr int kPublishInterval = 100;  ///< ms between two published growths
  /// The entry of a row (a tThumb*, as a pointer in a QVariant).
  static constexpr int kEntryRole = Qt::UserRole + 1;

  explicit tResultModel(QObject* parent = nullptr);
  ~tResultModel() override;

  /// Shows `source` with `count` rows at once (a reset); `count_of` tells
  /// how many rows the source really holds, so that a row the source has
  /// dropped meanwhile is never read. Null: no source, no rows.
  void SetSource(IThumbListAccessor* source, std::function<int32_t()> count_of);
  IThumbListAccessor* Source() const { return source_; }
  /// Resets the model to the source's present count (after rows were removed
  /// or reordered).
  void Reload();
  /// Publishes a pending growth now.
  void Flush();
  /// The selection the list box calls work on (the view's).
  void SetSelectionModel(QItemSelectionModel* selection) { selection_ = selection; }

  /// The entry of `row`, or null outside the published rows.
  tThumb* Entry(int row) const;
  /// The count the source has announced (published or pending).
  int32_t AnnouncedCount() const { return pending_ >= 0 ? pending_ : published_; }
  /// How many growths were published since the last reset (tests).
  int Publications() const { return publications_; }

  // QAbstractListModel
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // IThumbListBox
  void SetCount(int32_t count) override;
  int32_t ItemIndex() const override;
  void SelectRow(int32_t row) override;
  void SetRedraw(bool) override {}

 private:
  void Publish();

  IThumbListAccessor* source_ = nullptr;
  std::function<int32_t()> count_of_;
  int published_ = 0;
  int pending_ = -1;
  int publications_ = 0;
  QTimer timer_;
  QElapsedTimer since_publish_;
  QPointer<QItemSelectionModel> selection_;
};

}  // namespace paravis
