/*
 * Shows the scan progress rows as a Qt table model with fixed columns. The constructor registers
 * the model as listener of the tScanProgress and the destructor removes it; the listener callbacks
 * wrap row insertions and clears in Qt's begin/end calls. data() reads progress_.Rows() on each
 * call, and cell text is built by the static CellText. Cell changes reach views only when
 * Refresh() announces the whole table as changed.
 */
#include "shell/add_progress_model.h"

#include <QCoreApplication>

#include "database/stats.h"
#include "widgets/action_icons.h"

namespace paravis {
namespace {

// The texts keep the scan progress window's translation context.
QString Tr(const char* text) { return QCoreApplication::translate("TFrm_AddProgress", text); }

// The order must match the Column enum, as headerData indexes this array by section; the texts are
// only marked here and translated through Tr when asked for.
const char* const kColumnCaptions[] = {
    QT_TRANSLATE_NOOP("TFrm_AddProgress", "Thread"), QT_TRANSLATE_NOOP("TFrm_AddProgress", "Machine"),
    QT_TRANSLATE_NOOP("TFrm_AddProgress", "Type"),   QT_TRANSLATE_NOOP("TFrm_AddProgress", "KB"),
    QT_TRANSLATE_NOOP("TFrm_AddProgress", "File"),   QT_TRANSLATE_NOOP("TFrm_AddProgress", "Count"),
    QT_TRANSLATE_NOOP("TFrm_AddProgress", "% (MB)")};

QString Machine(const tScanRow& row) {
  const QString host =
      row.host == "*" ? Tr(QT_TRANSLATE_NOOP("TFrm_AddProgress", "Local")) : QString::fromStdString(row.host);
  // A connected client gets its clock, e.g. "Local @ 3000 MHz"; otherwise just the host.
  return row.connected ? QStringLiteral("%1 @ %2 MHz").arg(host).arg(row.mhz) : host;
}

// The file in flight, else the client's state in braces.
QString File(const tScanRow& row) {
  using tState = tScanRow::tState;
  switch (row.state) {
    case tState::kStarting:
      return {};
    case tState::kWorking:
      return QString::fromUtf8(row.file);
    case tState::kIdle:
      return "{" + Tr(QT_TRANSLATE_NOOP("TFrm_AddProgress", "idle")) + "}";
    case tState::kCancelled:
      return "{" + Tr(QT_TRANSLATE_NOOP("TFrm_AddProgress", "operation aborted")) + "}";
    case tState::kGivenUp:
      // The give-up reason is shown as it is, untranslated.
      return "{" + QString::fromStdString(row.reason) + "}";
  }
  // Reached only for a state value outside the enumerators.
  return {};
}

}  // namespace

tAddProgressModel::tAddProgressModel(tScanProgress& progress, QObject* parent)
    : QAbstractTableModel(parent), progress_(progress), error_(ActionIcon("dialog-error")) {
  // From here on the progress object calls the listener methods below; the destructor clears this
  // again so no call reaches a destroyed model.
  progress_.SetListener(this);
}

tAddProgressModel::~tAddProgressModel() { progress_.SetListener(nullptr); }

int tAddProgressModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent has no children.
  return parent.isValid() ? 0 : int(progress_.Rows().size());
}

int tAddProgressModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant tAddProgressModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display-role headers within the column range are given; rows have no header.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) return {};
  return Tr(kColumnCaptions[section]);
}

QString tAddProgressModel::CellText(const tScanRow& row, int index, Column column) {
  switch (column) {
    case kThread:
      // Threads are numbered from 1.
      return QString::number(index + 1);
    case kMachine:
      return Machine(row);
    case kType:
      if (!row.type) return {};
      return QString::fromUtf8(GraphicTypeName(*row.type).data(), qsizetype(GraphicTypeName(*row.type).size()));
    case kKB:
      // Integer division: 1536 bytes show as "1"; an unknown size leaves the cell empty.
      return row.bytes ? QString::number(*row.bytes / 1024) : QString();
    case kFile:
      return File(row);
    case kCount:
      // Count and share are blank for clients not connected; a connected client without a share
      // shows "0".
      return row.connected ? QString::number(row.files_done) : QString();
    case kShare:
      if (!row.connected) return {};
      return row.share ? QString::fromStdString(FormatNumber(*row.share)) : QStringLiteral("0");
    case kColumnCount:
      break;
  }
  return {};
}

QVariant tAddProgressModel::data(const QModelIndex& index, int role) const {
  // Rejects invalid or out-of-range indices before the unchecked Rows() subscript below.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const tScanRow& row = progress_.Rows()[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return CellText(row, index.row(), Column(index.column()));
    case Qt::DecorationRole:
      // The error image appears only in the Thread column.
      return index.column() == kThread && row.error ? QVariant(error_) : QVariant();
    case Qt::TextAlignmentRole:
      switch (index.column()) {
        case kThread:
        case kKB:
        case kCount:
        case kShare:
          return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
          return {};
      }
    default:
      return {};
  }
}

void tAddProgressModel::Refresh() {
  // Skipped for an empty table, where index(-1, ...) would be invalid; otherwise one signal covers
  // every cell.
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Each pair brackets the change to Rows(), so views never see a row count differing from
// rowCount().
void tAddProgressModel::RowAboutToBeAdded(int row) { beginInsertRows({}, row, row); }
void tAddProgressModel::RowAdded() { endInsertRows(); }
void tAddProgressModel::AboutToClear() { beginResetModel(); }
void tAddProgressModel::Cleared() { endResetModel(); }

}  // namespace paravis
