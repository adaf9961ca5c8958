#pragma once
/// Small routines over 24-bit bitmaps: automatic levels of a whole bitmap,
/// difference and overlay of two bitmaps (quality check), flattening a
/// decoded picture onto a background, colour blending and brightness.
/// Every routine uses only its arguments and may run on any thread.

#include <cstdint>
#include <functional>
#include <string_view>

#include "imaging/bitmap.h"
#include "imaging/graphic_types.h"

namespace paravis {

/// Progress of a long bitmap operation: `Starting` at 0 %, `Running` reports
/// with a stage text and percent, `Ending` at 100 % (the whole picture
/// changed). `Ending` is reported even when the operation fails.
enum class tProgressStage : uint8_t { Starting, Running, Ending };
using tBitmapProgress = std::function<void(tProgressStage stage, int percent, std::string_view text)>;

/// Automatic levels (1 % clipped per end and channel) over the whole bitmap.
/// Reports "AutoLevel 1/2" (0..49 %) while counting and "AutoLevel 2/2"
/// (50..99 %) while mapping, every 32 rows.
void DoAutoLeveling(tBitmap24& bitmap, const tBitmapProgress& progress = {});

/// target := per-byte |first - second|; with `auto_level` the result is then
/// levelled, which makes small differences visible. All three must have the
/// same size; an empty (0 x 0) target is first sized to the others. On a size
/// mismatch it throws EInfMsg "Bitmap-Sizes do not match! ..." and changes
/// nothing.
void BuildDifferenceBitmap(const tBitmap24& first, const tBitmap24& second, tBitmap24& target, bool auto_level);

/// The overlay: as wide as the wider and as high as the higher input; every
/// byte (a + b) >> 1, a byte outside an input counting as 0.
tBitmap24 MergeBMPs(const tBitmap24& first, const tBitmap24& second);

/// Flattens the picture onto `background`: every pixel is blended with the
/// background by its alpha (transparent pixels get the background), and the
/// alpha is dropped. A picture without alpha is left as it is. Returns true.
bool EnsurePicIsBMP(tPicture& picture, tRGBColor background);

/// Per component c1 + round(fraction * (c2 - c1)), ties to even; plain RGB.
tRGBColor ColorBlend(tRGBColor c1, tRGBColor c2, double fraction);
/// The same, the result marked with `kind`: 0 plain RGB, 1 palette-relative.
tRGBColor ColorBlend(tRGBColor c1, tRGBColor c2, int kind, double fraction);

/// Brightness of a pixel value with red in bits 16-23, green in 8-15, blue in
/// 0-7: (77 red + 150 green + 29 blue) >> 8.
uint8_t RGB2Bright(uint32_t value);
/// Sets the three bytes (blue, green, red) of one pixel to its brightness.
void RGB2Bright(uint8_t* bgr_pixel);

}  // namespace paravis
