// The installed desktop integration, checked from outside: desktop entries
// pass desktop-file-validate and name the installed programs, and the MIME
// package gives databases and combinations their types by name and by content
// (QMimeDatabase, xdg-mime).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/desktop_exec.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::tProgramResult;
using testing::tTempDir;

// The full path of a program on PATH, empty when there is none.
std::string Tool(const char* name) {
  std::string path = RunProgram({"/bin/sh", "-c", std::string("command -v ") + name}).out;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

tProgramResult Install(const fs::path& prefix) {
  return RunProgram({PARAVIS_CMAKE_COMMAND, "--install", PARAVIS_BINARY_DIR, "--prefix", prefix.string()});
}

// The value of `key` in a desktop entry or D-Bus file, as written.
std::string RawValue(const fs::path& file, const std::string& key) {
  const std::string text = ReadFileBytes(file);
  const size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "(no " + key + ")";
  const size_t begin = at + key.size() + 2;
  return text.substr(begin, text.find('\n', begin) - begin);
}

TEST(DesktopFiles, BuildTreeCopiesAreValidAndNameTheConfiguredPrograms) {
  const fs::path dir = fs::path(PARAVIS_BINARY_DIR) / "desktop";
  const std::string bindir = PARAVIS_INSTALL_FULL_BINDIR;
  EXPECT_EQ(RawValue(dir / "com.kelm.Paravis.desktop", "Exec"), *DesktopExecQuote(bindir + "/paravis") + " %f");
  EXPECT_EQ(RawValue(dir / "com.kelm.Zoomwell.desktop", "Exec"), *DesktopExecQuote(bindir + "/zoomwell"));
  EXPECT_EQ(RawValue(dir / "com.kelm.Paravis.service", "Exec"), *DBusExecQuote(bindir + "/paravis") + " -automation");
  EXPECT_EQ(RawValue(dir / "com.kelm.Paravis.service", "Name"), "com.kelm.Paravis");
  if (Tool("desktop-file-validate").empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  for (const char* name : {"com.kelm.Paravis.desktop", "com.kelm.Zoomwell.desktop"}) {
    const auto r = RunProgram({Tool("desktop-file-validate"), (dir / name).string()});
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "") << name;  // no hints or warnings either
  }
}

// A prefix with characters the Exec rules treat specially (CMake itself takes
// a backslash in a path for a separator; the quoting tests cover it).
TEST(DesktopFiles, InstallToAnOddPrefixQuotesTheProgramPath) {
  tTempDir dir;
  const fs::path prefix = dir.path() / "my \"odd\" $HOME `x` 100% prefix";
  const auto r = Install(prefix);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const char* file :
       {"bin/paravis-cli", "bin/zoomwell", "share/mime/packages/com.kelm.Paravis.xml",
        "share/icons/hicolor/scalable/apps/com.kelm.Paravis.svg",
        "share/icons/hicolor/scalable/apps/com.kelm.Zoomwell.svg", "share/paravis/manual/index.html"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  const fs::path zoomwell_entry = prefix / "share/applications/com.kelm.Zoomwell.desktop";
  EXPECT_EQ(RawValue(zoomwell_entry, "Exec"), *DesktopExecQuote((prefix / "bin/zoomwell").string()));
  const fs::path paravis_entry = prefix / "share/applications/com.kelm.Paravis.desktop";
  const fs::path service = prefix / "share/dbus-1/services/com.kelm.Paravis.service";
  if (PARAVIS_HAS_DESKTOP_PROGRAM) {
    EXPECT_EQ(RawValue(paravis_entry, "Exec"), *DesktopExecQuote((prefix / "bin/paravis").string()) + " %f");
    EXPECT_EQ(RawValue(service, "Exec"), *DBusExecQuote((prefix / "bin/paravis").string()) + " -automation");
  } else {
    // Without the desktop program nothing may point at it.
    EXPECT_FALSE(fs::exists(paravis_entry));
    EXPECT_FALSE(fs::exists(service));
  }
  if (Tool("desktop-file-validate").empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  const auto v = RunProgram({Tool("desktop-file-validate"), zoomwell_entry.string()});
  EXPECT_EQ(v.exit_code, 0) << v.out << v.err;
}

// The bus starts the program the activation file names, however odd its path.
TEST(DBusActivation, StartsTheNamedProgramWithItsSwitch) {
  const std::string run_session = Tool("dbus-run-session"), gdbus = Tool("gdbus");
  if (run_session.empty() || gdbus.empty() || Tool("dbus-daemon").empty()) {
    GTEST_SKIP() << "dbus-daemon, dbus-run-session or gdbus is not installed";
  }
  tTempDir dir;
  const fs::path bindir = dir.path() / "odd \"q\" 'q' $x `y` \\z 50%";
  fs::create_directories(bindir);
  fs::create_directories(dir.path() / "services");
  const fs::path marker = dir.path() / "started";
  // Records how it was started and ends without taking the name (the call
  // then waits out its time-out).
  const fs::path program = bindir / "paravis";
  dir.WriteFile(program.lexically_relative(dir.path()).string(),
                "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$*\" > '" + marker.string() + "'\n");
  fs::permissions(program, fs::perms::owner_all);

  std::string service = ReadFileBytes(fs::path(PARAVIS_SOURCE_DIR) / "desktop/com.kelm.Paravis.service.in");
  const std::string placeholder = "@PARAVIS_DBUS_EXEC@";
  service.replace(service.find(placeholder), placeholder.size(), *DBusExecQuote(program.string()));
  dir.WriteFile("services/com.kelm.Paravis.service", service);
  const fs::path config =
      dir.WriteFile("bus.conf",
                    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:tmpdir=" +
                        dir.path().string() + "</listen><servicedir>" + (dir.path() / "services").string() +
                        "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  RunProgram({run_session, "--config-file=" + config.string(), "--", gdbus, "call", "--session", "--dest",
              "com.kelm.Paravis", "--object-path", "/PVEngine", "--method", "org.freedesktop.DBus.Peer.Ping",
              "--timeout", "5"});
  EXPECT_EQ(ReadFileBytes(marker), program.string() + "|-automation");
}

TEST(MimeTypes, DatabasesAndCombinationsByNameAndByContent) {
  if (Tool("update-mime-database").empty()) GTEST_SKIP() << "shared-mime-info is not installed";
  tTempDir dir;
  const fs::path prefix = dir.path() / "prefix";
  const auto r = Install(prefix);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const fs::path data = prefix / "share";
  const auto u = RunProgram({Tool("update-mime-database"), (data / "mime").string()});
  ASSERT_EQ(u.exit_code, 0) << u.err;

  const fs::path db = dir.path() / "pictures.pvi";
  const auto c = RunProgram({BuiltProgram("src/cli/paravis-cli").string(), "create", db.string()});
  ASSERT_EQ(c.exit_code, 0) << c.err;
  const fs::path renamed = dir.path() / "pictures.dat";
  fs::copy_file(db, renamed);
  const fs::path combination = dir.path().string() + "/both.mpv";
  dir.WriteFile("both.mpv", db.string() + "\r\n");
  // The first text of the header right, the second wrong: not a database.
  std::string almost = ReadFileBytes(db);
  almost[15] = 'k';
  const fs::path impostor = dir.WriteFile("impostor.dat", almost);

  struct tExpect {
    fs::path file;
    const char* type;
  };
  const std::vector<tExpect> expected = {
      {db, "application/x-paravis-database"},
      {renamed, "application/x-paravis-database"},
      {combination, "application/x-paravis-combination"},
      {impostor, "application/octet-stream"},
  };

  // Before QMimeDatabase first looks for the database of types.
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  QMimeDatabase types;
  for (const tExpect& e : expected) {
    EXPECT_EQ(types.mimeTypeForFile(QString::fromStdString(e.file.string())).name().toStdString(), e.type)
        << e.file.filename();
  }

  if (Tool("xdg-mime").empty() || Tool("mimetype").empty()) {
    GTEST_SKIP() << "xdg-mime or mimetype (xdg-utils, libfile-mimeinfo-perl) is not installed";
  }
  for (const tExpect& e : expected) {
    // env: the data folder must win over the isolated one RunProgram sets.
    const auto q =
        RunProgram({Tool("env"), "XDG_DATA_HOME=" + data.string(), "xdg-mime", "query", "filetype", e.file.string()});
    EXPECT_EQ(q.out, std::string(e.type) + "\n") << e.file.filename() << q.err;
  }
}

}  // namespace
}  // namespace paravis
