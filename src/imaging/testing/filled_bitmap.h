#pragma once
/// A picture of one colour, the plainest fixture of the pixel tests.

#include <cstdint>

#include "imaging/bitmap.h"

namespace paravis::testing {

/// `w` x `h` pixels of blue `b`, green `g`, red `r`.
inline tBitmap24 Filled(uint32_t w, uint32_t h, uint8_t b, uint8_t g, uint8_t r) {
  tBitmap24 bmp(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = bmp.Pixel(x, y);
      p[0] = b, p[1] = g, p[2] = r;
    }
  return bmp;
}

}  // namespace paravis::testing
