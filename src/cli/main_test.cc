/*
 * Checks that --version prints "paravis-cli", the project version and optionally a parenthesised
 * git part, with nothing on stderr. It also checks that --help mentions --version.
 */
#include <gtest/gtest.h>

#include <regex>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::RunProgram;

const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();

TEST(CliMain, VersionNamesTheProgramAndItsVersionAndHelpMentionsIt) {
  auto r = RunProgram({kCli, "--version"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(
      std::regex_match(r.out, std::regex("paravis-cli " PARAVIS_PROJECT_VERSION "( \\(git [0-9a-f]+ [-0-9]+\\))?\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
  r = RunProgram({kCli, "--help"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace paravis
