#pragma once
/// The metadata of one or two pictures side by side: one row per field
/// (date taken, camera, lens, exposure, GPS position, orientation tag,
/// colour profile, the file's date), one column per picture. With two
/// pictures the rows whose values differ are shown bold on a background
/// mixed from the palette's highlight, so it reads in light and dark themes.
///
/// The files are read here, in the calling thread: only their metadata
/// blocks are parsed (headers, never the picture data), and a damaged block
/// shows what could be read with a note in the column's heading, never an
/// error.

#include <QFrame>
#include <QStringList>
#include <string>
#include <vector>

#include "metadata/picture_metadata.h"

class QGridLayout;
class QLabel;

namespace paravis {

class tThumb;

class tMetadataPanel : public QFrame {  // object name "pnl_Metadata"
  Q_OBJECT

 public:
  enum Row { kDateTaken, kCamera, kLens, kExposure, kGps, kOrientation, kProfile, kFileDate, kRows };

  explicit tMetadataPanel(QWidget* parent = nullptr);

  /// Reads the files `paths` (byte strings; one or two) and shows them, each
  /// column headed by its file's name.
  void ShowFiles(const std::vector<std::string>& paths);
  /// Shows `columns` (one or two) under `headings`.
  void ShowMetadata(const std::vector<tPictureMetadata>& columns, const QStringList& headings);
  /// Empties the panel.
  void Clear();

  int Columns() const { return int(columns_.size()); }
  /// The shown text of field `row` of picture `column`.
  QString Text(int row, int column) const;
  /// Whether field `row` is highlighted as differing.
  bool Highlighted(int row) const;
  QLabel* ValueLabel(int row, int column) const;
  QLabel* HeadingLabel(int column) const;

  /// The text of field `row` of `m` as the panel shows it.
  static QString FieldText(const tPictureMetadata& m, int row);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ShowColumns(std::vector<tPictureMetadata> columns, const QStringList& headings, const QStringList& tips);
  void Rebuild();

  QGridLayout* grid_ = nullptr;
  std::vector<tPictureMetadata> columns_;
  QStringList headings_;
  QStringList heading_tips_;
  std::vector<QLabel*> names_;                // one per row
  std::vector<QLabel*> headings_labels_;      // one per column
  std::vector<std::vector<QLabel*>> values_;  // [column][row]
  std::vector<bool> highlighted_;
};

/// The short form for a result row's tool tip: the file's name, date taken,
/// camera, the picture's size and whether it carries a GPS position.
QString MetadataToolTip(const tThumb& entry, const tPictureMetadata& m);

}  // namespace paravis
