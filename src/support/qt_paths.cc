/*
 * Converts between byte-string paths and window text through Qt's file-name encoding, and picks
 * the folder the programs' folder fields start in.
 */
#include "support/qt_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace paravis {

QString QPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string PathOf(const QString& text) { return QFile::encodeName(text).toStdString(); }

std::string DefaultPicturesFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::homePath();
  std::string bytes = PathOf(dir);
  // A trailing "/" is added so the result can be joined directly with a file name.
  if (bytes.empty() || bytes.back() != '/') bytes += '/';
  return bytes;
}

}  // namespace paravis
