#include <gtest/gtest.h>

#include <regex>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::RunProgram;

const std::string kZoomwell = BuiltProgram("src/scaler/zoomwell").string();

TEST(ZoomwellMain, HelpListsTheCommandsAndTheServerRolesWithTheirOptions) {
  // Help asked of a server role shows the same overview and starts nothing.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {kZoomwell, "--help"}, {kZoomwell, "-listen", "--help"}, {kZoomwell, "/automation", "-h"}}) {
    const auto r = RunProgram(args);
    EXPECT_EQ(r.exit_code, 0) << args.back() << ": " << r.err;
    for (const char* word : {"thumb", "scale", "-automation", "-listen [ADDR][:PORT]", "--token-file FILE",
                             "--no-token", "--tls-cert FILE", "--tls-key FILE", "--max-upload BYTES",
                             "--memory-budget BYTES", "--max-sessions N", "/REGSERVER", "/UNREGSERVER", "--version"})
      EXPECT_NE(r.out.find(word), std::string::npos) << word << " missing from:\n" << r.out;
  }
}

TEST(ZoomwellMain, VersionNamesTheProgramAndItsVersion) {
  const auto r = RunProgram({kZoomwell, "--version"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      std::regex_match(r.out, std::regex("zoomwell " PARAVIS_PROJECT_VERSION "( \\(git [0-9a-f]+ [-0-9]+\\))?\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace paravis
