/*
 * Compares two patterns pixel by pixel, stopping as soon as too many pixels differ or the summed
 * difference grows too large, and maps a difference to a colour in three bands.
 */
#include "database/pattern_compare.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace paravis {

bool MusterVergleichen(tMusterMem& a, tMusterMem& b, int32_t color_tolerance, int32_t& difference,
                       int32_t trash_threshold, int32_t disturbance_tolerance) {
  difference = 0;
  int32_t disturbed = 0;
  for (int row = 0; row < kPatternRows; ++row) {
    tPatternRowLock ra(a, row), rb(b, row);
    const uint8_t* pa = ra.data();
    const uint8_t* pb = rb.data();
    // Three bytes per pixel, so each pixel's difference is at most 3 × 255 = 765.
    for (int x = 0; x < kPatternBytesPerRow; x += 3) {
      const int32_t d = std::abs(int32_t(pa[x + 2]) - pb[x + 2]) + std::abs(int32_t(pa[x + 1]) - pb[x + 1]) +
                        std::abs(int32_t(pa[x]) - pb[x]);
      difference += d;
      // A pixel exactly at color_tolerance is not disturbed; the disturbance limit is checked
      // before the sum limit.
      if (d > color_tolerance && ++disturbed > disturbance_tolerance) return false;
      if (difference > trash_threshold) return false;
    }
  }
  return true;
}

int32_t PatternDifference(tMusterMem& a, tMusterMem& b) {
  int32_t difference = 0;
  // With INT32_MAX for every limit neither test can fire, so the sum covers every row.
  MusterVergleichen(a, b, INT32_MAX, difference, INT32_MAX, INT32_MAX);
  return difference;
}

namespace {
constexpr int32_t kBand = 36000;

uint8_t Blend(uint8_t from, uint8_t to, double f) {
  // Halves go to the even integer (the default rounding mode).
  return uint8_t(int(from) + int(std::nearbyint((int(to) - int(from)) * f)));
}
}  // namespace

tRGB DiffToColor(int32_t difference) {
  if (difference <= 0) return {255, 255, 255};
  tRGB from{0, 255, 0}, to{255, 255, 0};
  int32_t x = difference;
  if (x > kBand) {
    x -= kBand;
    from = {255, 255, 0};
    to = {255, 0, 0};
    if (x > kBand) {
      x -= kBand;
      from = {255, 0, 0};
      to = {0, 0, 255};
      if (x > kBand) return {255, 0, 255};
    }
  }
  // Example: 54,000 is past the first band, so x = 18,000 and f = 0.5 from yellow to red, giving
  // {255, 127, 0}; exactly 36,000 stays in the first band with f = 1, yellow.
  const double f = x / double(kBand);
  return {Blend(from.red, to.red, f), Blend(from.green, to.green, f), Blend(from.blue, to.blue, f)};
}

}  // namespace paravis
