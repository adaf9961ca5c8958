/*
 * Finds the HTML manual's folder and turns a topic into the address of one of its pages, then
 * hands that address to the URL opener. ManualFolderFor prefers the installed folder beside the
 * program and falls back to the build tree's, accepting a folder only when its index page exists.
 * ManualUrl reduces a topic to a bare page name plus anchor, and OpenManual turns a missing manual
 * or a failed open into EInfMsg.
 */
#include "widgets/manual.h"

#include <QFile>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "support/einfmsg.h"
#include "support/program_info.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

// The error_code keeps a missing or unreadable folder from throwing; such a folder simply counts
// as having no index.
bool HasIndex(const std::string& folder) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(folder) / "index.html", ec);
}

}  // namespace

std::string ManualFolderFor(const std::string& program_dir) {
  // PARAVIS_MANUAL_FROM_BINDIR: the installed manual relative to the
  // installed programs' folder; PARAVIS_MANUAL_BUILD_DIR: the build tree's.
  const std::string installed = program_dir + PARAVIS_MANUAL_FROM_BINDIR "/";
  // The installed path carries a relative part after program_dir, so it is normalised before it is
  // returned.
  if (HasIndex(installed)) return fs::path(installed).lexically_normal().string();
  const std::string built = PARAVIS_MANUAL_BUILD_DIR "/";
  if (HasIndex(built)) return built;
  return {};
}

std::string ManualFolder() { return ManualFolderFor(AppPath()); }

QUrl ManualUrl(const QString& topic) {
  const std::string folder = ManualFolder();
  if (folder.empty()) return {};
  QString page = topic, anchor;
  if (const qsizetype hash = page.indexOf('#'); hash >= 0) {
    anchor = page.mid(hash + 1);
    page.truncate(hash);
  }
  while (page.startsWith('/')) page.remove(0, 1);
  for (const char* ending : {".html", ".htm", ".md"}) {
    if (page.endsWith(QLatin1String(ending))) {
      page.chop(qsizetype(strlen(ending)));
      break;
    }
  }
  // A page name is one file of the manual's folder, never a path out of it.
  std::error_code ec;
  // For example, "../manual/about" contains "/" and so gives the index page, with its anchor
  // dropped.
  if (page.isEmpty() || page.contains('/') || page.startsWith('.') ||
      !fs::is_regular_file(fs::path(folder) / (page.toStdString() + ".html"), ec)) {
    page = "index";
    anchor.clear();
  }
  QUrl url = QUrl::fromLocalFile(QFile::decodeName(folder.c_str()) + page + ".html");
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

void OpenManual(const QString& topic) {
  const QUrl url = ManualUrl(topic);
  if (url.isEmpty()) throw EInfMsg("The manual is not installed.");
  if (!OpenUrl(url)) {
    throw EInfMsg("The manual page \"" + url.toLocalFile().toStdString() + "\" could not be opened.");
  }
}

}  // namespace paravis
