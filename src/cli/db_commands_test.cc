/*
 * Drives the built paravis-cli binary end to end for create, list, info and the read-only
 * behaviour of the reading commands. Each test builds its databases in a fresh temporary folder,
 * with the CLI itself or with testing::CreateDatabase. It then checks stdout, stderr, exit codes
 * and the file's size or bytes. Exit code 1 marks a failed operation and 2 a usage error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::tTempDir;
namespace fs = std::filesystem;

const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();

TEST(DbCommands, CreateMakesAnEmptyDatabaseAndRefusesAnExistingFile) {
  tTempDir dir;
  const std::string db = (dir.path() / "new.pvi").string();
  auto r = RunProgram({kCli, "create", db});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // An empty database written by create is 19 bytes long.
  EXPECT_EQ(fs::file_size(db), 19u);
  r = RunProgram({kCli, "create", db});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("\"" + db + "\" already exists"), std::string::npos) << r.err;
  EXPECT_EQ(RunProgram({kCli, "create"}).exit_code, 2);
}

TEST(DbCommands, ListPrintsRecordsInTheChosenOrder) {
  tTempDir dir;
  const std::string present = dir.WriteFile("b.png", "x").string();
  const std::string db = (dir.path() / "db.pvi").string();
  const double date = 45000.5;  // 2023-03-15 12:00:00
  testing::CreateDatabase(
      db,
      {
          {.path = present, .file_size = 10, .crc = 0xAB, .file_date = date, .info = {TGraphicType::PNG, 64, 32, 24}},
          {.path = "/gone/a \"q\".jpg",
           .file_size = 300,
           .crc = 0x1234ABCD,
           .file_date = date - 1,
           .info = {TGraphicType::JPEG, 1, 2, 8}},
      });
  auto r = RunProgram({kCli, "list", db});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Default path order. The /gone/ record's picture is missing, so its exists column is 0, while
  // the file written above gives 1. Its date is a day earlier because its file_date is date - 1.
  EXPECT_EQ(r.out, "/gone/a \"q\".jpg\t300\t1234ABCD\t2023-03-14T12:00:00\tJPEG\t1\t2\t8\t0\n" + present +
                       "\t10\t000000AB\t2023-03-15T12:00:00\tPNG\t64\t32\t24\t1\n");
  r = RunProgram({kCli, "list", db, "--order", "size", "--skip-existence-check"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 6), "/gone/");               // larger file first
  EXPECT_NE(r.out.find("\t8\t1\n"), std::string::npos);  // not checked: counted as present
  r = RunProgram({kCli, "list", db, "--order", "crc"});
  // CRC order puts 0xAB ahead of 0x1234ABCD, so the present file's line comes first.
  EXPECT_EQ(r.out.substr(0, present.size()), present);

  r = RunProgram({kCli, "list", db, "--format", "json", "--order", "date"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Objects are joined by a comma, a line feed and two spaces, the closing bracket sits on its own
  // line, and the quotes in the path are escaped.
  EXPECT_EQ(r.out,
            "[\n  {\"path\": \"/gone/a \\\"q\\\".jpg\", \"size\": 300, \"crc\": \"1234ABCD\", \"date\": "
            "\"2023-03-14T12:00:00\", \"type\": \"JPEG\", \"width\": 1, \"height\": 2, \"bpp\": 8, \"exists\": "
            "false},\n  {\"path\": \"" +
                present +
                "\", \"size\": 10, \"crc\": \"000000AB\", \"date\": \"2023-03-15T12:00:00\", \"type\": \"PNG\", "
                "\"width\": 64, \"height\": 32, \"bpp\": 24, \"exists\": true}\n]\n");
  // A name with a tab, a line break or a backslash stays on its line; other
  // control characters (a terminal's ESC sequence) are written as \xHH.
  const std::string db2 = (dir.path() / "odd.pvi").string();
  testing::CreateDatabase(db2, {{.path = "/g\x01one/t\tab\\n\nl\r\x1b[2J\x7f.jpg", .file_size = 1, .crc = 1}});
  for (const char* command : {"list", "dirs"}) {
    r = RunProgram({kCli, command, db2});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // list prints the whole escaped path, while dirs prints only its directory part, up to and
    // including the last slash.
    EXPECT_EQ(r.out.substr(0, r.out.find_first_of("\t\n")),
              command[0] == 'l' ? "/g\\x01one/t\\tab\\\\n\\nl\\r\\x1b[2J\\x7f.jpg" : "/g\\x01one/")
        << command;
    // Exactly one line break in the output shows that no raw line feed or carriage return from the
    // path got through.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  }
  // An unknown order or format word is a usage error with exit code 2.
  EXPECT_EQ(RunProgram({kCli, "list", db, "--order", "nonsense"}).exit_code, 2);
  EXPECT_EQ(RunProgram({kCli, "list", db, "--format", "xml"}).exit_code, 2);
}

TEST(DbCommands, InfoPrintsTheStatisticsRows) {
  tTempDir dir;
  const std::string db = (dir.path() / "db.pvi").string();
  testing::CreateDatabase(
      db, {{.path = "/gone/1.jpg", .file_size = 2048 * 1024}, {.path = "/gone/2.jpg", .file_size = 1023}});
  auto r = RunProgram({kCli, "info", db});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(r.out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[0], "Database entries :\t2");
  // 2048 * 1024 + 1023 = 2,098,175 bytes, just over 2 MiB, which prints as 2.00 MB and 0.00 GB.
  EXPECT_EQ(lines[2], "size of all indexed files :\t2.00 MB (=0.00 GB)");
  // Both paths lie under a nonexistent /gone folder, so with the existence check both records
  // count as orphans.
  EXPECT_EQ(lines[3], "orphans count :\t2");
  EXPECT_EQ(lines[5].substr(0, 17), "Creation Time :\t2");
  // Only the length is compared because the write time differs from run to run; it must match an
  // ISO date and time after the caption.
  EXPECT_EQ(lines[7].size(), std::string("Last Write Time :\t2024-01-01T00:00:00").size());
  // The picture files are not checked: no orphans.
  r = RunProgram({kCli, "info", db, "--skip-existence-check"});
  EXPECT_NE(r.out.find("orphans count :\t0\n"), std::string::npos) << r.out;
}

TEST(DbCommands, ReadingCommandsRefuseMissingOrInvalidDatabasesAndOpenReadOnly) {
  tTempDir dir;
  const std::string missing = (dir.path() / "missing.pvi").string();
  for (const char* cmd : {"info", "list"}) {
    auto r = RunProgram({kCli, cmd, missing});
    EXPECT_EQ(r.exit_code, 1) << cmd;
    EXPECT_NE(r.err.find("\"" + missing + "\" does not exist"), std::string::npos) << r.err;
    // A reading command must report a missing database, not create an empty one in its place.
    EXPECT_FALSE(fs::exists(missing)) << cmd << " created the database";
  }
  const std::string bogus = dir.WriteFile("bogus.pvi", "not a database at all").string();
  auto r = RunProgram({kCli, "list", bogus});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("\"" + bogus + "\" is not a valid Paravis database !"), std::string::npos) << r.err;

  // A reader does not take the write lock, nor cut a torn tail.
  const std::string db = (dir.path() / "db.pvi").string();
  // One record, then 100 stray bytes appended on the next line, which form a torn last record.
  testing::CreateDatabase(db, {{.path = "/p/a.jpg"}});
  { std::ofstream(db, std::ios::app | std::ios::binary) << std::string(100, 'z'); }
  const auto size = fs::file_size(db);
  r = RunProgram({kCli, "list", db, "--skip-existence-check"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 9), "/p/a.jpg\t");
  EXPECT_EQ(fs::file_size(db), size) << "a reading command changed the file";
  EXPECT_EQ(r.err, "paravis-cli: warning: \"" + db +
                       "\" ends inside a record: its incomplete last record (100 bytes) is left out (the next "
                       "writable open cuts it off and keeps it beside the database)\n");
  // A writable open in this process cuts the tail off into db.torn. It stays in scope while info
  // runs below, which must still succeed.
  tPVI writer(db, {.skip_existence_check = true});
  EXPECT_EQ(ReadFileBytes(db + ".torn"), std::string(100, 'z'));
  ASSERT_FALSE(writer.ReadOnly());
  r = RunProgram({kCli, "info", db});
  EXPECT_EQ(r.exit_code, 0) << "a reader must not need the write lock: " << r.err;
}

}  // namespace
}  // namespace paravis
