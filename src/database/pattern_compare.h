#pragma once
/// The comparison of two patterns and the colour of a difference: the plain
/// reference version, row by row through the pattern memory's row locks.

#include <cstdint>

#include "database/muster_memory.h"

namespace paravis {

/// MusterVergleichen ("compare patterns"): compares pattern `b` with pattern
/// `a`, pixel by pixel in row order. A pixel whose difference
/// (|dB| + |dG| + |dR|) is greater than `color_tolerance` is disturbed; more
/// than `disturbance_tolerance` disturbed pixels, or a running sum greater
/// than `trash_threshold`, stop the comparison with false (the disturbance
/// test first). `difference` receives the summed difference, partial when the
/// result is false.
bool MusterVergleichen(tMusterMem& a, tMusterMem& b, int32_t color_tolerance, int32_t& difference,
                       int32_t trash_threshold, int32_t disturbance_tolerance);

/// The full difference of two patterns (the comparison without limits).
int32_t PatternDifference(tMusterMem& a, tMusterMem& b);

struct tRGB {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const tRGB&) const = default;
};

/// The colour of a difference: white up to 0; green -> yellow -> red -> blue
/// in three bands of 36,000; magenta above 108,000.
tRGB DiffToColor(int32_t difference);

}  // namespace paravis
