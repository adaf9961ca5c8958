#pragma once
/// The resize hook through which thumbs and icon sets are resized, and the
/// default it holds from the start: a Lanczos resampling of radius 3.

#include <cstdint>

#include "imaging/bitmap.h"

namespace paravis {

/// Resizes `bitmap` in place to `width` x `height` (it may replace the pixel
/// memory). Errors propagate to the caller; the bitmap is then unchanged.
using tResizeFunction = void (*)(tBitmap24& bitmap, uint32_t width, uint32_t height);

/// Lanczos-3 resampling (separable, the filter widened by the reduction
/// factor when shrinking, taps outside the picture left out and the rest
/// renormalised). A constant picture stays constant and the same size gives
/// the same pixels. A target with a zero dimension gives a bitmap without
/// pixels; resampling an empty bitmap to a non-empty size throws
/// std::invalid_argument; a target above PixelLimit() throws EInfMsg.
void BetterResizeFunction(tBitmap24& bitmap, uint32_t width, uint32_t height);

/// The current hook; `BetterResizeFunction` until replaced.
tResizeFunction GetResizeFunction();
/// Replaces the hook for the whole process; nullptr restores the default.
/// Safe to call while other threads resize.
void SetResizeFunction(tResizeFunction function);

/// Resizes through the current hook.
void ResizeBitmap(tBitmap24& bitmap, uint32_t width, uint32_t height);

}  // namespace paravis
