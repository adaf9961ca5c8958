/*
 * Starts the built zoomwell program as a child process and checks four behaviours: the help, for
 * the program and for server roles; the version line; the desktop tool's refusal to start without
 * a display; and an engine client bringing up the -automation server with no display variables
 * set.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <regex>

#include "engine/rpc/zw_engine.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::RunProgram;

// The program's path is resolved once, during static initialisation, and every test shares it.
const std::string kZoomwell = BuiltProgram("src/scaler/zoomwell").string();

TEST(ZoomwellMain, HelpListsTheCommandsAndTheServerRolesWithTheirOptions) {
  // Help asked of a server role shows the same overview and starts nothing.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {kZoomwell, "--help"}, {kZoomwell, "-listen", "--help"}, {kZoomwell, "/automation", "-h"}}) {
    // main prints the overview before any server role starts when argv[1] begins with "-" or "/"
    // and a later word is --help or -h, so all three runs must exit 0.
    const auto r = RunProgram(args);
    EXPECT_EQ(r.exit_code, 0) << args.back() << ": " << r.err;
    for (const char* word :
         {"thumb", "scale", "-automation", "-listen [ADDR][:PORT]", "--token-file FILE", "--no-token",
          "--tls-cert FILE", "--tls-key FILE", "--allow-read DIR...", "--max-upload BYTES", "--memory-budget BYTES",
          "--max-sessions N", "--idle-session SECONDS", "--handshake-timeout SECONDS", "--idle-connection SECONDS",
          "--max-connections-per-address N", "/REGSERVER", "/UNREGSERVER", "--version"})
      EXPECT_NE(r.out.find(word), std::string::npos) << word << " missing from:\n" << r.out;
  }
}

TEST(ZoomwellMain, VersionNamesTheProgramAndItsVersion) {
  const auto r = RunProgram({kZoomwell, "--version"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The version macro is joined to the pattern as a string literal; after it, an optional " (git
  // HASH DATE)" part may follow.
  EXPECT_TRUE(
      std::regex_match(r.out, std::regex("zoomwell " PARAVIS_PROJECT_VERSION "( \\(git [0-9a-f]+ [-0-9]+\\))?\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
}

// The variables through which a window could find a display.
void ForgetTheDisplay() {
  // unsetenv changes this test process's environment, so every later test in the same process also
  // runs without these variables.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
}

TEST(ZoomwellMain, WithoutASwitchItIsTheDesktopToolWhichNeedsADisplay) {
  ForgetTheDisplay();
  // With no arguments main takes the desktop path, finds no display and prints to stderr only.
  const auto r = RunProgram({kZoomwell});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(ZoomwellMain, TheAutomationServerServesWithoutADisplay) {
  ForgetTheDisplay();
  // Qt requires argc and argv to outlive the application object, so they are statics; the object
  // is created only if none exists yet, and it is never deleted.
  static int argc = 1;
  static char name[] = "zoomwell_main_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  // The client starts `zoomwell -automation` with this environment.
  ::setenv("ZOOMWELL_EXE", kZoomwell.c_str(), 1);
  // A non-empty version and a successful ping show that the server process came up and answered
  // while no display variables were set.
  TZWEngine engine;
  EXPECT_FALSE(engine.VersionID().Version.empty());
  EXPECT_TRUE(engine.Ping());
}

}  // namespace
}  // namespace paravis
