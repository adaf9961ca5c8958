/*
 * Keeps the list of recently opened databases in the application settings. WithRecent and
 * WithoutRecent compute a new list without touching the settings, and the stored operations read
 * the list, apply one of them and write it back. Entries are compared by canonical name, so two
 * paths that reach the same file count as one.
 */
#include "support/recent_list.h"

#include <QStringList>
#include <algorithm>
#include <filesystem>

#include "support/qt_paths.h"
#include "support/settings.h"

namespace paravis {
namespace {

constexpr char kKey[] = "History/Databases";

// The name every path of the same file shares; a file that is gone keeps
// the canonical name of its folder.
std::string Canonical(const std::string& path) {
  // When weakly_canonical fails, the path is only normalised lexically, so links in it stay
  // unresolved.
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

void Store(const std::vector<std::string>& list) {
  QStringList texts;
  for (const std::string& path : list) texts.push_back(QPath(path));
  auto settings = OpenApplicationSettings();
  settings->setValue(kKey, texts);
  // Written out right away instead of waiting for the settings object to save on its own.
  settings->sync();
}

}  // namespace

std::vector<std::string> WithoutRecent(std::vector<std::string> list, const std::string& path) {
  const std::string name = Canonical(path);
  // Empty entries are dropped as well; each entry is made canonical again, which touches the file
  // system once per entry.
  std::erase_if(list, [&](const std::string& entry) { return entry.empty() || Canonical(entry) == name; });
  return list;
}

std::vector<std::string> WithRecent(std::vector<std::string> list, const std::string& path, size_t max) {
  list = WithoutRecent(std::move(list), path);
  // The new entry is stored in canonical form, while kept entries keep their stored spelling.
  list.insert(list.begin(), Canonical(path));
  if (list.size() > max) list.resize(max);
  return list;
}

std::vector<std::string> RecentDatabases() {
  std::vector<std::string> list;
  // Empty texts are skipped, and a list stored longer than the maximum is cut when it is read.
  for (const QString& text : OpenApplicationSettings()->value(kKey).toStringList())
    if (!text.isEmpty()) list.push_back(PathOf(text));
  if (list.size() > kRecentDatabasesMax) list.resize(kRecentDatabasesMax);
  return list;
}

void RememberRecentDatabase(const std::string& path) { Store(WithRecent(RecentDatabases(), path)); }

void ForgetRecentDatabase(const std::string& path) { Store(WithoutRecent(RecentDatabases(), path)); }

void ClearRecentDatabases() { Store({}); }

}  // namespace paravis
