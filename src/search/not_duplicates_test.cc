// Pairs declared not to be duplicates: the file, its writers, and the
// search that drops them.
#include "search/not_duplicates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "search/search_test_util.h"
#include "support/einfmsg.h"
#include "support/streams.h"

namespace paravis {
namespace {

using ::testing::ElementsAre;
using testing::Flat;
using testing::tTempDir;
using testing::tTestDb;
using tPair = tNotDuplicates::tPair;

tPair P(uint32_t crc_a, uint32_t size_a, uint32_t crc_b, uint32_t size_b) { return {{crc_a, size_a}, {crc_b, size_b}}; }

TEST(NotDuplicates, FileKeepsOrderedPairsOfContents) {
  tTempDir dir;
  const std::string file = (dir.path() / "sub" / "NotDuplicates.dat").string();
  EXPECT_TRUE(tNotDuplicates::Load(file).empty());

  int changed = 0;
  // Either order of a pair is the same pair; a repeat changes nothing.
  tNotDuplicates::Change(file, {P(0xAABBCCDD, 2000, 7, 1000), P(7, 1000, 0xAABBCCDD, 2000), P(9, 1000, 5, 1000)}, {},
                         &changed);
  EXPECT_EQ(changed, 2);
  const std::string bytes = testing::ReadFileBytes(file);
  // Content A before B by size, then CRC; pairs in ascending order.
  const std::string expected(
      "\x05\0\0\0\xE8\x03\0\0\x09\0\0\0\xE8\x03\0\0"
      "\x07\0\0\0\xE8\x03\0\0\xDD\xCC\xBB\xAA\xD0\x07\0\0",
      32);
  EXPECT_EQ(bytes, expected);

  const tNotDuplicates d = tNotDuplicates::Load(file);
  EXPECT_TRUE(d.Contains({0xAABBCCDD, 2000}, {7, 1000}));
  EXPECT_TRUE(d.Contains({7, 1000}, {0xAABBCCDD, 2000}));
  EXPECT_FALSE(d.Contains({7, 1000}, {9, 1000}));

  tNotDuplicates::Change(file, {}, {P(1000, 1, 1, 1), P(9, 1000, 5, 1000)}, &changed);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(testing::ReadFileBytes(file), expected.substr(16));

  testing::WriteBytes(file, std::vector<uint8_t>(20, 0));
  EXPECT_THROW(tNotDuplicates::Load(file), EStreamError);
  EXPECT_THROW(tNotDuplicates::Change(file, {P(1, 1, 2, 2)}, {}), EStreamError);
}

// A FIFO or a link to a device in the file's place is refused at once by
// readers and writers: neither waits for a writer nor reads without end; a
// file above 1 GiB (a sparse one here) is refused before it is read.
TEST(NotDuplicates, WhatIsNotARegularFileOrTooLargeIsRefusedWithoutWaiting) {
  tTempDir dir;
  const std::string file = (dir.path() / "NotDuplicates.dat").string();
  const struct {
    const char* kind;
    const char* message;
  } cases[] = {{"fifo", "is not a regular file"}, {"/dev/zero", "is not a regular file"}, {"sparse", "is too large"}};
  for (const auto& [kind, message] : cases) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(file);
    if (kind[0] == '/')
      std::filesystem::create_symlink(kind, file);
    else if (kind[0] == 's')
      testing::WriteBytes(file, {}), std::filesystem::resize_file(file, (uint64_t{1} << 30) + 16);
    else
      ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    for (const bool change : {false, true}) {
      EXPECT_EXIT(
          {
            alarm(10);
            try {
              if (change)
                tNotDuplicates::Change(file, {P(1, 1, 2, 2)}, {});
              else
                tNotDuplicates::Load(file);
            } catch (const EStreamError& e) {
              _exit(std::string(e.what()).find(message) != std::string::npos ? 0 : 2);
            }
            _exit(1);
          },
          ::testing::ExitedWithCode(0), "")
          << (change ? "Change" : "Load");
    }
  }
}

// Pairs among the pictures of a declaration: each content once, stored
// order. More than the file can hold are refused before any is made, and
// the file is never written larger than a reader takes (the limit is made
// small here; the real one is 1 GiB of pairs).
TEST(NotDuplicates, PairsAmongContentsAndTheLimitOfTheFile) {
  EXPECT_THAT(tNotDuplicates::PairsAmong({{9, 1000}, {7, 1000}, {9, 1000}, {3, 2000}}),
              ElementsAre(P(7, 1000, 9, 1000), P(7, 1000, 3, 2000), P(9, 1000, 3, 2000)));
  EXPECT_TRUE(tNotDuplicates::PairsAmong({{9, 1000}, {9, 1000}}).empty());
  // 11,586 pictures make more pairs than 1 GiB holds (the vector is never made).
  std::vector<tContent> many;
  for (uint32_t i = 0; i < 11586; ++i) many.push_back({i, 100});
  EXPECT_EQ(testing::MessageOf([&] { tNotDuplicates::PairsAmong(many); }),
            "11586 different pictures make 67111905 pairs, more than the 67108864 the file of declared pairs holds: "
            "declare fewer pictures at once");

  tTempDir dir;
  const std::string file = (dir.path() / "NotDuplicates.dat").string();
  not_duplicates_detail::SetMaxPairs(3);
  tNotDuplicates::Change(file, tNotDuplicates::PairsAmong({{1, 1}, {2, 1}, {3, 1}}), {});
  const std::string before = testing::ReadFileBytes(file);
  EXPECT_EQ(testing::MessageOf([&] { tNotDuplicates::Change(file, {P(1, 1, 4, 1)}, {}); }),
            "\"" + file + "\" would hold 4 declared pairs, more than the 3 it can: nothing was changed");
  EXPECT_EQ(testing::ReadFileBytes(file), before);
  EXPECT_THROW(tNotDuplicates::PairsAmong({{1, 1}, {2, 1}, {3, 1}, {4, 1}}), EInfMsg);
  not_duplicates_detail::SetMaxPairs(0);
  EXPECT_EQ(tNotDuplicates::Load(file).Pairs().size(), 3u);
}

// A writer that dies while it replaces the file leaves the old file whole,
// and the next writer gets the lock and clears its temporary file away.
TEST(NotDuplicates, SurvivesAWriterKilledWhileReplacingTheFile) {
  tTempDir dir;
  const std::string file = (dir.path() / "NotDuplicates.dat").string();
  tNotDuplicates::Change(file, {P(1, 10, 2, 20)}, {});
  const std::string before = testing::ReadFileBytes(file);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static int signal_fd;
    signal_fd = ready[1];
    not_duplicates_detail::SetBeforeRename([] {
      (void)!::write(signal_fd, "x", 1);
      for (;;) ::pause();
    });
    tNotDuplicates::Change(file, {P(3, 30, 4, 40)}, {});
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(testing::ReadFileBytes(file), before);
  EXPECT_EQ(tNotDuplicates::Load(file).Pairs().size(), 1u);
  tNotDuplicates::Change(file, {P(5, 50, 6, 60)}, {});
  EXPECT_EQ(tNotDuplicates::Load(file).Pairs().size(), 2u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("NotDuplicates.dat", "NotDuplicates.dat.lock"));
}

// Two processes adding at the same time lose none of each other's pairs.
TEST(NotDuplicates, WritersAtTheSameTimeKeepEveryPair) {
  tTempDir dir;
  const std::string file = (dir.path() / "NotDuplicates.dat").string();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  const uint32_t base = child == 0 ? 1000 : 2000;
  for (uint32_t i = 0; i < 40; ++i) tNotDuplicates::Change(file, {P(base + i, 1, base + i, 2)}, {});
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(tNotDuplicates::Load(file).Pairs().size(), 80u);
}

std::vector<std::string> Names(const testing::tSnapshot& s, const tTestDb& t) {
  std::vector<std::string> out;
  for (const auto& row : s.rows) {
    const std::string name = row.substr(0, row.find('|'));
    out.push_back(name.substr(t.Path("").size()) + (row.find("|-1|") != std::string::npos ? "*" : ""));
  }
  return out;
}

testing::tRec Rec(const std::string& path, uint8_t grey, uint32_t crc) {
  testing::tRec r{path, Flat(grey)};
  r.crc = crc;
  return r;
}

// A declared pair is dropped wherever its contents are: under other names,
// in another database. A group whose only pair was declared comes back when
// a new picture matches one of its members.
TEST(NotDuplicates, SearchDropsDeclaredPairsByContent) {
  tNotDuplicates declared;
  {
    tTempDir dir;
    const std::string file = (dir.path() / "n.dat").string();
    declared = tNotDuplicates::Change(file, {P(11, 1000, 12, 1000)}, {});
  }
  for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast}) {
    SCOPED_TRACE(method == tSearchMethod::Fast ? "fast" : "reference");
    int64_t hidden = -1;
    tSearchParams p;
    p.not_duplicates = &declared;
    p.hidden_pairs = &hidden;
    {
      tTestDb t({Rec("a", 5, 11), Rec("b", 5, 12), Rec("x", 200, 20), Rec("y", 200, 21)});
      EXPECT_THAT(Names(testing::Search(t.db(), p, method), t), ElementsAre("x*", "y"));
      EXPECT_EQ(hidden, 1);
      // Without the decisions the pair is there.
      tSearchParams plain;
      EXPECT_THAT(Names(testing::Search(t.db(), plain, method), t), ElementsAre("a*", "b", "x*", "y"));
    }
    {
      // Moved and renamed, in another database.
      tTestDb t({Rec("moved/q", 5, 12), Rec("moved/r", 5, 11)});
      const auto s = testing::Search(t.db(), p, method);
      EXPECT_THAT(Names(s, t), ElementsAre());
      EXPECT_EQ(s.message, "0 groups (0 files)");
      EXPECT_EQ(hidden, 1);
    }
    {
      // A new picture like both: the blocks of the new pairs, one group.
      tTestDb t({Rec("a", 5, 11), Rec("b", 5, 12), Rec("c", 5, 13)});
      const auto s = testing::Search(t.db(), p, method);
      EXPECT_THAT(Names(s, t), ElementsAre("a*", "c", "b*", "c"));
      EXPECT_THAT(s.groups, ElementsAre(t.Path("a") + "=2", t.Path("b") + "=2", t.Path("c") + "=2"));
      EXPECT_EQ(hidden, 1);
    }
  }
}

}  // namespace
}  // namespace paravis
