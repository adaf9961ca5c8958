/*
 * Checks RegisterFileTypes against temporary data folders. The first test registers three times: a
 * fresh write of all four files, then an identical run that must touch nothing, judged by inode
 * and modification time, then a run with a new program path that must rewrite only the entry and
 * the activation file. Other tests cover the second program kind, failure results and the defaults
 * taken from the environment. Cache files are checked only when their tools are installed on the
 * test machine.
 */
#include "widgets/desktop_registration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QStandardPaths>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/desktop_exec.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::tTempDir;

const char kEntry[] = "applications/com.kelm.Paravis.desktop";
const char kMime[] = "mime/packages/com.kelm.Paravis.xml";
const char kIcon[] = "icons/hicolor/scalable/apps/com.kelm.Paravis.svg";
const char kService[] = "dbus-1/services/com.kelm.Paravis.service";

/// Inode and modification time: a file replaced by rename gets a new inode
/// even within one tick of a coarse clock.
std::pair<ino_t, int64_t> Identity(const fs::path& path) {
  struct stat st {};
  // A path that cannot be stat'ed gives {0, 0}, so two missing files compare equal.
  if (::stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_ino, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string ExecLine(const fs::path& entry) {
  const std::string text = ReadFileBytes(entry);
  const size_t at = text.find("\nExec=");
  // The search starts at a newline so that a key merely ending in Exec=, such as TryExec=, does
  // not match; 6 is the length of the newline plus "Exec=", and when no newline follows, substr
  // runs to the end of the text.
  return at == std::string::npos ? "" : text.substr(at + 6, text.find('\n', at + 1) - at - 6);
}

TEST(DesktopRegistration, WritesOnlyWhatDiffers) {
  tTempDir dir;
  const fs::path home = dir.path() / "data";
  const std::string program = "/opt/paravis/bin/paravis";
  std::vector<std::string> written;
  ASSERT_TRUE(RegisterFileTypes({tDesktopProgram::Paravis, program, home.string()}, &written));
  EXPECT_EQ(written, (std::vector<std::string>{(home / kEntry).string(), (home / kMime).string(),
                                               (home / kIcon).string(), (home / kService).string()}));
  // The entry's Exec line is the quoted path followed by the %f field code.
  EXPECT_EQ(ExecLine(home / kEntry), program + " %f");
  EXPECT_EQ(ReadFileBytes(home / kService),
            "[D-BUS Service]\nName=com.kelm.Paravis\nExec=" + program + " -automation\n");
  EXPECT_EQ(ReadFileBytes(home / kMime), ReadFileBytes(fs::path(PARAVIS_TESTDATA) / "../desktop/com.kelm.Paravis.xml"));
  EXPECT_EQ(ReadFileBytes(home / kIcon),
            ReadFileBytes(fs::path(PARAVIS_TESTDATA) / "../desktop/icons/com.kelm.Paravis.svg"));
  // The caches are refreshed when their tools are there.
  std::vector<fs::path> watched = {home / kEntry, home / kMime, home / kIcon, home / kService};
  for (const auto& [tool, cache] : {std::pair{"update-mime-database", "mime/mime.cache"},
                                    std::pair{"update-desktop-database", "applications/mimeinfo.cache"}}) {
    // Without the tool the cache is never built, so there is nothing to check or watch.
    if (QStandardPaths::findExecutable(tool).isEmpty()) continue;
    EXPECT_TRUE(fs::is_regular_file(home / cache)) << cache;
    watched.push_back(home / cache);
  }
  std::map<fs::path, std::pair<ino_t, int64_t>> before;
  // Records each file's identity before the repeat run, so any rewrite or cache rebuild can be
  // detected.
  for (const auto& path : watched) before[path] = Identity(path);

  // The same again: nothing is touched, no cache is rebuilt.
  written.clear();
  ASSERT_TRUE(RegisterFileTypes({tDesktopProgram::Paravis, program, home.string()}, &written));
  EXPECT_TRUE(written.empty());
  for (const auto& path : watched) EXPECT_EQ(Identity(path), before[path]) << path;

  // Moved to a folder the Exec rules quote: only the desktop entry and the
  // activation file change.
  const std::string moved = "/home/me/my apps/100% \"new\"/paravis";
  // `written` is still empty after the second run, so it now lists only this run's files.
  ASSERT_TRUE(RegisterFileTypes({tDesktopProgram::Paravis, moved, home.string()}, &written));
  EXPECT_EQ(written, (std::vector<std::string>{(home / kEntry).string(), (home / kService).string()}));
  EXPECT_EQ(ExecLine(home / kEntry), *DesktopExecQuote(moved) + " %f");
  EXPECT_EQ(ExecLine(home / kService), *DBusExecQuote(moved) + " -automation");
  // The MIME package does not depend on the program path, so it keeps its inode and time.
  EXPECT_EQ(Identity(home / kMime), before[home / kMime]);
}

TEST(DesktopRegistration, ZoomwellWritesItsEntryAndIcon) {
  tTempDir dir;
  std::vector<std::string> written;
  ASSERT_TRUE(RegisterFileTypes({tDesktopProgram::Zoomwell, "/usr/bin/zoomwell", dir.path().string()}, &written));
  EXPECT_EQ(written,
            (std::vector<std::string>{(dir.path() / "applications/com.kelm.Zoomwell.desktop").string(),
                                      (dir.path() / "icons/hicolor/scalable/apps/com.kelm.Zoomwell.svg").string()}));
  EXPECT_EQ(ExecLine(dir.path() / "applications/com.kelm.Zoomwell.desktop"), "/usr/bin/zoomwell");
}

TEST(DesktopRegistration, FailuresAreReportedByTheResult) {
  tTempDir dir;
  // A path a desktop entry cannot name: nothing is written.
  EXPECT_FALSE(RegisterFileTypes({tDesktopProgram::Paravis, "/opt/\xff/paravis", dir.path().string()}));
  // Quoting fails before any folder is created, so the folder stays empty.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // A file where a folder must be.
  dir.WriteFile("applications", "");
  // create_directories cannot make the applications folder over the plain file, and its exception
  // becomes false.
  EXPECT_FALSE(RegisterFileTypes({tDesktopProgram::Paravis, "/opt/paravis", dir.path().string()}));
}

TEST(DesktopRegistration, RunningProgramAndXdgDataHomeByDefault) {
  // The test environment has an XDG_DATA_HOME of its own.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(data_home, nullptr);
  // Uses the defaults: the running program read from /proc/self/exe, and the data folder from
  // XDG_DATA_HOME, which DataHome takes only when it is absolute.
  ASSERT_TRUE(RegisterFileTypes({}));
  EXPECT_EQ(ExecLine(fs::path(data_home) / kEntry),
            *DesktopExecQuote(fs::read_symlink("/proc/self/exe").string()) + " %f");
}

}  // namespace
}  // namespace paravis
