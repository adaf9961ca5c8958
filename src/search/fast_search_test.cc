// The fast search against the plain loop over random databases of thumbs
// made by the scaling job, with near duplicates: every preset, the extreme
// settings, the search options, every instruction set and with and without
// worker threads must give identical results and identical progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

#include "search/fast_kernels.h"
#include "search/pattern_variants.h"
#include "search/search_test_util.h"
#include "search/testing/search_thumbs.h"
#include "search/tolerance.h"

namespace paravis {
namespace {

using search_detail::tIndexUse;
using search_detail::tIsa;
using testing::tRec;
using testing::tTestDb;

const std::vector<testing::tSearchThumb>& Pool() {
  // Near duplicates for a tenth of the pool, so that databases made of a
  // part of it still hold about 2 % and more.
  static const auto pool = testing::MakeSearchThumbs(900, 20261212, 0.1);
  return pool;
}

/// A database of `n` thumbs from the pool: a random part in random order,
/// a few near duplicates again (so that every database holds some), spread
/// over four folders, with three picture sizes and a few orphans.
std::vector<tRec> RandomRecords(std::mt19937_64& rng, int n) {
  const auto& pool = Pool();
  std::vector<tRec> out;
  const size_t start = rng() % (pool.size() - size_t(n));
  for (int i = 0; i < n; ++i) {
    size_t from = start + size_t(i);
    if (rng() % 50 == 0) {
      // another copy of a record that has near duplicates
      do from = rng() % pool.size();
      while (pool[from].copy_of < 0);
    }
    tRec r;
    r.path = "d" + std::to_string(rng() % 4) + "/p" + std::to_string(i) + ".jpg";
    r.thumb = pool[from].thumb;
    r.width = 100 + uint32_t(rng() % 3);
    r.height = 100;
    r.exists = rng() % 40 != 0;
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<tSearchParams> AllSettings() {
  std::vector<tSearchParams> out;
  for (int tag = 1; tag <= 8; ++tag) {
    tToleranceControls t;
    t.ApplyPreset(tag);
    tSearchParams p;
    p.color_tolerance = t.Color();
    p.disturbance_tolerance = t.Disturbance();
    out.push_back(p);
  }
  auto extreme = [&](int32_t c, int32_t d, int32_t trash) {
    tSearchParams p;
    p.color_tolerance = c;
    p.disturbance_tolerance = d;
    p.trash_threshold = trash;
    out.push_back(p);
  };
  extreme(0, 0, kTrashDefault);
  extreme(767, 575, kTrashDefault);
  extreme(767, 575, kTrashMin);
  extreme(767, 575, kTrashMax);
  extreme(0, 575, kTrashMax);
  extreme(120, 40, 20000);
  return out;
}

TEST(FastSearch, IdenticalToTheReferenceLoop) {
  std::mt19937_64 rng(7);
  int matches = 0;
  for (int round = 0; round < 6; ++round) {
    tTestDb t(RandomRecords(rng, 180 + int(rng() % 220)));
    for (tSearchParams p : AllSettings()) {
      // Options in turn: none, inbound, inbound exclusive, same dimensions.
      const int option = int(rng() % 4);
      if (option == 1 || option == 2) p.inbound = {t.Path("d" + std::to_string(rng() % 4))};
      if (option == 2) p.exclusive = true;
      if (option == 3) p.same_dimensions = true;
      const auto expected = testing::Search(t.db(), p, tSearchMethod::Reference);
      matches += int(expected.rows.size());
      const tIsa isa = tIsa(rng() % 3);
      search_detail::ForceIsa(isa);
      search_detail::SetWorkerThreads(int(rng() % 3));
      const bool grid = rng() % 2;
      search_detail::SetIndexUse(grid ? tIndexUse::Always : tIndexUse::Never);
      const auto fast = testing::Search(t.db(), p, tSearchMethod::Fast);
      ASSERT_EQ(fast, expected) << "round " << round << ", colour " << p.color_tolerance << ", disturbance "
                                << p.disturbance_tolerance << ", trash " << p.trash_threshold << ", option " << option
                                << ", isa " << int(isa) << ", grid " << grid;
    }
  }
  search_detail::ForceIsa(tIsa::AVX2);
  search_detail::SetWorkerThreads(2);
  search_detail::SetIndexUse(tIndexUse::Auto);
  EXPECT_GT(matches, 500);  // the databases hold near matches, not only noise
}

// With turned thumbs and with brightness only: the pool's variants include
// turned, mirrored and recoloured copies of its thumbs.
TEST(FastSearch, IdenticalToTheReferenceLoopWithTheOptions) {
  static const auto variants = testing::ExpandSearchThumbs(Pool(), 1800);
  std::mt19937_64 rng(31);
  int turned = 0;
  int64_t hidden = 0;
  const std::vector<tSearchParams> settings = AllSettings();
  for (int round = 0; round < 4; ++round) {
    std::vector<tRec> records = RandomRecords(rng, 120 + int(rng() % 100));
    std::map<std::string, uint32_t> crc_of;
    for (size_t i = 0; i < records.size(); ++i) {
      if (rng() % 3 == 0) records[i].thumb = variants[rng() % variants.size()].thumb;
      records[i].crc = uint32_t(i + 1);
    }
    tTestDb t(records);
    for (const auto& r : records) crc_of[t.Path(r.path)] = r.crc;
    for (int i = 0; i < 6; ++i) {
      tSearchParams p = settings[rng() % settings.size()];
      p.orientations = i % 3 != 1;
      p.ignore_colour = i % 3 != 0;
      const int option = int(rng() % 4);  // none, inbound, inbound exclusive, same dimensions
      if (option == 1 || option == 2) p.inbound = {t.Path("d" + std::to_string(rng() % 4))};
      if (option == 2) p.exclusive = true;
      if (option == 3) p.same_dimensions = true;
      // Every other time about half of the matching pairs are declared not
      // to be duplicates.
      tNotDuplicates declared;
      int64_t hidden_reference = 0, hidden_fast = 0;
      if (i % 2) {
        std::vector<tNotDuplicates::tPair> pairs;
        std::string reference;
        for (const auto& row : testing::Search(t.db(), p, tSearchMethod::Reference).rows) {
          const std::string path = row.substr(0, row.find('|'));
          if (row.find("|-1|") != std::string::npos)
            reference = path;
          else if (rng() % 2)
            pairs.push_back({{crc_of[reference], 1000}, {crc_of[path], 1000}});
        }
        testing::tTempDir dir;
        declared = tNotDuplicates::Change((dir.path() / "n.dat").string(), pairs, {});
        p.not_duplicates = &declared;
      }
      p.hidden_pairs = &hidden_reference;
      const auto expected = testing::Search(t.db(), p, tSearchMethod::Reference);
      p.hidden_pairs = &hidden_fast;
      for (int o : expected.orientations) turned += o != 0;
      const tIsa isa = tIsa(rng() % 4);
      search_detail::ForceIsa(isa);
      search_detail::SetWorkerThreads(int(rng() % 3));
      const bool grid = rng() % 2;
      search_detail::SetIndexUse(grid ? tIndexUse::Always : tIndexUse::Never);
      ASSERT_EQ(testing::Search(t.db(), p, tSearchMethod::Fast), expected)
          << "round " << round << ", colour " << p.color_tolerance << ", disturbance " << p.disturbance_tolerance
          << ", trash " << p.trash_threshold << ", orientations " << p.orientations << ", brightness "
          << p.ignore_colour << ", option " << option << ", isa " << int(isa) << ", grid " << grid;
      EXPECT_EQ(hidden_fast, hidden_reference);
      hidden += hidden_reference;
    }
  }
  search_detail::ForceIsa(search_detail::BestIsa());
  search_detail::SetWorkerThreads(2);
  search_detail::SetIndexUse(tIndexUse::Auto);
  EXPECT_GT(turned, 20);  // matches in other orientations were met
  EXPECT_GT(hidden, 20);  // and declared pairs
}

// Databases large enough that the grid over two projections holds many
// records per cell and rules out most pairs: thumbs of the pool turned,
// mirrored and recoloured, in random order with orphans and repeats.
TEST(FastSearch, TheGridGivesTheReferenceResult) {
  static const auto thumbs = testing::ExpandSearchThumbs(Pool(), 3600);
  std::mt19937_64 rng(41);
  std::vector<tRec> records;
  for (int i = 0; i < 3000; ++i) {
    tRec r;
    r.path = "d" + std::to_string(rng() % 4) + "/p" + std::to_string(i) + ".jpg";
    r.thumb = thumbs[rng() % thumbs.size()].thumb;
    r.width = 100 + uint32_t(rng() % 2);
    r.height = 100;
    r.exists = rng() % 40 != 0;
    records.push_back(std::move(r));
  }
  tTestDb t(records);
  std::vector<tSearchParams> settings;
  for (int tag : {1, 2, 3, 4, 7}) settings.push_back(AllSettings()[size_t(tag - 1)]);
  settings.push_back(AllSettings().back());  // colour 120, disturbance 40, trash 20000
  tSearchParams low_trash;
  low_trash.color_tolerance = 767;
  low_trash.disturbance_tolerance = 575;
  low_trash.trash_threshold = 3000;
  settings.push_back(low_trash);
  int matches = 0, option = 0;
  for (tSearchParams p : settings) {
    if (option == 1 || option == 2) p.inbound = {t.Path("d" + std::to_string(rng() % 4))};
    if (option == 2) p.exclusive = true;
    if (option == 3) p.same_dimensions = true;
    const auto expected = testing::Search(t.db(), p, tSearchMethod::Reference);
    matches += int(expected.rows.size());
    for (tIndexUse use : {tIndexUse::Always, tIndexUse::Auto}) {
      search_detail::SetIndexUse(use);
      search_detail::SetWorkerThreads(int(rng() % 3));
      ASSERT_EQ(testing::Search(t.db(), p, tSearchMethod::Fast), expected)
          << "colour " << p.color_tolerance << ", disturbance " << p.disturbance_tolerance << ", trash "
          << p.trash_threshold << ", option " << option << ", use " << int(use);
      if (use == tIndexUse::Always) {
        // At small tolerances most pairs never reach the kernels.
        const auto c = search_detail::LastCounters();
        EXPECT_TRUE(c.indexed);
        if (p.color_tolerance <= 77 && p.inbound.empty() && !p.same_dimensions) {
          EXPECT_LT(c.pairs, 3000 * 2999 / 4) << p.color_tolerance;
        }
      }
    }
    option = (option + 1) % 4;
  }
  search_detail::SetIndexUse(tIndexUse::Auto);
  search_detail::SetWorkerThreads(2);
  EXPECT_GT(matches, 300);
}

// The grid with turned thumbs: the cells around each orientation of an
// outer record (its quarters exchanged).
TEST(FastSearch, TheGridFindsTurnedCopies) {
  static const auto thumbs = testing::ExpandSearchThumbs(Pool(), 3600);
  std::mt19937_64 rng(43);
  std::vector<tRec> records;
  for (int i = 0; i < 1200; ++i) {
    tRec r;
    r.path = "d/p" + std::to_string(i) + ".jpg";
    // A quarter are turned or mirrored copies of an earlier record.
    r.thumb = i > 0 && rng() % 4 == 0 ? OrientBitmap(records[rng() % records.size()].thumb, tOrientation(rng() % 8))
                                      : thumbs[rng() % thumbs.size()].thumb;
    records.push_back(std::move(r));
  }
  tTestDb t(records);
  int turned = 0;
  for (int tag : {2, 3}) {
    tSearchParams p = AllSettings()[size_t(tag - 1)];
    p.orientations = true;
    const auto expected = testing::Search(t.db(), p, tSearchMethod::Reference);
    for (int o : expected.orientations) turned += o != 0;
    search_detail::SetIndexUse(tIndexUse::Always);
    ASSERT_EQ(testing::Search(t.db(), p, tSearchMethod::Fast), expected) << "colour " << p.color_tolerance;
    // Pairs count once per orientation that meets them.
    EXPECT_LT(search_detail::LastCounters().pairs, 8 * 1200 * 1199 / 2 / 2);
  }
  search_detail::SetIndexUse(tIndexUse::Auto);
  EXPECT_GT(turned, 50);
}

TEST(FastSearch, EveryInstructionSetGivesTheReferenceResult) {
  std::mt19937_64 rng(23);
  tTestDb t(RandomRecords(rng, 260));
  for (const tSearchParams& p : AllSettings()) {
    const auto expected = testing::Search(t.db(), p, tSearchMethod::Reference);
    for (tIsa isa : {tIsa::Scalar, tIsa::SSE41, tIsa::AVX2, tIsa::AVX512}) {
      const tIsa used = search_detail::ForceIsa(isa);
      ASSERT_EQ(testing::Search(t.db(), p, tSearchMethod::Fast), expected)
          << "colour " << p.color_tolerance << ", disturbance " << p.disturbance_tolerance << ", trash "
          << p.trash_threshold << ", isa " << int(used);
    }
  }
  search_detail::ForceIsa(search_detail::BestIsa());
}

TEST(FastSearch, StopsAtTheSameReport) {
  std::mt19937_64 rng(11);
  tTestDb t(RandomRecords(rng, 300));
  tSearchParams p;
  p.color_tolerance = 767;
  p.disturbance_tolerance = 575;
  for (tSearchParams q : {p, AllSettings()[2]})
    for (int stop_at : {1, 2, 40, 150, 299}) {
      const auto expected = testing::Search(t.db(), q, tSearchMethod::Reference, stop_at);
      for (tIndexUse use : {tIndexUse::Never, tIndexUse::Always}) {
        search_detail::SetIndexUse(use);
        const auto fast = testing::Search(t.db(), q, tSearchMethod::Fast, stop_at);
        ASSERT_EQ(fast, expected) << stop_at << ", colour " << q.color_tolerance << ", use " << int(use);
      }
    }
  search_detail::SetIndexUse(tIndexUse::Auto);
}

// The exact comparison reads the rows where they lie (row r a stride after
// row r - 1, as in the pattern memory, or packed): every instruction set
// decides as the scalar loop does, on pairs from equal to opposite, at the
// limits of every setting.
TEST(FastSearch, TheExactComparisonOnRowsAgreesForEveryInstructionSet) {
  std::mt19937_64 rng(53);
  constexpr std::ptrdiff_t kStride = 200;  // the inner pattern's rows lie apart
  std::vector<uint8_t> a(kPatternBytes), b(size_t(kStride) * kPatternRows);
  int accepted = 0, rejected = 0;
  for (int round = 0; round < 400; ++round) {
    // Near copies with a few disturbed pixels, noise, and the extremes.
    const int kind = round % 4;
    for (auto& v : a) v = kind == 3 ? 255 : uint8_t(rng());
    for (int row = 0; row < kPatternRows; ++row)
      for (int i = 0; i < kPatternBytesPerRow; ++i) {
        const int va = a[size_t(row * kPatternBytesPerRow + i)];
        int vb = kind == 0 ? va + int(rng() % 7) - 3 : kind == 1 ? int(rng() % 256) : kind == 2 ? va : 0;
        if (kind == 2 && rng() % 40 == 0) vb = 255 - va;
        b[size_t(row * kStride + i)] = uint8_t(std::clamp(vb, 0, 255));
      }
    for (const tSearchParams& p : AllSettings()) {
      const auto l = search_detail::MakeLimits(p.color_tolerance, p.trash_threshold, p.disturbance_tolerance);
      int32_t expected_difference = -1;
      const bool expected =
          search_detail::ExactFor(0)(a.data(), kPatternBytesPerRow, b.data(), kStride, l, expected_difference);
      (expected ? accepted : rejected)++;
      for (int isa = 1; isa <= int(search_detail::BestIsa()); ++isa) {
        int32_t difference = -1;
        ASSERT_EQ(search_detail::ExactFor(isa)(a.data(), kPatternBytesPerRow, b.data(), kStride, l, difference),
                  expected)
            << "round " << round << ", isa " << isa << ", colour " << p.color_tolerance;
        if (expected) {
          EXPECT_EQ(difference, expected_difference);
        }
      }
    }
  }
  EXPECT_GT(accepted, 200);
  EXPECT_GT(rejected, 200);
}

// Progress and "stop process" are answered in every part of the search, also
// where it works long between two reports (reading the patterns, building
// the grid, waiting for the pairs of the next outer records, writing the
// groups): a stop there ends the search at once.
TEST(FastSearch, AStopIsAnsweredInEveryPart) {
  using search_detail::tPhase;
  static const auto thumbs = testing::ExpandSearchThumbs(Pool(), 3600);
  std::vector<tRec> records;
  for (int i = 0; i < 20000; ++i) {
    tRec r;
    r.path = "d/p" + std::to_string(i) + ".jpg";
    r.thumb = thumbs[size_t(i * 7) % thumbs.size()].thumb;
    records.push_back(std::move(r));
  }
  tTestDb t(records);
  tSearchParams p = AllSettings()[2];
  search_detail::SetIndexUse(tIndexUse::Always);
  search_detail::SetHeartbeatInterval(std::chrono::milliseconds(0));
  const auto full = testing::Search(t.db(), p, tSearchMethod::Fast);
  ASSERT_GT(full.rows.size(), 100u);
  for (tPhase phase : {tPhase::Preparing, tPhase::Grid, tPhase::Pairs, tPhase::Grouping}) {
    // Stops at the third report that repeats the one before it in `phase`.
    int repeats = 0;
    bool stopped = false;
    std::vector<std::string> after;  // reports after the stop
    std::string last;
    TGroupedThumbList list;
    std::string message;
    DuplikateSuchen(
        t.db(), list, p, message,
        [&](uint8_t, bool& abort, int64_t pos, int64_t max) {
          const std::string report = std::to_string(pos) + "/" + std::to_string(max);
          if (stopped) after.push_back(report);
          if (!stopped && report == last && search_detail::CurrentPhase() == phase && ++repeats == 3) {
            abort = true;
            stopped = true;
          }
          last = report;
        },
        tSearchMethod::Fast);
    ASSERT_TRUE(stopped) << int(phase);
    if (phase == tPhase::Grouping) {
      EXPECT_EQ(list.Count(), int32_t(full.rows.size()));  // nothing left to stop
      continue;
    }
    // After the stop only the closing report.
    EXPECT_EQ(after, std::vector<std::string>{"0/0"}) << int(phase);
    if (phase == tPhase::Pairs) {
      EXPECT_LT(list.Count(), int32_t(full.rows.size()));
    } else {
      EXPECT_EQ(list.Count(), 0) << int(phase);
      EXPECT_EQ(message, GroupsMessage(0, 0));
    }
  }
  EXPECT_EQ(search_detail::CurrentPhase(), tPhase::Idle);
  search_detail::SetHeartbeatInterval(std::chrono::milliseconds(50));
  search_detail::SetIndexUse(tIndexUse::Auto);
}

}  // namespace
}  // namespace paravis
