#pragma once
/// Paths are byte strings everywhere below the windows; these give the text a
/// window shows for a path and the path a text names, in the file-name
/// encoding (QFile::decodeName / encodeName), so that any byte-string name
/// survives the way through a window.
#include <QString>
#include <string>

namespace paravis {

QString QPath(const std::string& path);
std::string PathOf(const QString& text);

/// The user's pictures folder (XDG user dirs), else the home folder; with a
/// trailing "/". Where the programs' folder fields start.
std::string DefaultPicturesFolder();

}  // namespace paravis
