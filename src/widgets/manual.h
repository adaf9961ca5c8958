#pragma once
/// The HTML manual: where it lies and how a page of it is opened. The
/// installed manual lies in <prefix>/share/paravis/manual beside the
/// program's <prefix>/bin; a program run from the build tree finds the
/// build tree's pages.

#include <QString>
#include <QUrl>
#include <functional>
#include <string>

#include "widgets/url_opener.h"

namespace paravis {

/// The manual's folder (with a trailing "/") for a program in `program_dir`
/// (with a trailing "/"): the installed manual when its index page exists,
/// else the build tree's when that exists, else empty.
std::string ManualFolderFor(const std::string& program_dir);
/// The same for the running program.
std::string ManualFolder();

/// The address of a manual page. `topic` is a page name ("zoomwell"), which
/// may carry an anchor ("zoomwell#scale"); a leading "/" and a ".htm",
/// ".html" or ".md" ending are ignored. An empty topic, or a page the manual
/// does not have, gives the index page. Empty when there is no manual.
QUrl ManualUrl(const QString& topic);

/// Opens the manual page of `topic` in the desktop's browser. Throws EInfMsg
/// when there is no manual or the page could not be opened.
void OpenManual(const QString& topic = {});

}  // namespace paravis
