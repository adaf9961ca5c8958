/*
 * Tests random identifiers, temporary file names and deletion at program end. Deletion is tested
 * through a separate helper program, so that its static destruction really runs.
 */
#include "support/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

using testing::ReadFileBytes;

TEST(TemporaryFiles, RandomIds) {
  EXPECT_EQ(GetRandomId(0), "");
  std::string id = GetRandomId(200);
  EXPECT_TRUE(std::regex_match(id, std::regex("[A-Za-z0-9]{200}"))) << id;
  EXPECT_NE(GetRandomId(16), GetRandomId(16));
}

TEST(TemporaryFiles, TemporaryFileNames) {
  testing::tTempDir dir;
  // Each extension is paired with the suffix the name must end in: "tmp" gets its dot added, and
  // an empty extension adds nothing.
  const struct { std::string extension, suffix; } cases[] = {{".tmp", ".tmp"}, {"tmp", ".tmp"}, {"", ""}};
  for (const auto& c : cases) {
    std::string path = GenerateTempFileName(dir.path().string(), c.extension);
    std::string expected =
        dir.path().string() + "/[A-Za-z0-9]{8}" + std::regex_replace(c.suffix, std::regex("\\."), "\\.");
    EXPECT_TRUE(std::regex_match(path, std::regex(expected))) << path;
    EXPECT_FALSE(fs::exists(path));  // not created
  }
  std::string tmp = GetTemporaryFileName("bmp");
  EXPECT_TRUE(fs::equivalent(fs::path(tmp).parent_path(), fs::temp_directory_path())) << tmp;
  EXPECT_EQ(fs::path(tmp).extension(), ".bmp");
}

// Files handed to the delete-at-exit list are gone after a normal program end;
// one that cannot be deleted is logged and does not stop the others.
TEST(TemporaryFiles, FilesAreDeletedAtProgramEnd) {
  testing::tTempDir dir, home;
  auto first = dir.WriteFile("first.tmp", "1");
  auto undeletable = dir.path() / "full folder";
  // A folder with content cannot be removed by a plain remove, so it provides the failure that
  // must be logged.
  fs::create_directories(undeletable / "inside");
  auto last = dir.WriteFile("last.tmp", "3");
  auto never_made = dir.path() / "never made";
  testing::tProgramOptions options;
  // The error log is expected below this fresh folder, under state/Paravis.
  options.home_root = home.path();
  auto r = testing::RunProgram({testing::BuiltProgram("src/support/delete_at_end_helper").string(), first.string(),
                                undeletable.string(), never_made.string(), last.string()},
                               options);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(last));
  // It is still there, even though first and last, listed around it, are gone.
  EXPECT_TRUE(fs::exists(undeletable / "inside"));
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(home.path() / "state" / "Paravis")) logs.push_back(entry.path());
  // Only one log: the path that was never made is skipped without an error.
  ASSERT_EQ(logs.size(), 1u);
  std::string log = ReadFileBytes(logs[0]);
  // The log must start with the name of the exception class.
  EXPECT_EQ(log.rfind("std::filesystem::__cxx11::filesystem_error-Exception", 0), 0u) << log;
  EXPECT_NE(log.find(undeletable.string()), std::string::npos) << log;
  EXPECT_NE(log.find("in NeedfulThings.ClearFileDeleteList\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace paravis
