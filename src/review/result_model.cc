/*
 * Presents a list source's rows to a Qt list view, reading each row's entry from the source only
 * when the view asks for it. SetCount is how the bound list reports its size. A growth is kept in
 * pending_ and published through Publish with beginInsertRows, at most once per kPublishInterval,
 * either at once or by the single-shot timer_. An equal count drops the pending growth, while a
 * shrink, Reload or SetSource resets the model at once. The selection calls act on the view's
 * selection model given beforehand.
 */
#include "review/result_model.h"

#include <QFile>
#include <QItemSelectionModel>

#include "database/thumb.h"
#include "review/metadata_panel.h"

namespace paravis {

tResultModel::tResultModel(QObject* parent) : QAbstractListModel(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Publish(); });
}

tResultModel::~tResultModel() = default;

void tResultModel::SetSource(IThumbListAccessor* source, std::function<int32_t()> count_of) {
  timer_.stop();
  beginResetModel();
  source_ = source;
  count_of_ = source ? std::move(count_of) : std::function<int32_t()>();
  published_ = count_of_ ? count_of_() : 0;
  pending_ = -1;
  publications_ = 0;
  endResetModel();
}

void tResultModel::Reload() {
  timer_.stop();
  beginResetModel();
  published_ = count_of_ ? count_of_() : 0;
  pending_ = -1;
  endResetModel();
}

void tResultModel::SetCount(int32_t count) {
  if (count < published_) {
    timer_.stop();
    beginResetModel();
    published_ = count;
    pending_ = -1;
    endResetModel();
    return;
  }
  if (count == published_) {
    timer_.stop();
    pending_ = -1;
    return;
  }
  pending_ = count;
  if (timer_.isActive()) return;
  // A model that has never published counts as idle for a full interval, so its first growth shows
  // at once. Example: if the last publication was 30 ms ago, the timer waits the remaining 70 ms.
  const qint64 since = since_publish_.isValid() ? since_publish_.elapsed() : kPublishInterval;
  if (since >= kPublishInterval)
    Publish();
  else
    timer_.start(int(kPublishInterval - since));
}

void tResultModel::Flush() {
  timer_.stop();
  Publish();
}

void tResultModel::Publish() {
  if (pending_ > published_) {
    beginInsertRows({}, published_, pending_ - 1);
    published_ = pending_;
    endInsertRows();
    ++publications_;
    since_publish_.restart();
  }
  pending_ = -1;
}

tThumb* tResultModel::Entry(int row) const {
  // Both bounds are checked because count_of_ can already be below published_ when the source
  // dropped rows before its shrink was reported.
  if (!source_ || row < 0 || row >= published_ || row >= count_of_()) return nullptr;
  return source_->GetDefaultThumb(row);
}

int tResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : published_; }

QVariant tResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() != 0) return {};
  tThumb* entry = Entry(index.row());
  if (!entry) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QFile::decodeName(QByteArray::fromStdString(entry->GetFileName()));
    case kEntryRole:
      return QVariant::fromValue(static_cast<void*>(entry));
    case Qt::ToolTipRole:
      // Asked when the mouse rests on a row: one file's metadata headers.
      return MetadataToolTip(*entry, ReadPictureMetadata(entry->GetFileName()));
    default:
      return {};
  }
}

int32_t tResultModel::ItemIndex() const {
  if (!selection_) return -1;
  const QModelIndex current = selection_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void tResultModel::SelectRow(int32_t row) {
  if (!selection_ || row < 0 || row >= published_) return;
  selection_->setCurrentIndex(index(row), QItemSelectionModel::ClearAndSelect);
}

}  // namespace paravis
