/*
 * Tests the Lanczos resize and the process-wide resize hook. Covered are constancy over shrinking,
 * enlarging and mixed shapes, exact identity at the same size, monotonic gradients, and tie
 * rounding and ringing at small sizes. Zero-sized, empty and over-limit targets are also checked,
 * as is replacing the hook and restoring its default.
 */
#include "imaging/resize.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "imaging/graphic_detect.h"
#include "support/einfmsg.h"

namespace paravis {
namespace {

// Pixels are stored blue, green, red, so the arguments go in that order.
tBitmap24 Constant(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r) {
  tBitmap24 bmp(w, h);
  for (size_t i = 0; i < bmp.pixels().size(); i += 3) {
    bmp.pixels()[i] = b;
    bmp.pixels()[i + 1] = g;
    bmp.pixels()[i + 2] = r;
  }
  return bmp;
}

TEST(Lanczos, ConstantPictureStaysConstant) {
  // Shrinking, enlarging, mixed, and shapes that pick either pass order.
  const uint32_t sizes[][4] = {{64, 48, 7, 5}, {5, 3, 40, 31},   {100, 10, 3, 90}, {1, 1, 9, 4},
                               {33, 17, 1, 1}, {1, 500, 500, 1}, {500, 1, 1, 500}};
  // {100, 10, 3, 90} and {500, 1, 1, 500} grow taller while narrowing and take the rows-first
  // order; the rest go columns first, and the 1-pixel sources leave a single tap inside the
  // picture.
  for (auto [sw, sh, dw, dh] : sizes) {
    tBitmap24 bmp = Constant(sw, sh, 3, 128, 250);
    BetterResizeFunction(bmp, dw, dh);
    EXPECT_EQ(bmp, Constant(dw, dh, 3, 128, 250)) << sw << "x" << sh << " -> " << dw << "x" << dh;
  }
}

TEST(Lanczos, SameSizeKeepsPixels) {
  tBitmap24 bmp(37, 23);
  // A fixed seed keeps the noise the same on every run; at ratio 1 the kernel is zero at every
  // other whole offset, so each weight is exactly one.
  std::mt19937 rng(7);
  for (auto& v : bmp.pixels()) v = static_cast<uint8_t>(rng());
  const tBitmap24 before = bmp;
  BetterResizeFunction(bmp, 37, 23);
  EXPECT_EQ(bmp, before);
}

TEST(Lanczos, SmoothGradientStaysMonotonic) {
  // Horizontal ramp in blue, vertical ramp in red, green falling horizontally.
  tBitmap24 src(400, 300);
  for (uint32_t y = 0; y < 300; ++y)
    for (uint32_t x = 0; x < 400; ++x) {
      uint8_t* p = src.Pixel(x, y);
      // Lanczos has negative lobes, so monotonic output on these smooth ramps is a property worth
      // checking, not one that follows for free.
      p[0] = static_cast<uint8_t>(x * 255 / 399);
      p[1] = static_cast<uint8_t>(255 - x * 255 / 399);
      p[2] = static_cast<uint8_t>(y * 255 / 299);
    }
  for (auto [dw, dh] : {std::pair{37u, 23u}, std::pair{24u, 24u}, std::pair{199u, 150u}}) {
    tBitmap24 bmp = src;
    BetterResizeFunction(bmp, dw, dh);
    ASSERT_EQ(bmp.width(), dw);
    ASSERT_EQ(bmp.height(), dh);
    for (uint32_t y = 0; y < dh; ++y)
      for (uint32_t x = 0; x < dw; ++x) {
        const uint8_t* p = bmp.Pixel(x, y);
        if (x > 0) {
          ASSERT_GE(p[0], bmp.Pixel(x - 1, y)[0]) << dw << "x" << dh << " at " << x << "," << y;
          ASSERT_LE(p[1], bmp.Pixel(x - 1, y)[1]) << dw << "x" << dh << " at " << x << "," << y;
        }
        if (y > 0) {
          ASSERT_GE(p[2], bmp.Pixel(x, y - 1)[2]) << dw << "x" << dh << " at " << x << "," << y;
        }
      }
    // The ends stay near the ends of the ramp.
    EXPECT_LE(bmp.Pixel(0, 0)[0], 12);
    // At 37 wide the first centre falls near source x 5.4, about 3 on the 0..255 ramp; the last
    // falls as near the top.
    EXPECT_GE(bmp.Pixel(dw - 1, 0)[0], 243);
  }
}

TEST(Lanczos, FilterShape) {
  // Two pixels into one: equal weights, 127.5 rounds to the even 128.
  tBitmap24 pair(2, 1);
  // Both source centres lie 0.5 from the target centre, so each weight is half: 255/2 = 127.5
  // rounds to the even 128, and 1.5 in red rounds to 2.
  pair.pixels() = {0, 255, 1, 255, 0, 2};
  BetterResizeFunction(pair, 1, 1);
  EXPECT_EQ(pair.pixels(), (tPixelVector{128, 128, 2}));

  // Enlarging a step rings on both sides of the edge (a linear filter would not).
  tBitmap24 step(8, 1);
  // Only channel 0 holds the step; enlarging four times puts kernel lobes across the edge.
  for (uint32_t x = 0; x < 8; ++x) step.Pixel(x, 0)[0] = x < 4 ? 50 : 200;
  BetterResizeFunction(step, 32, 1);
  int lowest = 255, highest = 0;
  for (uint32_t x = 0; x < 32; ++x) {
    lowest = std::min<int>(lowest, step.Pixel(x, 0)[0]);
    highest = std::max<int>(highest, step.Pixel(x, 0)[0]);
  }
  EXPECT_LT(lowest, 50);
  EXPECT_GT(highest, 200);
}

TEST(Lanczos, EmptyAndOversizedTargets) {
  tBitmap24 bmp = Constant(4, 4, 1, 2, 3);
  BetterResizeFunction(bmp, 0, 7);
  EXPECT_EQ(bmp.width(), 0u);
  EXPECT_TRUE(bmp.pixels().empty());
  EXPECT_THROW(BetterResizeFunction(bmp, 3, 3), std::invalid_argument);

  tBitmap24 keep = Constant(4, 4, 1, 2, 3);
  const uint64_t limit = PixelLimit();
  // 11 x 10 = 110 exceeds the limit, so the target bitmap throws before the source is touched; the
  // limit is restored before the equality check.
  SetPixelLimit(100);
  EXPECT_THROW(BetterResizeFunction(keep, 11, 10), EInfMsg);
  SetPixelLimit(limit);
  EXPECT_EQ(keep, Constant(4, 4, 1, 2, 3));
}

// Ignores the requested size, so a width of 4 instead of 3 proves the call went through the hook.
void HalfWidth(tBitmap24& bmp, uint32_t, uint32_t) { bmp = tBitmap24(bmp.width() / 2, 1); }

TEST(ResizeHook, ReplaceableAndRestorable) {
  // The hook is process-wide; this test returns it to the default with nullptr, which later tests
  // rely on.
  EXPECT_EQ(GetResizeFunction(), &BetterResizeFunction);
  SetResizeFunction(&HalfWidth);
  tBitmap24 bmp(8, 8);
  ResizeBitmap(bmp, 3, 3);
  EXPECT_EQ(bmp.width(), 4u);
  SetResizeFunction(nullptr);
  EXPECT_EQ(GetResizeFunction(), &BetterResizeFunction);
  ResizeBitmap(bmp, 3, 3);
  EXPECT_EQ(bmp.width(), 3u);
  EXPECT_EQ(bmp.height(), 3u);
}

}  // namespace
}  // namespace paravis
