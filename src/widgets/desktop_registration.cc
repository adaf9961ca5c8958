/*
 * Installs a program's desktop-integration files under a per-user data folder. RegisterFileTypes
 * builds a list of name and content pairs from compiled-in Qt resources, filling the program path
 * into the templates through the desktop-entry and D-Bus quoting helpers, and then walks that list
 * in order. A file whose bytes already match is skipped; the others are written whole through
 * WriteWhole. Only a written MIME package or desktop entry runs the matching cache tool. Any
 * exception on the way is logged and becomes false, and the files written before it stay.
 */
#include "widgets/desktop_registration.h"

#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "support/debug_log.h"
#include "support/desktop_exec.h"
#include "support/file_util.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

struct tDesktopFile {
  const char* resource;     // compiled-in source
  const char* destination;  // below the data folder
};

// Reads a Qt resource by its path; a missing resource throws, and RegisterFileTypes catches that
// and returns false.
std::string Resource(const char* name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("missing resource ") + name);
  return file.readAll().toStdString();
}

std::string DataHome() {
  // XDG_DATA_HOME counts only when it is an absolute path; an empty or relative value falls back
  // to $HOME/.local/share, and without HOME the result is /.local/share.
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/') return home;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

std::string RunningProgram() {
  std::error_code ec;
  // The error code keeps a failed read from throwing; the result is then an empty string.
  return fs::read_symlink("/proc/self/exe", ec).string();
}

/// Whether `path` holds exactly `content`.
bool HoldsContent(const fs::path& path, const std::string& content) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file counts as different, so it gets written.
  if (!in) return false;
  const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return old == content;
}

void WriteWhole(const fs::path& path, const std::string& content) {
  // Creates any missing parent folders; this throws when a part of the path is an existing plain
  // file.
  fs::create_directories(path.parent_path());
  tReplacementFile file(path.string(), NewFileMode());
  // The whole content goes into the replacement file, and the descriptor that Commit(false)
  // returns is closed straight away.
  file.Write(content.data(), content.size());
  ::close(file.Commit(false));
}

/// Runs a cache tool on `folder` when it is installed; its failure only
/// leaves the cache as it was.
void RefreshCache(const char* tool, const fs::path& folder) {
  const QString program = QStandardPaths::findExecutable(tool);
  // With no tool found the cache is left as it is, and nothing is logged.
  if (program.isEmpty()) return;
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, {QFile::decodeName(folder.c_str())});
  // The tool gets 30 seconds; a timeout, a crash or a nonzero exit kills it and logs its merged
  // output, but the registration still counts as a success.
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished(1000);
    OutputDebugStr(
        1, std::string(tool) + " failed on \"" + folder.string() + "\": " + process.readAll().trimmed().toStdString());
  }
}

}  // namespace

bool RegisterFileTypes(const tDesktopRegistration& registration, std::vector<std::string>* written) {
  const bool paravis = registration.program == tDesktopProgram::Paravis;
  const std::string program = registration.program_path.empty() ? RunningProgram() : registration.program_path;
  // Quoting runs before anything is read or written, so a path it rejects leaves the data folder
  // untouched.
  const std::optional<std::string> exec = DesktopExecQuote(program);
  if (!exec) {
    OutputDebugStr(1, "RegisterFileTypes: the program path \"" + program + "\" cannot be named in a desktop entry");
    return false;
  }
  const fs::path home = registration.data_home.empty() ? DataHome() : registration.data_home;
  const char* entry = paravis ? "applications/com.kelm.Paravis.desktop" : "applications/com.kelm.Zoomwell.desktop";
  const char* mime = "mime/packages/com.kelm.Paravis.xml";
  try {
    std::string desktop = Resource(paravis ? ":/kelm/desktop/com.kelm.Paravis.desktop.in"
                                           : ":/kelm/desktop/com.kelm.Zoomwell.desktop.in");
    const std::string placeholder = paravis ? "@PARAVIS_EXEC@" : "@ZOOMWELL_EXEC@";
    // The template must contain the placeholder: when find returns npos, replace throws
    // std::out_of_range, and the catch below turns that into false.
    desktop.replace(desktop.find(placeholder), placeholder.size(), *exec);

    // The list order sets the write order and so the order of `written`: the entry first, then the
    // MIME package, the icon and the activation file.
    std::vector<std::pair<std::string, std::string>> files = {{entry, desktop}};
    if (paravis) {
      files.emplace_back(mime, Resource(":/kelm/desktop/com.kelm.Paravis.xml"));
      files.emplace_back("icons/hicolor/scalable/apps/com.kelm.Paravis.svg", Resource(":/kelm/paravis.svg"));
      // The session bus starts the program for a call to its automation
      // service when it does not run.
      const std::optional<std::string> bus_exec = DBusExecQuote(program);
      // This throws before the write loop, so a path that D-Bus quoting rejects also leaves every
      // file unwritten.
      if (!bus_exec)
        throw std::runtime_error("the program path \"" + program + "\" cannot be named in a D-Bus service file");
      std::string service = Resource(":/kelm/desktop/com.kelm.Paravis.service.in");
      const std::string bus_placeholder = "@PARAVIS_DBUS_EXEC@";
      service.replace(service.find(bus_placeholder), bus_placeholder.size(), *bus_exec);
      files.emplace_back("dbus-1/services/com.kelm.Paravis.service", service);
    } else {
      files.emplace_back("icons/hicolor/scalable/apps/com.kelm.Zoomwell.svg", Resource(":/kelm/zoomwell.svg"));
    }
    bool entry_written = false, mime_written = false;
    for (const auto& [name, content] : files) {
      const fs::path path = home / name;
      // Comparing bytes first keeps an unchanged file's inode and modification time, and keeps its
      // path out of `written`.
      if (HoldsContent(path, content)) continue;
      WriteWhole(path, content);
      if (written) written->push_back(path.string());
      // The std::string names compare by content with the entry and MIME constants, so these flags
      // tell which caches need rebuilding.
      entry_written |= name == entry;
      mime_written |= name == mime;
    }
    // Caches are refreshed only after every file is written, and only for a folder whose source
    // file changed.
    if (mime_written) RefreshCache("update-mime-database", home / "mime");
    if (entry_written) RefreshCache("update-desktop-database", home / "applications");
  } catch (const std::exception& e) {
    OutputDebugStr(1, std::string("RegisterFileTypes: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace paravis
