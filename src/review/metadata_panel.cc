/*
 * Lays out the metadata of several pictures side by side: column 0 holds the row names, and each
 * picture gets a column headed by its file name. ShowFiles reads the metadata from paths, while
 * ShowMetadata takes metadata already read; both store the columns through ShowColumns and call
 * Rebuild. Rebuild only ever adds label columns, hiding those beyond the current count, and fills
 * each cell from FieldText. It marks rows whose texts differ between columns with bold type on a
 * blended background. Language and palette changes rebuild as well, and MetadataToolTip reuses
 * FieldText for a short one-picture summary.
 */
#include "review/metadata_panel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <cmath>

#include "database/pvi_types.h"
#include "database/thumb.h"

namespace paravis {
namespace {

// Rebuild labels grid row r + 1 with entry r of this table.
const char* const kRowNames[tMetadataPanel::kRows] = {
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "Date taken"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "Camera"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "Lens"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "Exposure"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "GPS position"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "Orientation tag"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "Colour profile"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "File date"),
};

// The EXIF orientation tag's eight values, as the picture is to be turned.
const char* const kOrientations[8] = {
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "as stored"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "mirrored"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "turned 180°"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "upside down"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "mirrored, turned 270°"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "turned 90°"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "mirrored, turned 90°"),
    QT_TRANSLATE_NOOP("paravis::tMetadataPanel", "turned 270°"),
};

// Translates in the panel's context, matching the QT_TRANSLATE_NOOP marks above.
QString Tr(const char* text) { return QCoreApplication::translate("paravis::tMetadataPanel", text); }

/// What a field without a value shows.
QString Unknown() { return QStringLiteral("–"); }

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

/// "2024:05:01 14:03:22" as "2024-05-01 14:03:22"; other forms as written.
QString DateText(const std::string& exif) {
  QString s = Utf8(exif);
  // Only the two date colons change; the time's colons stay.
  if (s.size() >= 10 && s[4] == ':' && s[7] == ':') {
    s[4] = '-';
    s[7] = '-';
  }
  return s;
}

QString Camera(const tPictureMetadata& m) {
  // Models often repeat the maker's name ("Canon" "Canon EOS 5D").
  if (m.make.empty() || m.model.rfind(m.make, 0) == 0) return Utf8(m.model);
  return m.model.empty() ? Utf8(m.make) : Utf8(m.make + " " + m.model);
}

QString Exposure(const tPictureMetadata& m) {
  const QLocale l;
  QStringList parts;
  if (const auto t = m.exposure_time) {
    // Times under half a second show as a rounded reciprocal (0.004 gives "1/250 s"); longer ones
    // show in the locale's number form.
    parts << (*t < 0.5 ? QStringLiteral("1/%1 s").arg(std::lround(1 / *t))
                       : QStringLiteral("%1 s").arg(l.toString(*t)));
  }
  // Three significant digits: 2.8 stays "2.8" and 5.6 stays "5.6".
  if (m.f_number) parts << QStringLiteral("f/%1").arg(l.toString(*m.f_number, 'g', 3));
  if (m.iso) parts << QStringLiteral("ISO %1").arg(*m.iso);
  if (m.focal_length) parts << QStringLiteral("%1 mm").arg(l.toString(*m.focal_length, 'g', 4));
  // With no known value the result is empty, and FieldText turns that into the dash.
  return parts.join(QStringLiteral(", "));
}

QString Gps(const tPictureMetadata& m) {
  if (!m.gps) return tMetadataPanel::tr("no");
  const QLocale l;
  return tMetadataPanel::tr("yes: %1, %2")
      .arg(l.toString(m.gps->latitude, 'f', 5), l.toString(m.gps->longitude, 'f', 5));
}

QString FileDate(const tPictureMetadata& m) {
  if (!m.file_date) return {};
  // Seconds since the epoch, shown in local time.
  return QDateTime::fromSecsSinceEpoch(*m.file_date).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

/// A tool tip that shows `text` as it is (a file's text may look like markup).
QString PlainToolTip(const QString& text) {
  // The text is HTML-escaped, and white-space:pre keeps its line breaks and spaces inside the
  // rich-text tool tip.
  return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

QString FileNameOf(const std::string& path) {
  // Only '/' is taken as the separator; a path without one is its own file name.
  const size_t slash = path.rfind('/');
  return QFile::decodeName(QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

}  // namespace

tMetadataPanel::tMetadataPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("pnl_Metadata");
  setFrameShape(QFrame::StyledPanel);
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(4, 2, 4, 2);
  grid_->setHorizontalSpacing(8);
  grid_->setVerticalSpacing(1);
  // Row names sit in grid rows 1 and down; row 0 holds the column headings.
  for (int r = 0; r < kRows; ++r) {
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("lbl_MetaName%1").arg(r));
    grid_->addWidget(name, r + 1, 0);
    names_.push_back(name);
  }
  Rebuild();
}

QString tMetadataPanel::FieldText(const tPictureMetadata& m, int row) {
  QString text;
  switch (row) {
    case kDateTaken:
      text = DateText(m.date_taken);
      break;
    case kCamera:
      text = Camera(m);
      break;
    case kLens:
      text = Utf8(m.lens);
      break;
    case kExposure:
      text = Exposure(m);
      break;
    case kGps:
      text = Gps(m);
      break;
    case kOrientation:
      // Values outside 1 to 8 leave the text empty, so the row shows the dash.
      if (m.orientation >= 1 && m.orientation <= 8)
        text = QStringLiteral("%1 (%2)").arg(m.orientation).arg(Tr(kOrientations[m.orientation - 1]));
      break;
    case kProfile:
      text = m.colour_profile.empty() ? tMetadataPanel::tr("none") : Utf8(m.colour_profile);
      break;
    case kFileDate:
      text = FileDate(m);
      break;
    default:
      break;
  }
  // Every empty field becomes the dash, so two unknown values compare equal when rows are checked
  // for differences.
  return text.isEmpty() ? Unknown() : text;
}

void tMetadataPanel::ShowFiles(const std::vector<std::string>& paths) {
  std::vector<tPictureMetadata> columns;
  QStringList headings, tips;
  for (const std::string& p : paths) {
    columns.push_back(ReadPictureMetadata(p));
    headings << FileNameOf(p);
    tips << QFile::decodeName(QByteArray::fromStdString(p));
  }
  ShowColumns(std::move(columns), headings, tips);
}

void tMetadataPanel::ShowMetadata(const std::vector<tPictureMetadata>& columns, const QStringList& headings) {
  // The headings serve as their own tool tips.
  ShowColumns(columns, headings, headings);
}

void tMetadataPanel::ShowColumns(std::vector<tPictureMetadata> columns, const QStringList& headings,
                                 const QStringList& tips) {
  columns_ = std::move(columns);
  headings_ = headings;
  heading_tips_ = tips;
  Rebuild();
}

// With no columns, Rebuild hides every column and greys the row names.
void tMetadataPanel::Clear() { ShowMetadata({}, {}); }

void tMetadataPanel::Rebuild() {
  for (int r = 0; r < kRows; ++r) names_[size_t(r)]->setText(Tr(kRowNames[r]));
  const size_t n = columns_.size();
  // Columns are created on demand and never deleted; columns beyond `n` are hidden further down.
  while (values_.size() < n) {
    const int c = int(values_.size());
    auto* heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("lbl_MetaHeading%1").arg(c));
    heading->setTextFormat(Qt::PlainText);
    // An Ignored horizontal policy keeps a long file name or value from widening the panel.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    grid_->addWidget(heading, 0, c + 1);
    headings_labels_.push_back(heading);
    std::vector<QLabel*> column;
    for (int r = 0; r < kRows; ++r) {
      auto* value = new QLabel(this);
      value->setObjectName(QStringLiteral("lbl_Meta%1_%2").arg(r).arg(c));
      value->setTextFormat(Qt::PlainText);  // metadata is the file's text, never markup
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      value->setContentsMargins(2, 0, 2, 0);
      grid_->addWidget(value, r + 1, c + 1);
      column.push_back(value);
    }
    values_.push_back(std::move(column));
    grid_->setColumnStretch(c + 1, 1);
  }
  // The differing rows: bold on the highlight mixed into the base colour,
  // with the base's text colour (readable whichever theme is in force).
  const QPalette p = palette();
  const QColor base = p.color(QPalette::Base), mark = p.color(QPalette::Highlight);
  // A 3:2 mix of base and highlight: a white base with highlight (0,120,215) gives (153,201,239).
  const QColor background((base.red() * 3 + mark.red() * 2) / 5, (base.green() * 3 + mark.green() * 2) / 5,
                          (base.blue() * 3 + mark.blue() * 2) / 5);
  highlighted_.assign(kRows, false);
  for (int r = 0; r < kRows; ++r) {
    QStringList texts;
    for (const tPictureMetadata& m : columns_) texts << FieldText(m, r);
    // A row differs when there are at least two columns and not all texts equal the first; a
    // single column is never highlighted.
    highlighted_[size_t(r)] = texts.size() >= 2 && texts.count(texts.front()) != texts.size();
    for (size_t c = 0; c < values_.size(); ++c) {
      QLabel* value = values_[c][size_t(r)];
      value->setVisible(c < n);
      if (c >= n) continue;
      value->setText(texts[int(c)]);
      value->setToolTip(PlainToolTip(texts[int(c)]));
      QFont font = value->font();
      font.setBold(highlighted_[size_t(r)]);
      value->setFont(font);
      value->setAutoFillBackground(highlighted_[size_t(r)]);
      // Starting from the panel's palette undoes a highlight left over from an earlier rebuild.
      QPalette vp = p;
      if (highlighted_[size_t(r)]) {
        vp.setColor(QPalette::Window, background);
        vp.setColor(QPalette::WindowText, p.color(QPalette::Text));
      }
      value->setPalette(vp);
    }
  }
  for (size_t c = 0; c < headings_labels_.size(); ++c) {
    QLabel* heading = headings_labels_[c];
    heading->setVisible(c < n);
    if (c >= n) continue;
    // value() gives an empty heading when fewer headings than columns were passed.
    QString text = headings_.value(int(c));
    // Such a column is flagged by the `incomplete` field of its metadata.
    if (columns_[c].incomplete) text += ' ' + tr("(metadata partly unreadable)");
    heading->setText(text);
    heading->setToolTip(PlainToolTip(heading_tips_.value(int(c))));
  }
  // Row names are greyed while no picture is shown.
  for (QLabel* name : names_) name->setEnabled(n > 0);
}

QString tMetadataPanel::Text(int row, int column) const {
  // A column beyond the labels or beyond Columns() gives an empty string; the row is not checked.
  return column < int(values_.size()) && column < Columns() ? values_[size_t(column)][size_t(row)]->text() : QString();
}

// at() throws std::out_of_range for a row outside the rows.
bool tMetadataPanel::Highlighted(int row) const { return highlighted_.at(size_t(row)); }

QLabel* tMetadataPanel::ValueLabel(int row, int column) const { return values_.at(size_t(column)).at(size_t(row)); }

QLabel* tMetadataPanel::HeadingLabel(int column) const { return headings_labels_.at(size_t(column)); }

void tMetadataPanel::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // A palette change must recompute the blended background of the differing rows.
  if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) Rebuild();
}

QString MetadataToolTip(const tThumb& entry, const tPictureMetadata& m) {
  const tPVItem* item = entry.Item();
  QStringList lines;
  lines << FileNameOf(entry.GetFileName());
  lines << tMetadataPanel::tr("Date taken: %1").arg(tMetadataPanel::FieldText(m, tMetadataPanel::kDateTaken));
  lines << tMetadataPanel::tr("Camera: %1").arg(tMetadataPanel::FieldText(m, tMetadataPanel::kCamera));
  // Size in KB with one decimal, in the locale's form: 2,048,000 bytes gives 2000.0.
  lines << tMetadataPanel::tr("Size: %1 x %2, %3 KB")
               .arg(item->info.width)
               .arg(item->info.height)
               .arg(QLocale().toString(entry.GetFileSize() / 1024.0, 'f', 1));
  lines << tMetadataPanel::tr("GPS position: %1").arg(m.gps ? tMetadataPanel::tr("yes") : tMetadataPanel::tr("no"));
  return PlainToolTip(lines.join('\n'));
}

}  // namespace paravis
