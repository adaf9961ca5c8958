#pragma once
/// The BMP writer: the thumbs the engine returns, the bulk scaler's BMP
/// output and the pictures the command line renders.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/bitmap.h"

namespace paravis {

/// BMP file bytes of `bitmap`: 24 bits per pixel, uncompressed, rows
/// bottom-up and padded to four bytes. `pixels_per_metre` goes into both
/// resolution fields (0: none given). Throws EInfMsg when the picture is too
/// large for the format.
std::vector<uint8_t> BitmapToBMPFile(const tBitmap24& bitmap, uint32_t pixels_per_metre = 0);
/// The same file in a string, for a protocol message that takes it over
/// without a copy.
std::string BitmapToBMPString(const tBitmap24& bitmap, uint32_t pixels_per_metre = 0);

/// The same bytes handed to `put` piece by piece (the header, then one row
/// after the other), for a writer that does not hold the whole file.
void WriteBMPFile(const tBitmap24& bitmap, uint32_t pixels_per_metre,
                  const std::function<void(const void* data, size_t n)>& put);

}  // namespace paravis
