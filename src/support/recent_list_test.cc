/*
 * Tests the recent-databases list: the pure WithRecent and WithoutRecent helpers on a vector, and
 * the stored list behind RememberRecentDatabase, ForgetRecentDatabase, ClearRecentDatabases and
 * RecentDatabases. A temporary folder holds three real files, a symlink to itself and a subfolder,
 * so one file can be reached under other spellings.
 */
#include "support/recent_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::tTempDir;

TEST(RecentDatabases, MostRecentFirstEachFileOnceAtMostTen) {
  tTempDir dir;
  // The root is canonical so that the expected entries match the resolved names the helpers keep,
  // even when the temporary folder itself lies behind a symlink.
  const fs::path root = fs::canonical(dir.path());
  const auto db = [&](int i) { return (root / ("db" + std::to_string(i) + ".pvi")).string(); };
  for (int i = 0; i < 3; ++i) std::ofstream(db(i)).put('x');
  fs::create_directory_symlink(root, root / "link");
  fs::create_directory(root / "sub");

  std::vector<std::string> list;
  for (int i = 0; i < 3; ++i) list = WithRecent(list, db(i));
  EXPECT_EQ(list, (std::vector<std::string>{db(2), db(1), db(0)}));

  // The same file under other names moves to the front once, by its real name.
  list = WithRecent(list, (root / "link" / "db0.pvi").string());
  EXPECT_EQ(list, (std::vector<std::string>{db(0), db(2), db(1)}));
  list = WithRecent(list, (root / "sub" / ".." / "db2.pvi").string());
  EXPECT_EQ(list, (std::vector<std::string>{db(2), db(0), db(1)}));

  // A file that is gone is still named; the eleventh drops the oldest.
  for (int i = 3; i < 11; ++i) list = WithRecent(list, db(i));
  ASSERT_EQ(list.size(), kRecentDatabasesMax);
  EXPECT_EQ(list.front(), db(10));
  EXPECT_EQ(list.back(), db(0)) << "db1 was the oldest";

  list = WithoutRecent(list, (root / "link" / "db5.pvi").string());
  EXPECT_EQ(list.size(), kRecentDatabasesMax - 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), db(5)), 0);
}

TEST(RecentDatabases, StoredListSurvivesAndClears) {
  tTempDir dir;
  // A name containing a comma checks that the stored form keeps it as one entry.
  const std::string a = (fs::canonical(dir.path()) / "a, b.pvi").string();
  const std::string b = (fs::canonical(dir.path()) / "b.pvi").string();
  ClearRecentDatabases();
  EXPECT_TRUE(RecentDatabases().empty());
  RememberRecentDatabase(a);
  EXPECT_EQ(RecentDatabases(), std::vector<std::string>{a}) << "a single entry with a comma";
  RememberRecentDatabase(b);
  // Remembering a again moves it to the front instead of adding a second copy.
  RememberRecentDatabase(a);
  EXPECT_EQ(RecentDatabases(), (std::vector<std::string>{a, b}));
  ForgetRecentDatabase(a);
  EXPECT_EQ(RecentDatabases(), std::vector<std::string>{b});
  ClearRecentDatabases();
  EXPECT_TRUE(RecentDatabases().empty());
}

}  // namespace
}  // namespace paravis
