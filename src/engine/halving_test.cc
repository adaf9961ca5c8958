#include "engine/halving.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "engine/thread_zoomwell.h"

namespace paravis {
namespace {

// The vector version must give exactly the plain version's bytes: for every
// width (blocks of 21 pixels and the rest done plainly), for rows that end
// right behind the pixels read, and for level maps of every shape.
TEST(Halving, VectorAndPlainGiveTheSameBytes) {
  if (!halving_impl::HaveVector()) GTEST_SKIP() << "no AVX-512 VBMI here";
  std::mt19937 rng(7);
  tLevelMap identity{}, random{}, steep{};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      identity[c][v] = uint8_t(v);
      random[c][v] = uint8_t(rng());
      steep[c][v] = uint8_t(v < 100 ? 0 : v > 150 ? 255 : (v - 100) * 5);
    }
  // Null: the halving without levels.
  for (const tLevelMap* map : std::initializer_list<const tLevelMap*>{nullptr, &identity, &random, &steep}) {
    for (uint32_t width : {1u, 20u, 21u, 22u, 42u, 63u, 100u, 2000u}) {
      // Source rows of exactly 2 x width pixels: the vector loop must stop
      // before reading past them.
      const size_t bytes = size_t{width} * 6;
      std::vector<uint8_t> r0(bytes), r1(bytes);
      for (auto& b : r0) b = uint8_t(rng());
      for (auto& b : r1) b = uint8_t(rng());
      std::vector<uint8_t> plain(size_t{width} * 3), vector(size_t{width} * 3 + 1, 0xEE);
      halving_impl::Plain(r0.data(), r1.data(), plain.data(), 0, width, map);
      const uint32_t done = halving_impl::Vector(r0.data(), r1.data(), vector.data(), width, bytes, map);
      EXPECT_EQ(done % 21, 0u);
      EXPECT_LE(size_t{done} * 6 + (done ? 2 : 0), bytes + 2);
      halving_impl::Plain(r0.data(), r1.data(), vector.data(), done, width, map);
      EXPECT_EQ(vector.back(), 0xEE) << "wrote past the row, width " << width;
      vector.pop_back();
      EXPECT_EQ(vector, plain) << "width " << width;
    }
  }
}

// The levels alone: the vector steps of 21 pixels and the plain rest give
// the plain bytes, in place and into another row, and write nothing past it.
TEST(Halving, MappedPixelsEqualThePlainLoop) {
  if (!halving_impl::HaveVector()) GTEST_SKIP() << "no AVX-512 VBMI here";
  std::mt19937 rng(11);
  tLevelMap map{};
  for (auto& channel : map)
    for (auto& v : channel) v = uint8_t(rng());
  for (size_t pixels : {size_t{0}, size_t{1}, size_t{20}, size_t{21}, size_t{22}, size_t{64}, size_t{4001}}) {
    std::vector<uint8_t> in(pixels * 3);
    for (auto& b : in) b = uint8_t(rng());
    std::vector<uint8_t> plain(pixels * 3), out(pixels * 3 + 1, 0xEE), in_place = in;
    halving_impl::MapPlain(in.data(), plain.data(), 0, pixels, map);
    const size_t done = halving_impl::MapVector(in.data(), out.data(), pixels, map);
    EXPECT_EQ(done % 21, 0u);
    EXPECT_GE(done + 21, pixels + 1) << pixels;
    halving_impl::MapPlain(in.data(), out.data(), done, pixels, map);
    EXPECT_EQ(out.back(), 0xEE) << "wrote past the row, " << pixels << " pixels";
    out.pop_back();
    EXPECT_EQ(out, plain) << pixels << " pixels";
    MapPixels(in_place.data(), in_place.data(), pixels, map);
    EXPECT_EQ(in_place, plain) << pixels << " pixels, in place";
  }
}

// The general pass: the vector steps give the plain bytes for reductions of
// every ratio down to a half (and enlargements), with and without levels,
// for rows that end right behind the last source pixel, and write nothing
// past the row.
TEST(Halving, BlendedRowsEqualThePlainLoop) {
  if (!halving_impl::HaveVector()) GTEST_SKIP() << "no AVX-512 VBMI here";
  std::mt19937 rng(5);
  tLevelMap steep{};
  for (auto& channel : steep)
    for (int v = 0; v < 256; ++v) channel[v] = uint8_t(v < 60 ? 0 : v > 200 ? 255 : (v - 60) * 255 / 140);
  for (const tLevelMap* map : std::initializer_list<const tLevelMap*>{nullptr, &steep}) {
    for (uint32_t source : {1u, 7u, 25u, 63u, 101u, 3999u}) {
      for (uint32_t width : {1u, 8u, 13u, (source + 1) / 2, source - source / 3, source, source + 5}) {
        if (width == 0 || width * 2 < source) continue;
        tBlendColumns columns;
        for (uint32_t x = 0; x < width; ++x) {
          const tInterpolation t = InterpolationsWerte(source, width, x);
          columns.Add(t.lower, t.upper, t.lower_weight, t.upper_weight);
        }
        columns.PrepareSteps();
        const size_t bytes = size_t{source} * 3;
        std::vector<uint8_t> r0(bytes), r1(bytes);
        for (auto& b : r0) b = uint8_t(rng());
        for (auto& b : r1) b = uint8_t(rng());
        const double row_lower = 0.3125 + 0.01 * (rng() % 50), row_upper = 1.0 - row_lower;
        std::vector<uint8_t> plain(size_t{width} * 3), vector(size_t{width} * 3 + 1, 0xEE);
        halving_impl::BlendPlain(r0.data(), r1.data(), plain.data(), 0, width, columns, row_lower, row_upper, map);
        const uint32_t done = halving_impl::BlendVector(r0.data(), r1.data(), bytes, vector.data(), width, columns,
                                                        row_lower, row_upper, map);
        EXPECT_GE(done + 8, width + 1);
        halving_impl::BlendPlain(r0.data(), r1.data(), vector.data(), done, width, columns, row_lower, row_upper, map);
        EXPECT_EQ(vector.back(), 0xEE) << "wrote past the row, " << source << " -> " << width;
        vector.pop_back();
        EXPECT_EQ(vector, plain) << source << " -> " << width << (map ? " with levels" : "");
      }
    }
  }
}

// The tests of a border line: sums per channel and the distance check in
// vector steps and the plain rest against the plain loops, for lines that
// are near their values everywhere, and that leave them at one byte of any
// channel at the start, in a vector step or in the rest.
TEST(Halving, LineSumsAndDistancesEqualThePlainLoops) {
  if (!halving_impl::HaveVector()) GTEST_SKIP() << "no AVX-512 VBMI here";
  std::mt19937 rng(3);
  const std::array<int, 3> value = {40, 128, 230};
  const int tolerance = 22;
  for (size_t pixels : {size_t{1}, size_t{20}, size_t{21}, size_t{43}, size_t{4000}}) {
    std::vector<uint8_t> line(pixels * 3);
    for (size_t i = 0; i < line.size(); ++i)
      line[i] = uint8_t(value[i % 3] - tolerance + int(rng() % (2 * tolerance + 1)));
    std::array<uint64_t, 3> plain{};
    halving_impl::SumsPlain(line.data(), 0, pixels, plain);
    EXPECT_EQ(ChannelSums(line.data(), pixels), plain) << pixels;
    EXPECT_TRUE(AllNear(line.data(), pixels, value, tolerance)) << pixels;
    for (size_t at : {size_t{0}, size_t{4}, pixels * 3 / 2, pixels * 3 - 1}) {
      if (at >= line.size()) continue;
      std::vector<uint8_t> off = line;
      off[at] = uint8_t(value[at % 3] + (value[at % 3] > 128 ? -tolerance - 1 : tolerance + 1));
      EXPECT_FALSE(AllNear(off.data(), pixels, value, tolerance)) << pixels << " pixels, byte " << at;
      EXPECT_EQ(halving_impl::NearPlain(off.data(), 0, pixels, value, tolerance), false);
    }
  }
}

TEST(Halving, QuarterSumRoundsHalvesToEven) {
  const struct {
    unsigned sum;
    uint8_t expected;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {10, 2}, {14, 4}, {1020, 255}, {1018, 254}};
  for (const auto& c : cases) EXPECT_EQ(QuarterSum(c.sum), c.expected) << c.sum;
}

}  // namespace
}  // namespace paravis
