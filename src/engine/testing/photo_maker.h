#pragma once
/// Photo-like test pictures made from a seed: a sky with clouds over hills, a
/// textured ground, buildings with sharp edges and windows, soft round shapes,
/// fine texture and sensor-like grain, with a seed-chosen flip and colour turn.
/// They give JPEG decoding and scaling the work real photos give (smooth
/// areas, edges, noise), without shipping photos. The same seed gives the same
/// picture on every machine.

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace paravis::testing {

tBitmap24 MakePhotoLikeBitmap(uint32_t width, uint32_t height, uint64_t seed);

/// A photo on a faint pattern, as pictures on a patterned background come:
/// 400 x 300 pixels of squares of 200 and 212 (within border removal's
/// tolerance of 21 of every line's average) around a photo of 120 x 90 at
/// (140, 105) whose outermost pixels are a black frame. Border removal takes
/// the squares and then the frame: 282 of 400 columns and 212 of 300 rows.
tBitmap24 MakePhotoOnFaintPattern(uint64_t seed);

/// Baseline JPEG file bytes (4:2:0 chroma subsampling) of `bitmap`.
std::vector<uint8_t> EncodeJPEG(const tBitmap24& bitmap, int quality = 90);

/// Both in one: a photo-like JPEG.
std::vector<uint8_t> MakePhotoLikeJPEG(uint32_t width, uint32_t height, uint64_t seed, int quality = 90);

}  // namespace paravis::testing
