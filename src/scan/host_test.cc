/*
 * Tests one engine host the way a scan reaches it: a handshake, then for a network host that reads
 * files through a path map, one real read of a file found below the map's local folder. The result
 * record is turned into a translated line about how pictures reach that host. ReadMap decides
 * which files an engine may read itself: everything for this computer ("*"), the path map for
 * other hosts, and nothing when the host does not read files.
 */
#include "scan/host_test.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <deque>
#include <exception>
#include <filesystem>

#include "engine/rpc/read_policy.h"

namespace paravis {

tEngineAddress EngineAddress(const tZWServer& server) {
  // An empty address stands for this computer's engines.
  if (server.host == "*") return {};
  return {server.host, server.token_file, server.ca_file};
}

tPathMap ReadMap(const tZWServer& server, bool reads_files) {
  if (!reads_files) return {};
  // This computer's engines run as this user and read every file we can.
  return server.host == "*" ? tPathMap{"/", "/"} : server.map;
}

std::string FileReadingText(const tZWServer& server, const tEngineHostTest& test) {
  constexpr char kContext[] = "paravis::EngineHostTest";
  const auto translated = [&](const char* text) { return QCoreApplication::translate(kContext, text); };
  const tPathMap map = ReadMap(server, test.reads_files);
  const QString local = QFile::decodeName(QByteArray::fromStdString(map.local));
  using tMapCheck = tEngineHostTest::tMapCheck;
  // The checks run in order and the first match wins. A refused map is reported before the "/"
  // case, and only this computer's map ("/" to "/") reaches the plain "yes".
  QString text;
  if (!test.reads_files)
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest", "reads files: no: pictures are uploaded"));
  else if (map.empty())
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest",
                                        "reads files: yes, but without a path map: pictures are uploaded"));
  else if (test.map_check == tMapCheck::kRefused)
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest",
                                        "reads files: yes, but not through its path map (%1): pictures are uploaded"))
               .arg(QString::fromStdString(test.map_error));
  else if (map.local == "/")
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest", "reads files: yes"));
  else if (test.map_check == tMapCheck::kNoFile)
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest",
                                        "reads files: yes (below %1, not tried: no file found there)"))
               .arg(local);
  else
    text = translated(QT_TRANSLATE_NOOP("paravis::EngineHostTest", "reads files: yes (below %1)")).arg(local);
  return text.toStdString();
}

std::optional<std::string> FileToTryMapWith(const std::string& folder) {
  namespace fs = std::filesystem;
  constexpr uintmax_t kLargest = uintmax_t{64} << 20;
  // A budget of 2000 entries shared by all folders, counted for every entry seen, including
  // folders and skipped entries.
  int entries = 2000;
  // Folders are visited breadth-first, so files near the top are tried before deeper ones.
  std::deque<fs::path> folders{fs::path(folder)};
  while (!folders.empty() && entries > 0) {
    const fs::path dir = std::move(folders.front());
    folders.pop_front();
    std::error_code ec;
    // A folder that cannot be opened or listed ends its own loop through `ec`, and the walk goes
    // on with the next queued folder.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end && entries > 0; it.increment(ec), --entries) {
      std::error_code status_ec;
      const fs::file_status st = it->symlink_status(status_ec);
      if (status_ec) continue;
      if (fs::is_directory(st)) {
        folders.push_back(it->path());
      } else if (fs::is_regular_file(st)) {
        const uintmax_t size = it->file_size(status_ec);
        // Empty files and files over 64 MiB are passed over.
        if (!status_ec && size > 0 && size <= kLargest) return it->path().string();
      }
    }
  }
  return std::nullopt;
}

namespace {

/// Asks `engine` to read a file below `map` as a scan would.
void CheckMap(TZWEngine& engine, const tPathMap& map, tEngineHostTest& r) {
  using tMapCheck = tEngineHostTest::tMapCheck;
  const std::optional<std::string> file = FileToTryMapWith(map.local);
  struct stat st {};
  const std::optional<std::string> there = file ? MapPath(map, *file) : std::nullopt;
  // No suitable file, a path outside the map, or a file that cannot be stat'ed all count as
  // kNoFile, with nothing asked of the engine.
  if (!there || ::stat(file->c_str(), &st) != 0) {
    r.map_check = tMapCheck::kNoFile;
    return;
  }
  try {
    engine.ReadFile(zoomwell::SeenFile(*there, st));
    r.map_check = tMapCheck::kRead;
  } catch (const EZWEngineError& e) {
    // A lost engine is thrown on and becomes the test's kError in TestEngineHost. A refusal only
    // marks the map check.
    if (e.lost()) throw;
    r.map_check = tMapCheck::kRefused;
    r.map_error = e.what();
  }
}

}  // namespace

tEngineHostTest TestEngineHost(const tZWServer& server, const std::function<void(TZWEngine&)>& then) {
  using tOutcome = tEngineHostTest::tOutcome;
  tEngineHostTest r;
  tEngineHandshake found;
  try {
    TZWEngine engine;
    Handshake(engine, EngineAddress(server), found);
    switch (found.outcome) {
      case tEngineHandshake::tOutcome::kOutdated:
        r.outcome = tOutcome::kOutdated;
        break;
      case tEngineHandshake::tOutcome::kNoPing:
        r.outcome = tOutcome::kNoPing;
        break;
      case tEngineHandshake::tOutcome::kOk:
        if (then) then(engine);
        // "*" is never checked, since its map covers every file this user can read.
        if (const tPathMap map = ReadMap(server, found.host.reads_files); !map.empty() && server.host != "*")
          CheckMap(engine, map, r);
        r.outcome = tOutcome::kOk;
        break;
    }
  } catch (const std::exception& e) {
    r.outcome = tOutcome::kError;
    r.error = e.what();
  } catch (...) {
    r.outcome = tOutcome::kError;
    r.error = "unknown error";
  }
  // `found` lives outside the try block, so a version and reads_files learned before a later
  // failure are still reported.
  r.version = found.version;
  r.reads_files = found.host.reads_files;
  return r;
}

}  // namespace paravis
