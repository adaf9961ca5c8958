#pragma once
/// The rows of a scan (the core's tScanProgress) as the scan progress
/// window's table: one row per engine client with the columns "Thread",
/// "Machine", "Type", "KB", "File", "Count", "% (MB)", formatted and with
/// translated headers here. Rows come and go at once; cell changes reach the
/// view only with Refresh() (the window throttles it). Clients that gave up
/// show the error image in their first column.

#include <QAbstractTableModel>
#include <QIcon>

#include "scan/additions.h"

namespace paravis {

class tAddProgressModel : public QAbstractTableModel, private tScanProgress::tListener {
 public:
  enum Column { kThread, kMachine, kType, kKB, kFile, kCount, kShare, kColumnCount };

  /// `progress` must outlive the model.
  explicit tAddProgressModel(tScanProgress& progress, QObject* parent = nullptr);
  ~tAddProgressModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  /// The text of a cell of `row` (the `index`th client).
  static QString CellText(const tScanRow& row, int index, Column column);
  /// Every cell may have changed.
  void Refresh();

 private:
  void RowAboutToBeAdded(int row) override;
  void RowAdded() override;
  void AboutToClear() override;
  void Cleared() override;

  tScanProgress& progress_;
  QIcon error_;
};

}  // namespace paravis
