/*
 * Reads and writes text values in the per-program INI settings file. The program name is a
 * mutex-guarded global that SetApplicationRegRoot changes, and every read or write opens a fresh
 * QSettings object on that name.
 */
#include "support/settings.h"

#include <algorithm>
#include <mutex>

#include "support/qt_paths.h"

namespace paravis {
namespace {

std::mutex g_root_lock;
std::string g_root = "Paravis";

QString Key(const std::string& section, const std::string& name) {
  // Normalises the section into a QSettings group path: leading slashes and backslashes are
  // dropped, backslashes become '/', and one trailing '/' is added. For example,
  // "\\Viewer\\Window" with name "Left" gives "Viewer/Window/Left", and an empty section leaves
  // just the name.
  std::string s = section;
  while (!s.empty() && (s.front() == '/' || s.front() == '\\')) s.erase(s.begin());
  std::replace(s.begin(), s.end(), '\\', '/');
  if (!s.empty() && s.back() != '/') s.push_back('/');
  return QString::fromUtf8(s + name);
}

}  // namespace

void SetApplicationRegRoot(const std::string& application) {
  std::lock_guard lock(g_root_lock);
  g_root = application;
}

std::string ApplicationRegRoot() {
  std::lock_guard lock(g_root_lock);
  return g_root;
}

std::unique_ptr<QSettings> OpenApplicationSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "KELM",
                                     QString::fromStdString(ApplicationRegRoot()));
}

std::string ReadRegValue(const std::string& section, const std::string& name, const std::string& default_value) {
  auto s = OpenApplicationSettings();
  QVariant v = s->value(Key(section, name));
  if (!v.isValid()) return default_value;
  return PathOf(v.toString());
}

void WriteRegValue(const std::string& section, const std::string& name, const std::string& value) {
  auto s = OpenApplicationSettings();
  s->setValue(Key(section, name), QPath(value));
  s->sync();
}

}  // namespace paravis
