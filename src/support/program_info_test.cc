/*
 * Checks the version texts and their padding, the program folder and name of the test binary, and
 * that the host and user names are not empty.
 */
#include "support/program_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/einfmsg.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

TEST(ProgramInfo, VersionFolderUserAndComputer) {
  EXPECT_TRUE(std::regex_match(AppVersionText(), std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << AppVersionText();
  TAppVersion v = AppVersion();
  EXPECT_EQ(AppVersionText(true), StrFormat("%04d_%02d_%02d;%05d", v.major, v.minor, v.release, v.build));

  std::string name;
  std::string dir = AppPath(&name);
  EXPECT_EQ(name, "diagnostics_test");
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(fs::exists(dir + "diagnostics_test"));

  EXPECT_FALSE(GetComputerName().empty());
  EXPECT_FALSE(GetUserNameAsString().empty());
}

}  // namespace
}  // namespace paravis
