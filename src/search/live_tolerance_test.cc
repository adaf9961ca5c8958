// The search kept "up to" a loose tolerance: regrouping its pairs at a
// tolerance within the range must leave exactly what a new search at that
// tolerance leaves (blocks, differences, orientations, group ids, message),
// with every search option; the tightest preset of a pair is the first at
// which a new search finds it.
#include "search/live_tolerance.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "search/search_test_util.h"
#include "search/testing/search_thumbs.h"
#include "search/tolerance.h"

namespace paravis {
namespace {

using testing::tRec;
using testing::tTestDb;

/// `n` records: thumbs with near duplicates, a third of them turned,
/// mirrored or recoloured variants, over three folders and two sizes, a few
/// orphans; every record its own content.
std::vector<tRec> Records(uint64_t seed, int n) {
  static const auto base = testing::MakeSearchThumbs(400, 20261213, 0.15);
  static const auto variants = testing::ExpandSearchThumbs(base, 1200);
  std::mt19937_64 rng(seed);
  std::vector<tRec> out;
  for (int i = 0; i < n; ++i) {
    tRec r;
    r.path = "d" + std::to_string(rng() % 3) + "/p" + std::to_string(i) + ".jpg";
    r.thumb = rng() % 3 ? base[(seed * 37 + size_t(i)) % base.size()].thumb : variants[rng() % variants.size()].thumb;
    r.width = 100 + uint32_t(rng() % 2);
    r.crc = uint32_t(i + 1);
    r.exists = rng() % 30 != 0;
    out.push_back(std::move(r));
  }
  return out;
}

tSearchParams At(const tSearchParams& options, int32_t color, int32_t disturbance) {
  tSearchParams p = options;
  p.color_tolerance = color;
  p.disturbance_tolerance = disturbance;
  return p;
}

testing::tSnapshot NewSearch(tPVI& db, const tSearchParams& p) {
  testing::tSnapshot s = testing::Search(db, p, tSearchMethod::Fast);
  s.progress.clear();
  return s;
}

testing::tSnapshot Regrouped(tPVI& db, tLiveSearch& live, int32_t color, int32_t disturbance) {
  TGroupedThumbList list;
  std::string message;
  live.Regroup(db, color, disturbance, list, message);
  return testing::Take(db, list, message);
}

TEST(LiveTolerance, RegroupingGivesWhatANewSearchGives) {
  struct Case {
    const char* name;
    int32_t max_color, max_disturbance, trash;
    int option;  // 0 none, 1 turned and brightness, 2 inbound exclusive, 3 same dimensions, 4 declared pairs
  } cases[] = {
      {"higher", 192, 29, kTrashDefault, 0},
      {"wide, turned and brightness", 300, 144, kTrashDefault, 1},
      {"wide, inbound exclusive", 253, 144, 30000, 2},
      {"extreme disturbance, same dimensions", 46, 345, kTrashDefault, 3},
      {"general, declared pairs", 115, 86, kTrashDefault, 4},
  };
  int64_t compared = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tTestDb t(Records(uint64_t(c.option) + 1, 260));
    tSearchParams options;
    options.trash_threshold = c.trash;
    options.orientations = options.ignore_colour = c.option == 1;
    if (c.option == 2) {
      options.inbound = {t.Path("d1")};
      options.exclusive = true;
    }
    options.same_dimensions = c.option == 3;
    tNotDuplicates declared;
    testing::tTempDir dir;
    if (c.option == 4) {
      // Every third pair the loosest search finds is declared no duplicate.
      std::vector<tNotDuplicates::tPair> pairs;
      const auto live = tLiveSearch::Run(t.db(), At(options, c.max_color, c.max_disturbance));
      for (size_t i = 0; i < live->Pairs().size(); i += 3) {
        const tPVItem &a = live->Record(live->Pairs()[i].outer), &b = live->Record(live->Pairs()[i].inner);
        pairs.push_back({{a.crc, a.file_size}, {b.crc, b.file_size}});
      }
      declared = tNotDuplicates::Change((dir.path() / "n.dat").string(), pairs, {});
      options.not_duplicates = &declared;
    }
    const auto live = tLiveSearch::Run(t.db(), At(options, c.max_color, c.max_disturbance));
    ASSERT_TRUE(live->Complete());
    const int32_t colors[] = {0, 1, c.max_color / 3, c.max_color / 2 + 1, c.max_color - 1, c.max_color};
    const int32_t disturbances[] = {0, 1, c.max_disturbance / 4, c.max_disturbance / 2, c.max_disturbance};
    for (int32_t color : colors)
      for (int32_t disturbance : disturbances) {
        const auto expected = NewSearch(t.db(), At(options, color, disturbance));
        ASSERT_EQ(Regrouped(t.db(), *live, color, disturbance), expected)
            << "colour " << color << ", disturbance " << disturbance;
        compared += int64_t(expected.rows.size());
      }
    // Back and forth: a tighter step after a looser one starts afresh.
    const auto loose = NewSearch(t.db(), At(options, c.max_color, c.max_disturbance));
    Regrouped(t.db(), *live, 0, 0);
    EXPECT_EQ(Regrouped(t.db(), *live, c.max_color, c.max_disturbance), loose);
  }
  EXPECT_GT(compared, 2000);  // the settings do group many pictures
}

// The pairs a search hands over in place of its result: the same from the
// plain loop and the fast search, and a sink that says stop stops both.
TEST(LiveTolerance, BothSearchesHandOverTheSamePairs) {
  struct tSink : tPairSink {
    std::vector<std::string> pairs;
    size_t stop_after = SIZE_MAX;
    bool Pair(int64_t outer, int64_t inner, int32_t difference, uint8_t orientation) override {
      pairs.push_back(StrFormat("%lld %lld %d %d", static_cast<long long>(outer), static_cast<long long>(inner),
                                int(difference), int(orientation)));
      return pairs.size() < stop_after;
    }
  };
  tTestDb t(Records(7, 100));
  tSearchParams p = At({}, 250, 100);
  p.orientations = true;
  auto pairs = [&](tSearchMethod method, size_t stop_after) {
    tSink sink;
    sink.stop_after = stop_after;
    p.pair_sink = &sink;
    TGroupedThumbList result;
    std::string message;
    DuplikateSuchen(t.db(), result, p, message, {}, method);
    EXPECT_EQ(result.Count(), 0);
    for (int32_t i = 0; i < t.db().GetCount(); ++i) EXPECT_EQ(t.db().Item(i).group_id, 0);
    return sink.pairs;
  };
  const auto all = pairs(tSearchMethod::Reference, SIZE_MAX);
  ASSERT_GT(all.size(), 30u);
  EXPECT_EQ(pairs(tSearchMethod::Fast, SIZE_MAX), all);
  const std::vector<std::string> first(all.begin(), all.begin() + 20);
  EXPECT_EQ(pairs(tSearchMethod::Reference, 20), first);
  EXPECT_EQ(pairs(tSearchMethod::Fast, 20), first);
}

TEST(LiveTolerance, OutsideTheRangeIsRefused) {
  tTestDb t(Records(9, 60));
  const auto live = tLiveSearch::Run(t.db(), At({}, 77, 6));
  TGroupedThumbList list;
  std::string message;
  EXPECT_THROW(live->Regroup(t.db(), 78, 6, list, message), std::out_of_range);
  EXPECT_THROW(live->Regroup(t.db(), 77, 7, list, message), std::out_of_range);
  EXPECT_EQ(list.Count(), 0);
}

TEST(LiveTolerance, MarksStayOnPicturesThatStayInAGroup) {
  tTestDb t(Records(5, 260));
  const auto live = tLiveSearch::Run(t.db(), At({}, 253, 144));
  TGroupedThumbList loose, tight;
  std::string message;
  live->Regroup(t.db(), 253, 144, loose, message);
  for (int32_t i = 0; i < loose.Count(); ++i) loose.Objects(i)->Item()->deletion_mark = true;
  live->Regroup(t.db(), 30, 3, tight, message);
  ASSERT_GT(tight.Count(), 0);
  ASSERT_LT(tight.Count(), loose.Count());
  int kept = 0, dropped = 0;
  for (int32_t i = 0; i < t.db().GetCount(); ++i) {
    const tPVItem& r = t.db().Item(i);
    EXPECT_EQ(r.deletion_mark, r.group_id != 0) << r.GetFN();
    (r.group_id ? kept : dropped) += 1;
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(dropped, 0);
}

TEST(LiveTolerance, PastTheBoundTheSearchStops) {
  tTestDb t(Records(3, 200));
  const auto all = tLiveSearch::Run(t.db(), At({}, 253, 144));
  ASSERT_GT(all->Pairs().size(), 10u);
  EXPECT_EQ(tLiveSearch::Run(t.db(), At({}, 253, 144), {}, int64_t(all->Pairs().size()))->Pairs().size(),
            all->Pairs().size());
  EXPECT_THROW(tLiveSearch::Run(t.db(), At({}, 253, 144), {}, int64_t(all->Pairs().size()) - 1), tTooManyPairs);
}

// The preset named for a pair is the first (in menu order) whose own new
// search finds it; the range covers every preset.
TEST(LiveTolerance, TheTightestPresetIsTheFirstWhoseSearchFindsThePair) {
  tTestDb t(Records(11, 300));
  std::vector<std::set<std::string>> found(9);  // "outer|inner" by preset tag
  for (int tag = 1; tag <= 8; ++tag) {
    tToleranceControls tolerance;
    tolerance.ApplyPreset(tag);
    std::string reference;
    for (const auto& row : NewSearch(t.db(), At({}, tolerance.Color(), tolerance.Disturbance())).rows) {
      const std::string path = row.substr(0, row.find('|'));
      if (row.find("|-1|") != std::string::npos)
        reference = path;
      else
        found[size_t(tag)].insert(reference + "|" + path);
    }
  }
  const auto live = tLiveSearch::Run(t.db(), At({}, 253, 345));
  std::set<int> named;
  for (size_t i = 0; i < live->Pairs().size(); ++i) {
    const std::string pair =
        live->Record(live->Pairs()[i].outer).GetFN() + "|" + live->Record(live->Pairs()[i].inner).GetFN();
    int first = 0;
    for (int tag = 1; tag <= 8 && !first; ++tag)
      if (found[size_t(tag)].count(pair)) first = tag;
    ASSERT_EQ(live->TightestPreset(i), first) << pair;
    named.insert(first);
  }
  EXPECT_GE(named.size(), 4u);  // pairs first found at several presets
}

}  // namespace
}  // namespace paravis
