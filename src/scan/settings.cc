/*
 * Reads and writes the scan settings: the list of engine hosts, the filing options for undecodable
 * pictures, and the text forms of engine specs and path maps. GetZWSERVERs and SetZWSERVERs use
 * the application's QSettings store, with one subgroup per host below "ZWSERVERs". The filing
 * options go through the registry-style ReadRegValue/WriteRegValue helpers instead.
 * ParseEngineSpec and ParsePathMap turn user text into tZWServer and tPathMap and throw
 * std::invalid_argument on malformed input, while EngineSpecText and PathMapText write the forms
 * those parsers read. MapPath uses a parsed map to translate a local absolute path into the host's
 * path.
 */
#include "scan/settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "support/qt_paths.h"

namespace paravis {
namespace {

std::unique_ptr<QSettings> OpenSettings() { return OpenApplicationSettings(); }

// Strips the end first, then skips leading whitespace by index: "  a b \t" becomes "a b", and an
// all-whitespace string becomes "".
std::string Trim(std::string s) {
  auto sp = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!s.empty() && sp(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && sp(s[i])) ++i;
  return s.substr(i);
}

// Only these exact spellings count; anything else, such as "yes" or " 1", gives `dflt`.
bool ToBool(const std::string& s, bool dflt) {
  if (s == "1" || s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "0" || s == "false" || s == "False" || s == "FALSE") return false;
  return dflt;
}

}  // namespace

std::vector<tZWServer> GetZWSERVERs() {
  std::vector<tZWServer> list;
  try {
    auto s = OpenSettings();
    s->beginGroup("ZWSERVERs");
    const QStringList groups = s->childGroups();
    for (const QString& g : groups) {
      tZWServer server;
      server.host = s->value(g + "/Host").toString().toStdString();
      bool ok = false;
      // A missing Count gives 2, and a value toInt cannot read sets ok to false and also falls
      // back to 2. Stored counts are taken as they are, without the 0 to 10 range that
      // ParseEngineSpec keeps.
      const int count = s->value(g + "/Count", 2).toInt(&ok);
      server.count = ok ? count : 2;
      server.token_file = PathOf(s->value(g + "/TokenFile").toString());
      server.ca_file = PathOf(s->value(g + "/CAFile").toString());
      if (const std::string map = PathOf(s->value(g + "/PathMap").toString()); !map.empty()) {
        try {
          server.map = ParsePathMap(map);
        } catch (const std::invalid_argument&) {
          // A map that cannot be read is no map: that host gets uploads.
        }
      }
      list.push_back(std::move(server));
    }
  } catch (...) {
    // What was read stays; the default rule below applies.
  }
  // Also reached when the group is missing or when reading threw before any host was read.
  if (list.empty()) list.push_back({"*", 2, {}, {}});
  return list;
}

void SetZWSERVERs(const std::vector<tZWServer>& servers) {
  auto s = OpenSettings();
  // Removing the whole group first drops the subgroups of a longer earlier list, which the loop
  // would not overwrite.
  s->remove("ZWSERVERs");
  s->beginGroup("ZWSERVERs");
  for (size_t i = 0; i < servers.size(); ++i) {
    // "A", "B", ... and on past "Z" with the following character codes;
    // beyond the single characters a number keeps every name distinct.
    QString name = i < 58 ? QString(QChar(char16_t(65 + i))) : QString("Z%1").arg(i);
    // For example, index 0 is "A", 25 is "Z" and 58 is "Z58".
    s->beginGroup(name);
    s->setValue("Host", QString::fromStdString(servers[i].host));
    s->setValue("Count", servers[i].count);
    // Empty optional fields are left out, so reading them back yields empty strings again.
    if (!servers[i].token_file.empty()) s->setValue("TokenFile", QPath(servers[i].token_file));
    if (!servers[i].ca_file.empty()) s->setValue("CAFile", QPath(servers[i].ca_file));
    if (!servers[i].map.empty()) s->setValue("PathMap", QPath(PathMapText(servers[i].map)));
    s->endGroup();
  }
  s->endGroup();
  s->sync();
  // A write failure during sync surfaces only through status(), not as an exception from Qt.
  if (s->status() != QSettings::NoError)
    throw std::runtime_error("Cannot write the settings file \"" + s->fileName().toStdString() + "\"");
}

tZWServer ParseEngineSpec(const std::string& host_spec) {
  auto bad = [&](const char* why) {
    return std::invalid_argument("invalid engine host \"" + host_spec + "\": " + why);
  };
  std::string text = Trim(host_spec);
  tZWServer server;
  // The map is cut off first, so '=' and ':' inside the map are not mistaken for the count or the
  // port: "host:80=3,map=/a:/b" leaves "host:80=3".
  if (const size_t map = text.find(",map="); map != std::string::npos) {
    try {
      server.map = ParsePathMap(text.substr(map + 5));
    } catch (const std::invalid_argument& e) {
      throw bad(e.what());
    }
    text = Trim(text.substr(0, map));
  }
  // The 1–2 digit check before stoi keeps stoi away from non-digits and overflow; "=11" passes it
  // and is refused by the range check that follows.
  const size_t eq = text.rfind('=');
  if (eq != std::string::npos) {
    const std::string count = text.substr(eq + 1);
    if (count.empty() || count.size() > 2 || !std::all_of(count.begin(), count.end(), ::isdigit))
      throw bad("the count must be a number from 0 to 10");
    server.count = std::stoi(count);
    if (server.count > 10) throw bad("the count must be a number from 0 to 10");
    text = Trim(text.substr(0, eq));
  }
  if (text.empty()) throw bad("the host is missing");
  if (text == "*") {
    if (!server.map.empty()) throw bad("this computer's engines read the files themselves: no map is needed");
    server.host = "*";
    return server;
  }
  std::string port;
  // For "[::1]:8080" close is 4, rest is ":8080" and the port is "8080". "[]" (close 1) is
  // refused, and the stored host keeps its brackets.
  if (text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close == 1) throw bad("an IPv6 address must be written as [addr]:port");
    const std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') throw bad("an IPv6 address must be written as [addr]:port");
      port = rest.substr(1);
      if (port.empty()) throw bad("the port is missing");
    }
  } else {
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
      // A second colon means an unbracketed IPv6 address.
      if (text.find(':', colon + 1) != std::string::npos) throw bad("an IPv6 address must be written as [addr]:port");
      port = text.substr(colon + 1);
      if (colon == 0 || port.empty()) throw bad("the host or the port is missing");
    }
    if (text.find_first_of(" \t/") != std::string::npos) throw bad("a host name has no spaces or slashes");
  }
  if (!port.empty()) {
    // The length check runs before stoi, so a long digit string never reaches stoi.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit) || std::stoi(port) < 1 ||
        std::stoi(port) > 65535)
      throw bad("the port must be a number from 1 to 65535");
  }
  server.host = text;
  return server;
}

std::string EngineSpecText(const tZWServer& server) {
  // The count is always written, even when it is the default 2.
  std::string text = server.host + "=" + std::to_string(server.count);
  if (!server.map.empty()) text += ",map=" + PathMapText(server.map);
  return text;
}

tPathMap ParsePathMap(const std::string& text) {
  // Trailing slashes are dropped, but a lone "/" stays so that the root can be mapped.
  auto folder = [](std::string f) {
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
  };
  // The first ":/" divides the two folders, and the remote folder starts at the '/' after the
  // colon: "/home/u/pics/:/mnt/pics" gives local "/home/u/pics" and remote "/mnt/pics".
  const size_t divide = text.find(":/");
  if (divide == std::string::npos || divide == 0 || text[0] != '/')
    throw std::invalid_argument("a path map is written LOCAL:REMOTE, two absolute folders");
  tPathMap map{folder(text.substr(0, divide)), folder(text.substr(divide + 1))};
  for (const std::string& f : {map.local, map.remote}) {
    // The appended '/' lets a final "." or ".." match too, since "/a/.." becomes "/a/../".
    const std::string parts = f + "/";
    if (parts.find("/../") != std::string::npos || parts.find("/./") != std::string::npos)
      throw std::invalid_argument("the folders of a path map have no \".\" or \"..\" parts");
  }
  return map;
}

std::string PathMapText(const tPathMap& map) { return map.empty() ? std::string() : map.local + ":" + map.remote; }

std::optional<std::string> MapPath(const tPathMap& map, const std::string& file) {
  if (map.empty() || file.empty() || file[0] != '/') return std::nullopt;
  std::string below;
  // A local root maps every absolute path.
  if (map.local == "/") {
    below = file.substr(1);
  } else if (file.size() > map.local.size() + 1 && file.compare(0, map.local.size(), map.local) == 0 &&
             file[map.local.size()] == '/') {
    // The file must be longer than the folder plus '/' and have '/' right after it, so the folder
    // itself is not mapped and "/a/bc" does not count as below "/a/b".
    below = file.substr(map.local.size() + 1);
  } else {
    return std::nullopt;
  }
  // A remote root contributes "", so the result does not start with "//". Map
  // /home/u/pics→/mnt/pics turns "/home/u/pics/x/1.jpg" into "/mnt/pics/x/1.jpg".
  return (map.remote == "/" ? std::string() : map.remote) + "/" + below;
}

std::string DefaultFailedFilesDir() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  std::string dir = PathOf(base);
  // With an empty base the result is the relative path "Paravis/Faulty Pictures/".
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir + "Paravis/Faulty Pictures/";
}

tFilingOptions LoadFilingOptions() {
  tFilingOptions o;
  o.move_failed_files = ToBool(ReadRegValue("Options/Filing", "MoveFailedFiles", "0"), false);
  o.failed_files_dir = ReadRegValue("Options/Filing", "FailedFilesDir", DefaultFailedFilesDir());
  // Covers a stored empty string. After this line the string is non-empty, because the default
  // ends in '/', so back() below has a character to read.
  if (o.failed_files_dir.empty()) o.failed_files_dir = DefaultFailedFilesDir();
  if (o.failed_files_dir.back() != '/') o.failed_files_dir.push_back('/');
  return o;
}

void SaveFilingOptions(const tFilingOptions& options) {
  // "1" and "0" are spellings that ToBool reads back.
  WriteRegValue("Options/Filing", "MoveFailedFiles", options.move_failed_files ? "1" : "0");
  WriteRegValue("Options/Filing", "FailedFilesDir", options.failed_files_dir);
}

}  // namespace paravis
