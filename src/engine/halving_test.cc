#include "engine/halving.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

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

TEST(Halving, QuarterSumRoundsHalvesToEven) {
  const struct {
    unsigned sum;
    uint8_t expected;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {10, 2}, {14, 4}, {1020, 255}, {1018, 254}};
  for (const auto& c : cases) EXPECT_EQ(QuarterSum(c.sum), c.expected) << c.sum;
}

}  // namespace
}  // namespace paravis
