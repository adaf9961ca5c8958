/*
 * Checks DesktopExecQuote and DBusExecQuote three ways against one table of paths and expected
 * Exec texts: by direct comparison, by reading each text back through GLib's key-file and
 * shell-argument parsers as launchers and the bus do, and by running cmake/DesktopExec.cmake in
 * script mode and comparing the file it writes. An empty optional means the path must be refused.
 * The read-back test skips refused rows, and the CMake test skips rows with a NUL or without a
 * desktop text.
 */
#include "support/desktop_exec.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::ReadFileBytes;
using testing::RunProgram;
using testing::tTempDir;

// One row of the table: the raw path, its expected desktop Exec text and its expected D-Bus Exec
// text, each empty when that quoting must refuse the path.
struct tCase {
  std::string path;
  std::optional<std::string> desktop;
  std::optional<std::string> dbus;
};

// Built once and shared by all three tests, so a row added here is checked by each of them.
const std::vector<tCase>& Cases() {
  static const std::vector<tCase> cases = {
      {"/usr/bin/paravis", "/usr/bin/paravis", "/usr/bin/paravis"},
      {"/home/zo\xc3\xab/bin/paravis", "/home/zo\xc3\xab/bin/paravis", "/home/zo\xc3\xab/bin/paravis"},
      {"/opt/My Apps/paravis", "\"/opt/My Apps/paravis\"", "\"/opt/My Apps/paravis\""},
      {"/a\"b", "\"/a\\\\\"b\"", "\"/a\\\\\"b\""},
      {"/a\\b", "\"/a\\\\\\\\b\"", "\"/a\\\\\\\\b\""},
      {"/a$b`c", "\"/a\\\\$b\\\\`c\"", "\"/a\\\\$b\\\\`c\""},
      {"/a'b;c=(d)", "\"/a'b;c=(d)\"", "\"/a'b;c=(d)\""},
      {"/50%/x", "/50%%/x", "/50%/x"},
      {"/100% sure/x", "\"/100%% sure/x\"", "\"/100% sure/x\""},
      {"/a\tb\nc", "\"/a\\tb\\nc\"", std::nullopt},
      {"", std::nullopt, std::nullopt},
      {std::string("/a\0b", 4), std::nullopt, std::nullopt},
      {"/a\xff", std::nullopt, std::nullopt},
      {"/a\xc0\xaf", std::nullopt, std::nullopt},  // overlong '/'
      {"/a\xe2\x82", std::nullopt, std::nullopt},  // cut short
  };
  return cases;
}

// Shows bytes below 0x20 or from 0x7f up as \xNN (four characters plus the NUL fit hex[5]), so the
// trace stays one readable line; byte 0xff prints as \xff.
std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += (c < 0x20 || c >= 0x7f) ? std::string(hex) : std::string(1, char(c));
  }
  return out;
}

TEST(DesktopExecQuote, Table) {
  for (const tCase& c : Cases()) {
    SCOPED_TRACE(Printable(c.path));
    EXPECT_EQ(DesktopExecQuote(c.path), c.desktop);
    EXPECT_EQ(DBusExecQuote(c.path), c.dbus);
  }
}

// GLib's key-file and command-line parsers, as launchers and the bus use
// them, give the path back as the first argument.
std::vector<std::string> ReadExecLine(const std::string& exec, bool field_codes) {
  const std::string entry = "[Desktop Entry]\nExec=" + exec + "\n";
  GKeyFile* file = g_key_file_new();
  gchar* value = nullptr;
  // A text that is not a valid key-file value leaves value null and is reported below instead of
  // being parsed.
  if (g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) {
    value = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  }
  g_key_file_free(file);
  std::vector<std::string> args;
  if (!value) {
    ADD_FAILURE() << "not a key-file string: " << exec;
    return args;
  }
  std::string expanded;
  for (const char* p = value; *p; ++p) {
    // Only desktop entries have field codes: "%%" becomes one '%' and "%f" the quoted file a
    // launcher passes. For D-Bus, '%' goes through unchanged. For example "/50%%/x %f" becomes
    // "/50%/x '/some file.pvi'".
    if (field_codes && p[0] == '%' && p[1] == '%') {
      expanded += '%', ++p;
    } else if (field_codes && p[0] == '%' && p[1] == 'f') {
      expanded += "'/some file.pvi'", ++p;  // launchers quote the file they pass
    } else {
      expanded += *p;
    }
  }
  g_free(value);
  gchar** argv = nullptr;
  GError* error = nullptr;
  // Shell splitting removes the quotes and backslashes left after the key-file pass: the desktop
  // text "/a\\"b" reads as "/a\"b" from the key file and then as the single argument /a"b.
  if (!g_shell_parse_argv(expanded.c_str(), nullptr, &argv, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return args;
  }
  for (gchar** a = argv; *a; ++a) args.emplace_back(*a);
  g_strfreev(argv);
  return args;
}

TEST(DesktopExecQuote, ReadBackByGLib) {
  for (const tCase& c : Cases()) {
    SCOPED_TRACE(Printable(c.path));
    if (c.desktop) {
      // A field code is appended to show that the quoted path stays one argument and the file
      // becomes the second.
      EXPECT_EQ(ReadExecLine(*c.desktop + " %f", true), (std::vector<std::string>{c.path, "/some file.pvi"}));
    }
    if (c.dbus) {
      EXPECT_EQ(ReadExecLine(*c.dbus + " -automation", false), (std::vector<std::string>{c.path, "-automation"}));
    }
  }
}

// The install rules quote with cmake/DesktopExec.cmake: it must agree.
TEST(DesktopExecQuote, CMakeRulesAgree) {
  tTempDir dir;
  const std::string out = (dir.path() / "quoted").string();
  for (const tCase& c : Cases()) {
    // Rows refused for desktop are refused for D-Bus too, so the only failing run this loop
    // reaches is DBUS for the tab-and-newline path.
    if (c.path.find('\0') != std::string::npos || !c.desktop) continue;  // no argument can carry a NUL
    SCOPED_TRACE(Printable(c.path));
    for (const char* kind : {"DESKTOP", "DBUS"}) {
      // Removed first, so a file left by the previous kind cannot pass for this run's output.
      std::filesystem::remove(out);
      const auto r = RunProgram({PARAVIS_CMAKE_COMMAND, "-DPATH=" + c.path, std::string("-DKIND=") + kind,
                                 "-DOUT=" + out, "-P", PARAVIS_SOURCE_DIR "/cmake/DesktopExec.cmake"});
      const std::optional<std::string>& expected = std::string(kind) == "DESKTOP" ? c.desktop : c.dbus;
      if (expected) {
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(ReadFileBytes(out), *expected) << kind;
      } else {
        EXPECT_NE(r.exit_code, 0) << kind;
      }
    }
  }
}

}  // namespace
}  // namespace paravis
