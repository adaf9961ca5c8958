#include "imaging/bmp_utils.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "imaging/testing/filled_bitmap.h"
#include "support/einfmsg.h"

namespace paravis {
namespace {

using testing::Filled;

tBitmap24 FromBytes(uint32_t w, uint32_t h, std::vector<uint8_t> bytes) {
  tBitmap24 bmp(w, h);
  bmp.pixels().assign(bytes.begin(), bytes.end());
  return bmp;
}

std::vector<uint8_t> PixelAt(const tBitmap24& bmp, uint32_t x, uint32_t y) {
  const uint8_t* p = bmp.Pixel(x, y);
  return {p[0], p[1], p[2]};
}

struct Report {
  tProgressStage stage;
  int percent;
  std::string text;
  bool operator==(const Report&) const = default;
};

TEST(DoAutoLeveling, StretchesEachChannelAndReportsProgress) {
  // 2 x 35 pixels: blue runs 0..69 (the darkest and brightest 1 % are one
  // value each), green is one value, red already spans 0..255.
  tBitmap24 bmp(2, 35);
  for (uint32_t i = 0; i < 70; ++i) {
    uint8_t* p = bmp.pixels().data() + i * 3;
    p[0] = static_cast<uint8_t>(i);
    p[1] = 40;
    p[2] = i < 35 ? 0 : 255;
  }
  std::vector<Report> reports;
  DoAutoLeveling(bmp, [&](tProgressStage s, int pct, std::string_view text) {
    reports.push_back({s, pct, std::string(text)});
  });
  // Blue: low 0, high 69, scale 256 / 70.
  EXPECT_EQ(PixelAt(bmp, 0, 0), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(PixelAt(bmp, 1, 17), (std::vector<uint8_t>{128, 0, 255}));  // 35 * 256 / 70
  EXPECT_EQ(PixelAt(bmp, 1, 34), (std::vector<uint8_t>{252, 0, 255}));  // 69 * 256 / 70 = 252.3
  const std::vector<Report> expected = {
      {tProgressStage::Starting, 0, ""},
      {tProgressStage::Running, 0, "AutoLevel 1/2"},
      {tProgressStage::Running, 45, "AutoLevel 1/2"},  // row 32: 32 * 50 div 35
      {tProgressStage::Running, 50, "AutoLevel 2/2"},
      {tProgressStage::Running, 95, "AutoLevel 2/2"},
      {tProgressStage::Ending, 100, ""},
  };
  EXPECT_EQ(reports, expected);
}

TEST(DoAutoLeveling, EndsProgressWhenInterrupted) {
  tBitmap24 bmp = Filled(4, 64, 1, 2, 3);
  std::vector<tProgressStage> stages;
  auto progress = [&](tProgressStage s, int pct, std::string_view) {
    stages.push_back(s);
    if (pct == 50) throw std::runtime_error("cancelled");
  };
  EXPECT_THROW(DoAutoLeveling(bmp, progress), std::runtime_error);
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.back(), tProgressStage::Ending);

  tBitmap24 empty;
  DoAutoLeveling(empty);  // no rows, no division by zero
}

TEST(BuildDifferenceBitmap, AbsoluteDifferenceAndLevelling) {
  const tBitmap24 a = FromBytes(2, 1, {10, 20, 30, 200, 100, 0});
  const tBitmap24 b = FromBytes(2, 1, {30, 20, 10, 0, 100, 200});
  tBitmap24 diff(2, 1);
  BuildDifferenceBitmap(a, b, diff, false);
  EXPECT_EQ(diff.pixels(), (tPixelVector{20, 0, 20, 200, 0, 200}));

  // Levelled: blue and red 20..200 stretch to 0..255, green (all 0) stays 0.
  tBitmap24 levelled;  // an empty target takes the size of the inputs
  BuildDifferenceBitmap(a, b, levelled, true);
  EXPECT_EQ(levelled.width(), 2u);
  EXPECT_EQ(levelled.pixels(), (tPixelVector{0, 0, 0, 255, 0, 255}));
}

TEST(BuildDifferenceBitmap, SizeMismatchChangesNothing) {
  const tBitmap24 a = Filled(3, 2, 1, 1, 1);
  tBitmap24 target = Filled(3, 2, 9, 9, 9);
  const tBitmap24 before = target;
  try {
    BuildDifferenceBitmap(a, Filled(2, 3, 0, 0, 0), target, false);
    FAIL() << "no error";
  } catch (const EInfMsg& e) {
    EXPECT_STREQ(e.what(), "Bitmap-Sizes do not match! (B1:3x2 B2:2x3 Dif: 3x2)");
  }
  tBitmap24 wrong_target = Filled(1, 1, 9, 9, 9);
  EXPECT_THROW(BuildDifferenceBitmap(a, a, wrong_target, false), EInfMsg);
  EXPECT_EQ(target, before);
  EXPECT_EQ(wrong_target, Filled(1, 1, 9, 9, 9));
}

TEST(MergeBMPs, CoversBothAndHalvesWhereOnlyOneIs) {
  const tBitmap24 m = MergeBMPs(Filled(10, 10, 101, 7, 255), Filled(20, 5, 60, 3, 255));
  ASSERT_EQ(m.width(), 20u);
  ASSERT_EQ(m.height(), 10u);
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 20; ++x) {
      const bool in_a = x < 10, in_b = y < 5;
      std::vector<uint8_t> want = in_a && in_b ? std::vector<uint8_t>{80, 5, 255}
                                  : in_a       ? std::vector<uint8_t>{50, 3, 127}
                                  : in_b       ? std::vector<uint8_t>{30, 1, 127}
                                               : std::vector<uint8_t>{0, 0, 0};
      ASSERT_EQ(PixelAt(m, x, y), want) << x << "," << y;
    }
}

TEST(EnsurePicIsBMP, TransparentPixelsTakeTheBackground) {
  tPicture pic;
  pic.bitmap = FromBytes(4, 1, {0, 0, 0, 10, 20, 30, 0, 100, 200, 50, 50, 50});
  pic.alpha = {0, 255, 128, 0};
  EXPECT_TRUE(EnsurePicIsBMP(pic, tRGBColor{255, 255, 255, false}));
  EXPECT_TRUE(pic.alpha.empty());
  // Half-covered: round((v * 128 + 255 * 127) / 255).
  EXPECT_EQ(pic.bitmap.pixels(), (tPixelVector{255, 255, 255, 10, 20, 30, 127, 177, 227, 255, 255, 255}));

  tPicture opaque{FromBytes(1, 1, {1, 2, 3}), {}};
  EnsurePicIsBMP(opaque, tRGBColor{0, 0, 0, false});
  EXPECT_EQ(opaque.bitmap.pixels(), (tPixelVector{1, 2, 3}));

  tPicture broken{FromBytes(1, 1, {1, 2, 3}), {0, 0}};
  EXPECT_THROW(EnsurePicIsBMP(broken, tRGBColor{0, 0, 0, false}), std::invalid_argument);
}

TEST(ColorBlend, RoundsHalvesToEven) {
  struct Case {
    tRGBColor c1, c2;
    double fraction;
    tRGBColor want;
  };
  const Case cases[] = {
      {{0, 255, 0, false}, {255, 255, 0, false}, 0.5, {128, 255, 0, false}},    // 127.5 -> 128
      {{0, 0, 0, false}, {1, 3, 5, false}, 0.5, {0, 2, 2, false}},              // .5 -> even
      {{255, 255, 255, false}, {0, 2, 0, false}, 0.5, {127, 129, 127, false}},  // -127.5, -126.5
      {{10, 20, 30, false}, {200, 100, 0, false}, 0.0, {10, 20, 30, false}},
      {{10, 20, 30, false}, {200, 100, 0, false}, 1.0, {200, 100, 0, false}},
      {{0, 100, 200, false}, {200, 100, 0, false}, 2.0, {255, 100, 0, false}},  // limited
  };
  for (const Case& c : cases) EXPECT_EQ(ColorBlend(c.c1, c.c2, c.fraction), c.want) << c.fraction;
  EXPECT_TRUE(ColorBlend({0, 0, 0, false}, {9, 9, 9, false}, 1, 1.0).palette_relative);
  EXPECT_FALSE(ColorBlend({0, 0, 0, true}, {9, 9, 9, true}, 0, 1.0).palette_relative);
}

TEST(RGB2Bright, WeightsAndByteOrder) {
  EXPECT_EQ(RGB2Bright(0xFFFFFFu), 255);
  EXPECT_EQ(RGB2Bright(0xFF0000u), 76);  // red: 77 * 255 >> 8
  EXPECT_EQ(RGB2Bright(0x00FF00u), 149);
  EXPECT_EQ(RGB2Bright(0x0000FFu), 28);
  EXPECT_EQ(RGB2Bright(0xFF000000u), 0);  // the top byte is not a colour
  uint8_t pixel[3] = {0, 0, 255};         // blue, green, red in memory
  RGB2Bright(pixel);
  EXPECT_EQ(std::make_tuple(pixel[0], pixel[1], pixel[2]), std::make_tuple(76, 76, 76));
}

}  // namespace
}  // namespace paravis

namespace paravis {
namespace {

// Large pixel blocks come back for the next bitmap of a similar size, and a
// recycled block is cleared again for an ordinary (black) bitmap.
TEST(PixelMemory, LargeBlocksAreReusedAndBitmapsStillStartBlack) {
  if (!pixel_memory::Recycles()) GTEST_SKIP() << "sanitizer build: pixel memory is heap memory";
  pixel_memory::Trim();
  const uint8_t* first = nullptr;
  {
    tBitmap24 big(2000, 1500);
    first = big.pixels().data();
    std::fill(big.pixels().begin(), big.pixels().end(), uint8_t{7});
  }
  tBitmap24 again(2000, 1400);  // a little smaller: the same block
  EXPECT_EQ(again.pixels().data(), first);
  EXPECT_TRUE(std::all_of(again.pixels().begin(), again.pixels().end(), [](uint8_t v) { return v == 0; }));
  // Far smaller requests do not take a big block; small ones use the heap.
  tBitmap24 small(100, 100);
  EXPECT_NE(small.pixels().data(), first);
  pixel_memory::Trim();
}

// A kept block handed out for a smaller array goes back whole: none of its
// pages stays mapped once the pool lets it go. (Each picture of a scan that
// was smaller than the one before used to leave the difference behind.)
TEST(PixelMemory, ABlockReusedForASmallerArrayIsReturnedWhole) {
  if (!pixel_memory::Recycles()) GTEST_SKIP() << "sanitizer build: pixel memory is heap memory";
  pixel_memory::Trim();
  constexpr size_t kMiB = size_t{1} << 20;
  auto* block = static_cast<uint8_t*>(pixel_memory::Take(10 * kMiB));
  pixel_memory::Give(block, 10 * kMiB);
  void* smaller = pixel_memory::Take(7 * kMiB);
  ASSERT_EQ(smaller, block);
  pixel_memory::Give(smaller, 7 * kMiB);
  pixel_memory::Trim();
  const long page = ::sysconf(_SC_PAGESIZE);
  for (size_t at = 0; at < 10 * kMiB; at += kMiB) {
    errno = 0;
    EXPECT_EQ(::msync(block + at, size_t(page), MS_ASYNC), -1) << "still mapped at " << at / kMiB << " MiB";
    EXPECT_EQ(errno, ENOMEM);
  }
}

// Copies and moves of bitmaps keep their own pixels.
TEST(PixelMemory, CopiesAndMovesOfLargeBitmapsAreIndependent) {
  tBitmap24 a(2000, 1000);
  a.Pixel(1999, 999)[2] = 9;
  tBitmap24 b = a;
  b.Pixel(1999, 999)[2] = 3;
  EXPECT_EQ(a.Pixel(1999, 999)[2], 9);
  const uint8_t* pixels = b.pixels().data();
  tBitmap24 c = std::move(b);
  EXPECT_EQ(c.pixels().data(), pixels);
  EXPECT_EQ(c.Pixel(1999, 999)[2], 3);
}

}  // namespace
}  // namespace paravis
