// The duplicate search, the exact-copy search, the grouped view and the
// export: the behaviour of the plain loop, and of the fast search on the
// same cases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "database/crc_repository.h"
#include "search/search_test_util.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::Flat;
using testing::Search;
using testing::tRec;
using testing::tTestDb;

/// A thumb of grey 100 with `n` pixels raised by `d` in the blue channel.
tBitmap24 Dotted(int n, int d) {
  tBitmap24 b = Flat(100);
  // Raises the first byte of each of the first `n` pixels; `n` may go up to 576 (24 x 24).
  for (int i = 0; i < n; ++i) b.pixels()[size_t(i) * 3] = uint8_t(100 + d);
  return b;
}

// Grey levels and a trash threshold of 10 levels (1728 per level) with no
// disturbance: records match exactly when their levels differ by 10 or less.
constexpr int32_t kLevel = 1728;
tSearchParams ByLevel() {
  tSearchParams p;
  // With 767 no single pixel difference is beyond the colour tolerance, so only the trash
  // threshold decides.
  p.color_tolerance = 767;
  p.disturbance_tolerance = 0;
  // 17280: a level difference of 10 passes, 11 (19008) does not.
  p.trash_threshold = 10 * kLevel;
  return p;
}

struct SearchCase {
  const char* name;
  std::vector<tRec> records;
  tSearchParams params;
  // A side of 1 or 0 alternates from block to block; -1 marks a block's first entry, the others
  // carry their difference to it.
  std::vector<std::string> rows;  // "name|side|difference" with names relative to the folder
  std::string message;
  // Id 0 marks a record in no group.
  std::vector<std::string> groups;  // "name=id" in path order
};

std::vector<SearchCase> SearchCases() {
  tSearchParams small;  // the default: small tolerance, trash 75000
  tSearchParams inbound = ByLevel();
  inbound.inbound = {"X"};
  tSearchParams exclusive = inbound;
  exclusive.exclusive = true;
  tSearchParams dims = ByLevel();
  dims.same_dimensions = true;
  // In the chain case a–b and b–c (8 levels each) match but a–c (16) does not, giving two blocks
  // in one group; in the later-match case the c–d match of 10 levels forms a third block and puts
  // all four records in group 1.
  return {
      {"empty", {}, small, {}, "0 groups (0 files)", {}},
      {"one record", {{"a", Flat(1)}}, small, {}, "0 groups (0 files)", {"a=0"}},
      {"three identical",
       {{"a", Flat(9)}, {"b", Flat(9)}, {"c", Flat(9)}},
       small,
       {"a|1|-1", "b|1|0", "c|1|0", "b|0|-1", "c|0|0"},
       "2 groups (5 files)",
       {"a=1", "b=1", "c=1"}},
      {"chain joins one group",
       {{"a", Flat(0)}, {"b", Flat(8)}, {"c", Flat(16)}},
       ByLevel(),
       {"a|1|-1", "b|1|13824", "b|0|-1", "c|0|13824"},
       "2 groups (4 files)",
       {"a=1", "b=1", "c=1"}},
      {"later match joins two groups",
       {{"a", Flat(0)}, {"b", Flat(30)}, {"c", Flat(10)}, {"d", Flat(20)}},
       ByLevel(),
       {"a|1|-1", "c|1|17280", "b|0|-1", "d|0|17280", "c|1|-1", "d|1|17280"},
       "3 groups (6 files)",
       {"a=1", "b=1", "c=1", "d=1"}},
      {"unrelated pictures", {{"a", Flat(0)}, {"b", Flat(50)}}, ByLevel(), {}, "0 groups (0 files)", {"a=0", "b=0"}},
      {"orphans take no part",
       {{"a", Flat(5), 100, 100, 1, 1000, false},
        {"b", Flat(5)},
        {"c", Flat(5), 100, 100, 1, 1000, false},
        {"d", Flat(5)}},
       small,
       {"b|1|-1", "d|1|0"},
       "1 groups (2 files)",
       {"a=0", "b=1", "c=0", "d=1"}},
      {"inbound without exclusive search",
       {{"X/x1", Flat(5)}, {"X/x2", Flat(5)}, {"a", Flat(5)}, {"b", Flat(90)}},
       inbound,
       {"X/x1|1|-1", "X/x2|1|0", "a|1|0", "X/x2|0|-1", "a|0|0"},
       "2 groups (5 files)",
       {"X/x1=1", "X/x2=1", "a=1", "b=0"}},
      {"inbound with exclusive search",
       {{"X/x1", Flat(5)}, {"X/x2", Flat(5)}, {"a", Flat(5)}, {"b", Flat(90)}},
       exclusive,
       {"X/x1|1|-1", "a|1|0", "X/x2|0|-1", "a|0|0"},
       "2 groups (4 files)",
       {"X/x1=2", "X/x2=2", "a=2", "b=0"}},
      {"same dimensions only",
       {{"a", Flat(5), 100, 100}, {"b", Flat(5), 100, 101}, {"c", Flat(5), 100, 100}},
       dims,
       {"a|1|-1", "c|1|0"},
       "1 groups (2 files)",
       {"a=1", "b=0", "c=1"}},
  };
}

TEST(DuplicateSearch, EdgeCasesBothMethods) {
  for (const auto& c : SearchCases()) {
    // Both search methods must give exactly the same rows, message and group ids.
    for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast}) {
      SCOPED_TRACE(std::string(c.name) + (method == tSearchMethod::Fast ? " (fast)" : " (reference)"));
      tTestDb t(c.records);
      tSearchParams p = c.params;
      // Inbound folders are given relative to the temporary folder and made absolute here.
      for (auto& dir : p.inbound) dir = t.Path(dir);
      auto s = Search(t.db(), p, method);
      const std::string base = t.Path("");
      std::vector<std::string> rows, groups;
      for (auto row : s.rows) {
        // The name column already holds the full path, so the trailing path column is dropped and
        // the folder prefix stripped.
        row = row.substr(0, row.rfind('|'));  // the path is the name
        rows.push_back(row.substr(base.size()));
      }
      for (auto& g : s.groups) groups.push_back(g.substr(base.size()));
      EXPECT_THAT(rows, ElementsAreArray(c.rows));
      EXPECT_EQ(s.message, c.message);
      EXPECT_THAT(groups, ElementsAreArray(c.groups));
    }
  }
}

// The three limits are strict: equal passes, one beyond fails; the fast
// search's bounds must never cut a pair the comparison accepts.
TEST(DuplicateSearch, ComparisonLimitsEqualAndOneBeyond) {
  struct Limit {
    const char* name;
    tBitmap24 b;
    int32_t color, disturbance, trash;
    bool match;
    // The first and the last two cases only change `b` or keep this grey 100; the last two
    // override it with black.
    tBitmap24 a = Flat(100);
  };
  // Black against grey 10 (a pixel difference of 30) with `n` white pixels,
  // four to a block of 6 x 6 pixels: each white pixel adds the most a
  // disturbed pixel can, so a block holds exactly as many disturbed pixels as
  // its sum allows.
  auto white = [](int n) {
    tBitmap24 b = Flat(10);
    for (int i = 0; i < n; ++i) {
      // Pixel i goes to x = (i / 4) * 6 % 24 + i % 4 and y = (i / 4) * 6 / 24 * 6: i = 0..3 fill x
      // 0..3 of row 0, i = 4..7 x 6..9, and i = 16 starts the next row of blocks at y 6.
      const int x = (i / 4) * 6 % 24 + i % 4, y = (i / 4) * 6 / 24 * 6;
      for (int c = 0; c < 3; ++c) b.pixels()[size_t((y * 24 + x) * 3 + c)] = 255;
    }
    return b;
  };
  // Each limit is paired with one beyond it: Dotted(100, 1) against grey 100 sums to 100, equal to
  // a trash threshold of 100 and a match, while Dotted(101, 1) sums to 101 and fails; Dotted(576,
  // 155) sums to 89280, under 108000.
  const std::vector<Limit> limits = {
      {"pixel difference equal to the colour tolerance", Dotted(1, 40), 40, 0, 75000, true},
      {"pixel difference one above", Dotted(1, 41), 40, 0, 75000, false},
      {"disturbed pixels equal to the tolerance", Dotted(12, 50), 49, 12, 75000, true},
      {"disturbed pixels one above", Dotted(13, 50), 49, 12, 75000, false},
      {"difference equal to the trash threshold", Dotted(100, 1), 767, 575, 100, true},
      {"difference one above the trash threshold", Dotted(101, 1), 767, 575, 100, false},
      {"colour 0, disturbance 0: any difference fails", Dotted(1, 1), 0, 0, 108000, false},
      {"colour 767: only the trash threshold decides", Dotted(576, 155), 767, 0, 108000, true},
      {"whole blocks beyond the colour tolerance", Dotted(216, 100), 99, 215, 108000, false},
      {"whole blocks at the colour tolerance", Dotted(216, 100), 100, 0, 108000, true},
      {"blocks full of disturbed pixels at the most", white(12), 30, 12, 108000, true, Flat(0)},
      {"one more such pixel", white(13), 30, 12, 108000, false, Flat(0)},
  };
  for (const auto& l : limits) {
    for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast}) {
      SCOPED_TRACE(l.name);
      tTestDb t({{"a", l.a}, {"b", l.b}});
      tSearchParams p;
      p.color_tolerance = l.color;
      p.disturbance_tolerance = l.disturbance;
      p.trash_threshold = l.trash;
      auto s = Search(t.db(), p, method);
      // A match gives one block of two rows, a miss no rows.
      EXPECT_EQ(s.rows.size(), l.match ? 2u : 0u);
    }
  }
}

TEST(DuplicateSearch, StopAtAProgressReportKeepsTheBlocksFound) {
  for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast}) {
    tTestDb t({{"a", Flat(9)}, {"b", Flat(9)}, {"c", Flat(9)}});
    // The third distinct report sets the abort flag.
    auto s = Search(t.db(), tSearchParams{}, method, /*stop_at=*/3);
    // Reports: the clearing one, outer a (2 of 3 pairs), outer b: stop.
    EXPECT_THAT(s.progress, ElementsAre("0/0", "2/3", "3/3", "0/0"));
    // The block of a with b and c, found before the stop, stays in the list.
    EXPECT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.message, "1 groups (3 files)");
  }
}

TEST(DuplicateSearch, InboundProgressCountsOnlyInboundPairs) {
  for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast}) {
    tTestDb t({{"X/x1", Flat(5)}, {"a", Flat(5)}, {"b", Flat(5)}, {"c", Flat(5)}});
    tSearchParams p;
    p.inbound = {t.Path("X")};
    auto s = Search(t.db(), p, method);
    // Only X/x1 lies inbound, so the maximum is the three pairs it forms with a, b and c.
    EXPECT_THAT(s.progress, ElementsAre("0/0", "3/3", "5/3", "0/0"));
  }
}

TEST(DuplicateSearch, InboundTextMatchesDirectoriesIgnoringCase) {
  tTestDb t({{"Holiday/a", Flat(1)}, {"holiday-2/b", Flat(1)}, {"work/c", Flat(1)}});
  auto dirs = InboundDirectories(t.db(), "HOLIDAY", true);
  // The order of the folders found is not checked, so they are sorted first.
  std::sort(dirs.begin(), dirs.end());
  // Folders come back as absolute paths with a trailing slash; "HOLIDAY" matches both spellings.
  EXPECT_THAT(dirs, ElementsAre(t.Path("Holiday/"), t.Path("holiday-2/")));
  // With false the text itself comes back as the one entry.
  EXPECT_THAT(InboundDirectories(t.db(), "work", false), ElementsAre("work"));
  // An empty text gives an empty list and no error.
  EXPECT_TRUE(InboundDirectories(t.db(), "", true).empty());
  try {
    // A text no path contains throws EInfMsg instead of returning an empty list.
    InboundDirectories(t.db(), "nowhere", true);
    FAIL() << "no error";
  } catch (const EInfMsg& e) {
    EXPECT_STREQ(e.what(), "there are no pathnames in the database which contain \"nowhere\"");
  }
}

// ---- exact copies ----

struct CrcCase {
  const char* name;
  std::vector<tRec> records;
  std::vector<std::pair<uint32_t, uint32_t>> repository;
  std::vector<std::string> rows;  // "name|side|marked"
  std::string message;
};

TEST(ExactCopySearch, Cases) {
  // A record with chosen CRC and size; the thumb is the same for all, so only CRC and size decide.
  auto rec = [](const char* name, uint32_t crc, uint32_t size, bool exists = true) {
    return tRec{name, Flat(1), 100, 100, crc, size, exists};
  };
  // A copy needs equal CRC and size; without the repository the first of each group stays
  // unmarked, while groups found in the repository come first with every member marked.
  const std::vector<CrcCase> cases = {
      {"three copies",
       {rec("a", 7, 10), rec("b", 7, 10), rec("c", 7, 10), rec("d", 8, 10)},
       {},
       {"a|1|0", "b|1|1", "c|1|1"},
       "1 groups (3 files)"},
      {"three copies in the repository come first, all marked",
       {rec("a", 7, 10), rec("b", 7, 10), rec("c", 7, 10), rec("d", 2, 5), rec("e", 2, 5)},
       {{7, 10}},
       {"a|1|1", "b|1|1", "c|1|1", "d|0|0", "e|0|1"},
       "2 groups (5 files)"},
      {"single file in the repository", {rec("a", 1, 10), rec("b", 9, 10)}, {{1, 10}}, {"a|1|1"}, "1 groups (1 files)"},
      {"equal CRC, other size", {rec("a", 7, 10), rec("b", 7, 11)}, {}, {}, "0 groups (0 files)"},
      {"orphan between copies",
       {rec("a", 7, 10), rec("b", 7, 10, false), rec("c", 7, 10)},
       {},
       {"a|1|0", "c|1|1"},
       "1 groups (2 files)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tTestDb t(c.records);
    tCRCList repository((t.dir().path() / "crc.dat").string(), "");
    for (auto [crc, size] : c.repository) repository.AddCRC(crc, size);
    // The search reads the repository through this global setting.
    SetCRCRepository(&repository);
    TGroupedThumbList list;
    std::string message;
    markCRC(t.db(), list, message);
    // Cleared before the local repository is destroyed at the end of the iteration, so the global
    // never points at it afterwards.
    SetCRCRepository(nullptr);
    std::vector<std::string> rows;
    for (int32_t i = 0; i < list.Count(); ++i) {
      // Exact-copy rows carry no name text and a difference of 0.
      EXPECT_EQ(list.Strings(i), "");
      EXPECT_EQ(list.Objects(i)->Difference(), 0);
      rows.push_back(list.Objects(i)->GetFileName().substr(t.Path("").size()) + "|" +
                     std::to_string(list.Objects(i)->Side()) + "|" +
                     std::to_string(list.Objects(i)->GetDeletionMark()));
    }
    EXPECT_THAT(rows, ElementsAreArray(c.rows));
    EXPECT_EQ(message, c.message);
  }
}

TEST(ExactCopySearch, FewerThanTwoRecordsLeaveTheMessage) {
  tTestDb t({{"a", Flat(1)}});
  TGroupedThumbList list;
  std::string message = "unchanged";
  markCRC(t.db(), list, message);
  // With fewer than two records the message is left as it was.
  EXPECT_EQ(message, "unchanged");
  EXPECT_EQ(list.Count(), 0);
}

// ---- grouped view, export, overkill ----

TEST(GroupedView, OneBlockPerGroupInTheSecondOrder) {
  tTestDb t({{"a", Flat(10)}, {"b", Flat(20)}, {"c", Flat(30)}, {"d", Flat(40)}, {"e", Flat(50)}});
  // Group 2 is absent and c has id 0, so only groups 1 and 3 appear.
  const int32_t ids[] = {3, 1, 0, 3, 1};  // group 2 was absorbed by a join
  t.db().Sortieren(SortOrderType::sotPath);
  for (int32_t i = 0; i < 5; ++i) t.db().Item(i).group_id = ids[i];
  t.db().next_group_number = 4;
  TGroupedThumbList list;
  std::string message;
  t.db().SetIntGroupSecondOrder(SortOrderType::sotPath);
  GetRegroupedList(t.db(), list, message);
  std::vector<std::string> rows;
  for (int32_t i = 0; i < list.Count(); ++i)
    rows.push_back(list.Strings(i).substr(t.Path("").size()) + "|" + std::to_string(list.Objects(i)->Side()) + "|" +
                   std::to_string(list.Objects(i)->Difference()));
  // Group 1 (b, e) precedes group 3 (a, d); both differences are 30 levels, 30 x 1728 = 51840.
  EXPECT_THAT(rows, ElementsAre("b|1|-1", "e|1|51840", "a|0|-1", "d|0|51840"));
  EXPECT_EQ(message, "2 groups (4 files)");
}

TEST(GroupedView, FullDifferenceBeyondTheColourScale) {
  // Joined through a chain, the members can lie far apart: black and white.
  tTestDb t({{"a", Flat(0)}, {"b", Flat(255)}});
  t.db().Sortieren(SortOrderType::sotPath);
  t.db().Item(0).group_id = t.db().Item(1).group_id = 1;
  TGroupedThumbList list;
  std::string message;
  GetRegroupedList(t.db(), list, message);
  ASSERT_EQ(list.Count(), 2);
  // 255 levels x 1728 = 440640, past the colour scale.
  EXPECT_EQ(list.Objects(1)->Difference(), 440640);
  EXPECT_EQ(list.Objects(1)->GetDiffColor(), (tRGB{255, 0, 255}));
}

TEST(ResultList, ExportOverkillAndTheListBox) {
  // Records each count the list reports to the list box.
  struct Box : IThumbListBox {
    std::vector<int32_t> counts;
    void SetCount(int32_t c) override { counts.push_back(c); }
    int32_t ItemIndex() const override { return -1; }
    void SelectRow(int32_t) override {}
    void SetRedraw(bool) override {}
  } box;
  tTestDb t({{"a", Flat(9)}, {"b", Flat(9)}, {"c", Flat(9)}});
  // Only a and b are written to disk, so c does not exist as a file.
  for (const char* name : {"a", "b"}) t.dir().WriteFile(name, "x");  // c is gone
  {
    TGroupedThumbList list(&box);
    std::string message;
    DuplikateSuchen(t.db(), list, tSearchParams{}, message);
    // One count per block, not per entry.
    EXPECT_THAT(box.counts, ElementsAre(0, 3, 5));
    const std::string a = t.Path("a"), b = t.Path("b"), c = t.Path("c");
    // Blocks are separated by an empty line.
    EXPECT_EQ(ExportText(list, "\n"), a + "\n" + b + "\n" + c + "\n\n" + b + "\n" + c + "\n");
    const std::string file = t.Path("out.txt");
    ExportResultToFile(list, file);
    // The file uses CRLF line ends.
    EXPECT_EQ(testing::ReadFileBytes(file), a + "\r\n" + b + "\r\n" + c + "\r\n\r\n" + b + "\r\n" + c + "\r\n");
    // Overkill keeps the first of each block; c does not exist and stays unmarked.
    EXPECT_EQ(Overkill(list), 1);
    EXPECT_FALSE(t.db().Item(0).deletion_mark);
    EXPECT_TRUE(t.db().Item(1).deletion_mark);
    EXPECT_FALSE(t.db().Item(2).deletion_mark);
  }
  // Once the list is destroyed the box is told a count of 0.
  EXPECT_EQ(box.counts.back(), 0);
}

TEST(ResultList, ExportToAnUnwritablePlaceNamesTheFile) {
  TGroupedThumbList list;
  try {
    // The folder does not exist, so opening fails and the message must quote the path.
    ExportResultToFile(list, "/nonexistent-folder/out.txt");
    FAIL() << "no error";
  } catch (const EInfMsg& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("\"/nonexistent-folder/out.txt\""));
  }
}

}  // namespace
}  // namespace paravis
