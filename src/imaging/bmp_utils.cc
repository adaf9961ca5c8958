/*
 * Implements the routines declared in bmp_utils.h. Levelling counts every row into one tAutoLevel,
 * calculates once, then maps every row, and DoAutoLeveling wraps that in the Starting/Ending
 * progress reports. BuildDifferenceBitmap runs the same count, calculate and map sequence over the
 * whole target at once. The other routines work byte by byte on their arguments and share no state
 * between calls.
 */
#include "imaging/bmp_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "imaging/auto_level.h"
#include "support/einfmsg.h"

namespace paravis {
namespace {

// Every row must be counted before Calculate, because the bounds come from the histogram of the
// whole picture. Progress is split into two halves: with 128 rows, row 64 reports 25 % while
// counting and 75 % while mapping.
void LevelRows(tBitmap24& bitmap, const tBitmapProgress& progress) {
  const uint32_t height = bitmap.height();
  const uint32_t width = bitmap.width();
  tAutoLevel levels;
  for (uint32_t y = 0; y < height; ++y) {
    // The product is taken in 64 bits because y * 50 overflows 32 bits for very tall pictures.
    if (progress && y % 32 == 0)
      progress(tProgressStage::Running, static_cast<int>(uint64_t{y} * 50 / height), "AutoLevel 1/2");
    levels.FeedData(bitmap.Row(y), width);
  }
  levels.Calculate(1);
  for (uint32_t y = 0; y < height; ++y) {
    if (progress && y % 32 == 0)
      progress(tProgressStage::Running, 50 + static_cast<int>(uint64_t{y} * 50 / height), "AutoLevel 2/2");
    levels.ModifyData(bitmap.Row(y), width);
  }
}

}  // namespace

void DoAutoLeveling(tBitmap24& bitmap, const tBitmapProgress& progress) {
  // Without a callback there is no Ending report to guarantee, so no try block is needed.
  if (!progress) return LevelRows(bitmap, progress);
  progress(tProgressStage::Starting, 0, {});
  try {
    LevelRows(bitmap, progress);
  } catch (...) {
    // Ending is reported on failure too, as the header promises. An error from the callback itself
    // is swallowed so that `throw;` passes on the levelling error.
    try {
      progress(tProgressStage::Ending, 100, {});
    } catch (...) {
      // The original error is the one to pass on.
    }
    throw;
  }
  progress(tProgressStage::Ending, 100, {});
}

void BuildDifferenceBitmap(const tBitmap24& first, const tBitmap24& second, tBitmap24& target, bool auto_level) {
  // Only a 0 x 0 target may differ in size. The check runs before the target is written, so a
  // mismatch leaves it unchanged.
  const bool target_fits = (target.width() == first.width() && target.height() == first.height()) ||
                           (target.width() == 0 && target.height() == 0);
  if (first.width() != second.width() || first.height() != second.height() || !target_fits)
    throw EInfMsg::Fmt("Bitmap-Sizes do not match! (B1:%ux%u B2:%ux%u Dif: %ux%u)", first.width(), first.height(),
                       second.width(), second.height(), target.width(), target.height());
  if (target.width() != first.width() || target.height() != first.height())
    target = tBitmap24(first.width(), first.height());

  const auto& a = first.pixels();
  const auto& b = second.pixels();
  auto& d = target.pixels();
  // The bytes are promoted to int before subtracting, so 10 - 250 gives -240 and abs gives 240,
  // with no wrap-around.
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(std::abs(a[i] - b[i]));
  if (auto_level) {
    tAutoLevel levels;
    levels.FeedData(target);
    levels.Calculate(1);
    levels.ModifyData(target);
  }
}

tBitmap24 MergeBMPs(const tBitmap24& first, const tBitmap24& second) {
  tBitmap24 result(std::max(first.width(), second.width()), std::max(first.height(), second.height()));
  // Each input adds its half-weighted bytes inside its own area; outside it
  // counts as 0. The sum a + b fits in 9 bits, so halve after adding.
  for (uint32_t y = 0; y < result.height(); ++y) {
    uint8_t* out = result.Row(y);
    // A row past an input's height, or bytes past its stride, count as 0. For example, 200 against
    // nothing gives (200 + 0) >> 1 = 100.
    const uint8_t* ra = y < first.height() ? first.Row(y) : nullptr;
    const uint8_t* rb = y < second.height() ? second.Row(y) : nullptr;
    const size_t na = ra ? first.stride() : 0;
    const size_t nb = rb ? second.stride() : 0;
    for (size_t i = 0; i < result.stride(); ++i) {
      const unsigned a = i < na ? ra[i] : 0;
      const unsigned b = i < nb ? rb[i] : 0;
      out[i] = static_cast<uint8_t>((a + b) >> 1);
    }
  }
  return result;
}

bool EnsurePicIsBMP(tPicture& picture, tRGBColor background) {
  if (picture.alpha.empty()) return true;
  tBitmap24& bmp = picture.bitmap;
  const size_t pixels = size_t{bmp.width()} * bmp.height();
  if (picture.alpha.size() != pixels)
    throw std::invalid_argument(StrFormat("EnsurePicIsBMP: %zu alpha values for %ux%u pixels", picture.alpha.size(),
                                          bmp.width(), bmp.height()));
  const unsigned bg[3] = {background.b, background.g, background.r};
  uint8_t* p = bmp.pixels().data();
  for (size_t i = 0; i < pixels; ++i, p += 3) {
    const unsigned a = picture.alpha[i];
    // For an opaque pixel the formula would give p back as well, since (p * 255 + 127) / 255 = p;
    // skipping it only saves work.
    if (a == 255) continue;
    // round((src * a + bg * (255 - a)) / 255); the quotient never ends in .5.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + bg[c] * (255 - a) + 127) / 255);
  }
  // An empty alpha means opaque, so a second call returns at once.
  picture.alpha.clear();
  picture.alpha.shrink_to_fit();
  return true;
}

tRGBColor ColorBlend(tRGBColor c1, tRGBColor c2, double fraction) {
  auto blend = [fraction](uint8_t a, uint8_t b) {
    // nearbyint rounds in the current mode, which is ties-to-even by default. With a = 10, b = 13
    // and fraction 0.5, 1.5 rounds to 2 and v = 12.
    const double v = a + std::nearbyint(fraction * (static_cast<int>(b) - static_cast<int>(a)));
    // A fraction outside 0..1 (or not a number) must not leave the byte range.
    return static_cast<uint8_t>(v >= 255.0 ? 255.0 : v >= 0.0 ? v : 0.0);
  };
  return tRGBColor{blend(c1.r, c2.r), blend(c1.g, c2.g), blend(c1.b, c2.b), false};
}

tRGBColor ColorBlend(tRGBColor c1, tRGBColor c2, int kind, double fraction) {
  tRGBColor result = ColorBlend(c1, c2, fraction);
  result.palette_relative = kind == 1;
  return result;
}

uint8_t RGB2Bright(uint32_t value) {
  const uint32_t r = (value >> 16) & 0xFF;
  const uint32_t g = (value >> 8) & 0xFF;
  const uint32_t b = value & 0xFF;
  // The weights sum to 256, so white (255, 255, 255) stays 255, and the largest sum, 65280, fits
  // easily.
  return static_cast<uint8_t>((77 * r + 150 * g + 29 * b) >> 8);
}

void RGB2Bright(uint8_t* bgr_pixel) {
  // Repacks the blue, green, red bytes into the red-high layout that the value overload reads.
  const uint8_t v = RGB2Bright(uint32_t{bgr_pixel[0]} | uint32_t{bgr_pixel[1]} << 8 | uint32_t{bgr_pixel[2]} << 16);
  bgr_pixel[0] = bgr_pixel[1] = bgr_pixel[2] = v;
}

}  // namespace paravis
