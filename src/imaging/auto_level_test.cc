#include "imaging/auto_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/einfmsg.h"

namespace paravis {
namespace {

/// Pixel data from (value, count) runs: blue takes the values, green the same
/// values in reverse order, red their mirror 255 - v.
std::vector<uint8_t> Pixels(const std::vector<std::pair<int, int>>& runs) {
  std::vector<uint8_t> blue;
  for (auto [value, count] : runs) blue.insert(blue.end(), count, static_cast<uint8_t>(value));
  std::vector<uint8_t> data;
  for (size_t i = 0; i < blue.size(); ++i) {
    data.push_back(blue[i]);
    data.push_back(blue[blue.size() - 1 - i]);
    data.push_back(static_cast<uint8_t>(255 - blue[i]));
  }
  return data;
}

TEST(AutoLevel, BoundsScalesAndMapping) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> runs;
    int low, high;
    double scale;
    std::vector<std::pair<int, int>> mapped;  // blue value -> result
  };
  const Case cases[] = {
      // One value: nothing to stretch, the channel becomes black.
      {"grey", {{128, 50}}, 128, 128, 256.0, {{128, 0}}},
      // Already spanning 0..255 with more than 1 % at both ends: unchanged.
      {"full range",
       {{0, 2}, {1, 24}, {77, 24}, {200, 24}, {254, 24}, {255, 2}},
       0,
       255,
       1.0,
       {{0, 0}, {1, 1}, {77, 77}, {200, 200}, {255, 255}}},
      // Exactly 1 % at each end sets the bound there.
      {"one percent", {{10, 1}, {100, 98}, {200, 1}}, 10, 200, 256.0 / 191, {{10, 0}, {100, 121}, {200, 255}}},
      // 0.5 % at 5 is not enough; with the pixel at 10 the sum reaches 1 %.
      {"running sum",
       {{5, 1}, {10, 1}, {100, 196}, {190, 1}, {200, 1}},
       10,
       190,
       256.0 / 181,
       {{5, 0}, {10, 0}, {100, 127}, {190, 255}, {200, 255}}},
      {"nothing counted", {}, 0, 255, 1.0, {{0, 0}, {255, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> data = Pixels(c.runs);
    tAutoLevel al;
    al.FeedData(data.data(), data.size() / 3);
    al.Calculate(1);
    EXPECT_TRUE(al.calculated());
    EXPECT_EQ(al.low(0), c.low);
    EXPECT_EQ(al.high(0), c.high);
    EXPECT_EQ(al.scale(0), c.scale);
    EXPECT_EQ(al.low(1), c.low);  // same histogram in another order
    EXPECT_EQ(al.high(1), c.high);
    EXPECT_EQ(al.low(2), 255 - c.high);  // mirrored histogram
    EXPECT_EQ(al.high(2), 255 - c.low);
    for (auto [v, expected] : c.mapped) {
      uint8_t px[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
      al.ModifyData(px, 1);
      EXPECT_EQ(px[0], expected) << "value " << v;
      EXPECT_EQ(px[1], expected) << "value " << v;
    }
  }
}

// The unrolled counting and the counting in pairs against one counter per
// byte: random and extreme pictures, pixel counts that are no multiple of the
// four counter sets or of a pixel pair, and counts fed in pieces (of an odd
// number of pixels too), and a counter in pairs used again; large counts take
// the pairs in FeedData itself.
TEST(AutoLevel, CountsEveryByteOnce) {
  std::mt19937 rng(31);
  const struct {
    const char* name;
    std::function<uint8_t(size_t)> byte;
  } pictures[] = {
      {"random", [&](size_t) { return static_cast<uint8_t>(rng()); }},
      {"all 0", [](size_t) { return uint8_t{0}; }},
      {"all 255", [](size_t) { return uint8_t{255}; }},
      {"one bright pixel", [](size_t i) { return i / 3 == 4 ? uint8_t{255} : uint8_t{7}; }},
      {"runs", [](size_t i) { return static_cast<uint8_t>(i / 3 / 5 % 3 * 100 + i % 3); }},
  };
  for (const auto& picture : pictures)
    for (size_t pixels :
         {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{7}, size_t{1001}, size_t{tPairCounter::kPays + 3}}) {
      SCOPED_TRACE(testing::Message() << picture.name << ", " << pixels << " pixels");
      std::vector<uint8_t> data(pixels * 3);
      for (size_t i = 0; i < data.size(); ++i) data[i] = picture.byte(i);
      uint64_t expected[3][256] = {};
      for (size_t i = 0; i < data.size(); ++i) ++expected[i % 3][data[i]];
      tAutoLevel whole, pieces, pairs;
      whole.FeedData(data.data(), pixels);
      tPairCounter counter;
      for (size_t at = 0; at < pixels;) {
        const size_t n = std::min<size_t>(pixels - at, 1 + rng() % (pixels > 10000 ? 60000 : 6));
        pieces.FeedData(data.data() + at * 3, n);
        counter.Feed(data.data() + at * 3, n);
        at += n;
      }
      pairs.FeedData(data.data(), 1);  // what the counter adds to
      counter.AddTo(pairs);
      ++expected[0][data[0]], ++expected[1][data[1]], ++expected[2][data[2]];
      for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
          const uint64_t once = expected[c][v] - (data[c] == v);
          ASSERT_EQ(whole.histogram(c, v), once) << "channel " << c << " value " << v;
          ASSERT_EQ(pieces.histogram(c, v), once) << "channel " << c << " value " << v;
          ASSERT_EQ(pairs.histogram(c, v), expected[c][v]) << "channel " << c << " value " << v;
        }
      // The counter starts over after adding up: the same picture again
      // counts once, nothing of the first round left in its tables.
      counter.Feed(data.data(), pixels);
      tAutoLevel again;
      counter.AddTo(again);
      for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
          ASSERT_EQ(again.histogram(c, v), expected[c][v] - (data[c] == v)) << "channel " << c << " value " << v;
    }
}

TEST(AutoLevel, ModifyDataCalculatesWhenStale) {
  // Never calculated: ModifyData calculates with 1 % itself.
  std::vector<uint8_t> grey = Pixels({{90, 10}});
  tAutoLevel al;
  al.FeedData(grey.data(), 10);
  al.ModifyData(grey.data(), 10);
  EXPECT_TRUE(al.calculated());
  EXPECT_EQ(grey, std::vector<uint8_t>(30, 0));

  // Feeding after a calculation makes the old bounds stale.
  std::vector<uint8_t> more = Pixels({{0, 1000}, {255, 1000}});
  al.FeedData(more.data(), more.size() / 3);
  EXPECT_FALSE(al.calculated());
  uint8_t px[3] = {90, 90, 90};
  al.ModifyData(px, 1);
  EXPECT_EQ(px[0], 90);

  al.ClearData();
  EXPECT_EQ(al.histogram(0, 0), 0u);
  EXPECT_FALSE(al.calculated());
}

TEST(AutoLevel, CalculateRefusesPercentOutsideRange) {
  tAutoLevel al;
  EXPECT_THROW(al.Calculate(50.5), std::invalid_argument);
  EXPECT_THROW(al.Calculate(-1), std::invalid_argument);
}

TEST(AutoLevel, FingerprintRoundsAndClosesGaps) {
  // Blue: counts 8, 1, 3, 5, 7 give 100, 12.5, 37.5, 62.5, 87.5 -> ties to even,
  // the gaps between them are filled with the mean of their neighbours.
  // Green: the walk up from 0 and the walk down from 255 meet between 200 and 210.
  // Red: the borders b[-1] = b[0] and b[256] = b[255].
  const std::map<int, int> counts[3] = {
      {{0, 8}, {1, 1}, {3, 3}, {5, 5}, {7, 7}},
      {{100, 8}, {200, 8}, {210, 8}},
      {{1, 12}, {254, 12}},
  };
  const std::map<int, int> expected[3] = {
      {{0, 100},
       {1, 12},
       {2, 25},
       {3, 38},
       {4, 50},
       {5, 62},
       {6, 75},
       {7, 88},
       {8, 44},
       {9, 22},
       {10, 11},
       {11, 5},
       {12, 2},
       {13, 1}},
      {{94, 1},   {95, 3},    {96, 6},    {97, 12},  {98, 25},  {99, 50},  {100, 100}, {101, 50}, {102, 25},
       {103, 12}, {104, 6},   {105, 3},   {106, 1},  {194, 1},  {195, 3},  {196, 6},   {197, 12}, {198, 25},
       {199, 50}, {200, 100}, {201, 50},  {202, 25}, {203, 13}, {204, 1},  {205, 3},   {206, 6},  {207, 12},
       {208, 25}, {209, 50},  {210, 100}, {211, 50}, {212, 25}, {213, 12}, {214, 6},   {215, 3},  {216, 1}},
      {{0, 50},
       {1, 100},
       {2, 50},
       {3, 25},
       {4, 12},
       {5, 6},
       {6, 3},
       {7, 1},
       {248, 1},
       {249, 3},
       {250, 6},
       {251, 12},
       {252, 25},
       {253, 50},
       {254, 100},
       {255, 50}},
  };
  std::vector<uint8_t> channel[3];
  for (int c = 0; c < 3; ++c)
    for (auto [v, n] : counts[c]) channel[c].insert(channel[c].end(), n, static_cast<uint8_t>(v));
  std::vector<uint8_t> data;
  for (size_t i = 0; i < 24; ++i)
    for (int c = 0; c < 3; ++c) data.push_back(channel[c][i]);

  tAutoLevel al;
  al.FeedData(data.data(), 24);
  const tHisID id = al.GetHisID();
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 256; ++k) {
      auto it = expected[c].find(k);
      EXPECT_EQ(id[c * 256 + k], it == expected[c].end() ? 0 : it->second) << "channel " << c << " value " << k;
    }
}

TEST(AutoLevel, EmptyHistogramHasNoFingerprint) {
  tAutoLevel al;
  EXPECT_THROW(al.GetHisID(), EInfMsg);
  al.FeedData(nullptr, 0);
  EXPECT_THROW(al.GetHisID(), EInfMsg);
}

}  // namespace
}  // namespace paravis
