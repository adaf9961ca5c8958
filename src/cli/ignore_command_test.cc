/*
 * Runs paravis-cli ignore and search end to end on small databases built with CreateDatabase. Each
 * Fixture has a temporary folder, four 100-byte files with distinct contents, a database where a,
 * b and c share seed 5 and d has 77, and a decisions file of its own that every Run passes through
 * --ignore-file. The tests check that declared pairs are hidden by search, are listed by content,
 * still hold after a move and rename into another database, and can be taken back. They also check
 * that wrong usage gives the expected exit codes without creating the decisions file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "database/testing/pvi_builder.h"
#include "imaging/crc32.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::tTempDir;
namespace fs = std::filesystem;

const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();

testing::tTestRecord Scanned(const std::string& path, uint8_t seed) {
  const std::string bytes = ReadFileBytes(path);
  // The record carries the file's real size and CRC-32, so the contents in the database match what
  // ignore looks up.
  return {.path = path, .file_size = uint32_t(bytes.size()), .crc = CalcCRC(bytes.data(), bytes.size()), .seed = seed};
}

std::string Content(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  // The same form list prints for one content: eight upper-case hex digits, a tab, then the
  // decimal size.
  return StrFormat("%08X\t%u", CalcCRC(bytes.data(), bytes.size()), unsigned(bytes.size()));
}

/// a, b and c look alike, d does not; every file has its own content.
struct Fixture {
  tTempDir dir;
  std::string db = (dir.path() / "db.pvi").string();
  // The "decisions" subfolder is not created here, so the file's absence after a failed add can be
  // checked.
  std::string file = (dir.path() / "decisions" / "NotDuplicates.dat").string();
  std::string a = dir.WriteFile("a.jpg", std::string(100, '1')).string(),
              b = dir.WriteFile("b.jpg", std::string(100, '2')).string(),
              c = dir.WriteFile("c.jpg", std::string(100, '3')).string(),
              d = dir.WriteFile("d.jpg", std::string(100, '4')).string();
  Fixture() { testing::CreateDatabase(db, {Scanned(a, 5), Scanned(b, 5), Scanned(c, 5), Scanned(d, 77)}); }
  testing::tProgramResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), kCli);
    // The option goes after the command words, so search runs with the fixture's file too.
    args.insert(args.end(), {"--ignore-file", file});
    return RunProgram(args);
  }
};

TEST(IgnoreCommand, DeclaredPairsAreHiddenWhereverTheirContentsAre) {
  Fixture f;
  auto r = f.Run({"ignore", "add", f.db, f.a, f.b});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "1 pairs declared not duplicates\n");

  r = f.Run({"search", f.db});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With the a–b pair hidden, the three alike pictures come out as the groups a, c and b, c.
  EXPECT_EQ(r.out, f.a + "\n" + f.c + "\n\n" + f.b + "\n" + f.c + "\n");
  EXPECT_EQ(r.err, "2 groups (4 files)\n1 pairs declared not duplicates hidden (--show-ignored shows them)\n");
  r = f.Run({"search", f.db, "--show-ignored"});
  EXPECT_EQ(r.out, f.a + "\n" + f.b + "\n" + f.c + "\n\n" + f.b + "\n" + f.c + "\n");
  EXPECT_EQ(r.err, "2 groups (5 files)\n");

  // Listed by content, with the pictures of the database that hold them.
  r = f.Run({"ignore", "list", f.db});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string ca = Content(f.a), cb = Content(f.b);
  // Both strings start with eight upper-case hex digits, so string order here matches numeric CRC
  // order.
  const bool a_first = ca < cb;  // equal sizes: the smaller CRC first
  EXPECT_EQ(r.out, a_first ? ca + "\t" + cb + "\t" + f.a + "\t" + f.b + "\n"
                           : cb + "\t" + ca + "\t" + f.b + "\t" + f.a + "\n");

  // Moved and renamed, in another database: still declared.
  const std::string moved = (f.dir.path() / "moved").string();
  fs::create_directory(moved);
  fs::rename(f.a, moved + "/z.jpg");
  const std::string db2 = (f.dir.path() / "db2.pvi").string();
  // Both records share seed 5, so only the declaration, found again by content under the new name,
  // keeps them out of the results.
  testing::CreateDatabase(db2, {Scanned(moved + "/z.jpg", 5), Scanned(f.b, 5)});
  r = f.Run({"search", db2, "--format", "tsv"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "0 groups (0 files)\n1 pairs declared not duplicates hidden (--show-ignored shows them)\n");

  r = f.Run({"ignore", "remove", db2, f.b, moved + "/z.jpg"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "1 pairs taken back\n");
  // The pair is already gone, so the same remove reports 0 and gives exit code 1.
  r = f.Run({"ignore", "remove", db2, f.b, moved + "/z.jpg"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "0 pairs taken back\n");
  // Without DB, list prints only the CRC and size columns. After the remove there is nothing to
  // print.
  r = f.Run({"ignore", "list"});
  EXPECT_EQ(r.out, "");
}

TEST(IgnoreCommand, EveryPairAmongThePictures) {
  Fixture f;
  auto r = f.Run({"ignore", "add", f.db, f.a, f.b, f.c});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "3 pairs declared not duplicates\n");
  r = f.Run({"search", f.db});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "0 groups (0 files)\n3 pairs declared not duplicates hidden (--show-ignored shows them)\n");
}

TEST(IgnoreCommand, WrongUsage) {
  Fixture f;
  // Each case is a usage error with exit code 2: no verb, an unknown verb, a single picture, and
  // list with an extra word.
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"ignore"},
                                             {"ignore", "forget", f.db, f.a, f.b},
                                             {"ignore", "add", f.db, f.a},
                                             {"ignore", "list", f.db, f.a}})
    EXPECT_EQ(f.Run(words).exit_code, 2) << words[1];
  // A picture missing from the database is a runtime error (exit code 1), not a usage error.
  auto r = f.Run({"ignore", "add", f.db, f.a, (f.dir.path() / "x.jpg").string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("x.jpg\" is not in the database"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(f.file));
  // search rejects --crc together with --show-ignored as a usage error.
  EXPECT_EQ(f.Run({"search", f.db, "--crc", "--show-ignored"}).exit_code, 2);
}

}  // namespace
}  // namespace paravis
