#pragma once
/// The JPEG writer: what the bulk scaler saves, and what the test photos are
/// made of.

#include <cstdint>
#include <vector>

#include "imaging/bitmap.h"

namespace paravis {

/// Baseline JPEG file bytes (4:2:0 chroma subsampling) of `bitmap` at
/// `quality` (clamped to 5..100); with `grey` a single-channel file. Throws
/// EInfMsg when the encoder refuses.
std::vector<uint8_t> EncodeJPEGFile(const tBitmap24& bitmap, int quality, bool grey);

}  // namespace paravis
