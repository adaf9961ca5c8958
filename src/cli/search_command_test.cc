#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/testing/pvi_builder.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::RunProgram;
using testing::TempDir;
namespace fs = std::filesystem;

const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();

/// a, b, c with the same thumb (c the largest file), d unlike them; all four
/// files exist.
struct Fixture {
  TempDir dir;
  std::string db = (dir.path() / "db.pvi").string();
  std::string a = dir.WriteFile("a.jpg", "1").string(), b = dir.WriteFile("b.jpg", "2").string(),
              c = dir.WriteFile("c.jpg", "3").string(), d = dir.WriteFile("d.jpg", "4").string();
  Fixture() {
    testing::CreateDatabase(db, {{.path = a, .file_size = 100, .crc = 7, .seed = 5},
                                 {.path = b, .file_size = 100, .crc = 7, .seed = 5},
                                 {.path = c, .file_size = 900, .crc = 8, .seed = 5},
                                 {.path = d, .file_size = 100, .crc = 7, .seed = 77}});
  }
};

TEST(SearchCommand, BlocksTsvAndJson) {
  Fixture f;
  auto r = RunProgram({kCli, "search", f.db});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, f.a + "\n" + f.b + "\n" + f.c + "\n\n" + f.b + "\n" + f.c + "\n");
  EXPECT_EQ(r.err, "2 groups (5 files)\n");

  r = RunProgram({kCli, "search", f.db, "--format", "tsv", "--preset", "normal"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "1\t1\t-1\t1\t" + f.a + "\n1\t1\t0\t1\t" + f.b + "\n1\t1\t0\t1\t" + f.c + "\n2\t0\t-1\t1\t" +
                       f.b + "\n2\t0\t0\t1\t" + f.c + "\n");

  r = RunProgram({kCli, "search", f.db, "--format", "json", "--grouped", "--second-order", "path"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "[\n{\"block\":1,\"side\":1,\"difference\":-1,\"group\":1,\"path\":\"" + f.a +
                       "\"},\n{\"block\":1,\"side\":1,\"difference\":0,\"group\":1,\"path\":\"" + f.b +
                       "\"},\n{\"block\":1,\"side\":1,\"difference\":0,\"group\":1,\"path\":\"" + f.c + "\"}\n]\n");
  EXPECT_EQ(r.err, "1 groups (3 files)\n");
}

TEST(SearchCommand, ExactCopiesExportedWithCrLf) {
  Fixture f;
  const std::string out = (f.dir.path() / "result.txt").string();
  auto r = RunProgram({kCli, "search", f.db, "--crc", "--export", out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "1 groups (3 files)\n");
  std::ifstream in(out, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), f.a + "\r\n" + f.b + "\r\n" + f.d + "\r\n");
}

TEST(SearchCommand, OverkillDeleteKeepsTheBestCopyOfEachGroup) {
  Fixture f;
  auto r = RunProgram({kCli, "search", f.db, "--grouped", "--overkill", "--delete", "--permanent", "--yes"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, f.c + "\n" + f.a + "\n" + f.b + "\n");  // the largest file first
  EXPECT_TRUE(fs::exists(f.c));
  EXPECT_FALSE(fs::exists(f.a));
  EXPECT_FALSE(fs::exists(f.b));
  EXPECT_TRUE(fs::exists(f.d));
  // Without a terminal and without --yes the answer is No.
  Fixture g;
  r = RunProgram({kCli, "search", g.db, "--overkill", "--delete", "--permanent"});
  EXPECT_TRUE(fs::exists(g.b));
}

TEST(SearchCommand, WrongUsage) {
  Fixture f;
  const std::vector<std::vector<std::string>> cases = {
      {"--same-dims", "--inbound", "/x"},
      {"--same-dims", "--inbound-substring", "x"},
      {"--exclusive"},
      {"--preset", "huge"},
      {"--color", "768"},
      {"--trash", "99"},
      {"--second-order", "path"},
      {"--format", "xml"},
      {"--permanent"},
  };
  for (const auto& extra : cases) {
    std::vector<std::string> argv = {kCli, "search", f.db};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto r = RunProgram(argv);
    EXPECT_EQ(r.exit_code, 2) << extra[0] << ": " << r.err;
  }
  auto r = RunProgram({kCli, "search", f.db, "--inbound-substring", "nowhere"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("there are no pathnames in the database which contain \"nowhere\""), std::string::npos)
      << r.err;
  r = RunProgram({kCli, "search", (f.dir.path() / "missing.pvi").string()});
  EXPECT_EQ(r.exit_code, 1);
}

}  // namespace
}  // namespace paravis
