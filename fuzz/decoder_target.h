#pragma once
// One decoder fed directly (as stored and, where the library turns pictures
// itself, turned), then detection and the turned loader over the same input.
#include <cstddef>
#include <cstdint>

#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"
#include "imaging/graphic_loader.h"
#include "support/streams.h"

namespace paravis::fuzz {

inline void CheckPicture(const tPicture& pic) {
  if (!pic.alpha.empty() && pic.alpha.size() != size_t{pic.bitmap.width()} * pic.bitmap.height())
    __builtin_trap();  // alpha must match the picture
  if (pic.orientation < 1 || pic.orientation > 8) __builtin_trap();
}

inline int FuzzDecoder(tPicture (*decode)(tBytes, const tDecodeOptions&), const uint8_t* data, size_t size) {
  // Small enough that a header declaring the largest allowed picture does not
  // exhaust the fuzzer's memory.
  static const bool limited = (SetPixelLimit(uint64_t{1} << 22), true);
  (void)limited;
  for (bool transformed : {false, true}) {
    try {
      tDecodeOptions opt;
      opt.transformed = transformed;
      tPicture pic = decode(tBytes(data, size), opt);
      CheckPicture(pic);
      const uint32_t w = pic.bitmap.width(), h = pic.bitmap.height();
      const bool swaps = pic.orientation >= 5;
      TurnByOrientation(pic);
      CheckPicture(pic);
      if (pic.bitmap.width() != (swaps ? h : w) || pic.bitmap.height() != (swaps ? w : h)) __builtin_trap();
    } catch (const EInfMsg&) {
    }
  }
  tMemoryView stream(data, size);
  TGraphicInfo info;
  try {
    GetGraphicType(stream, info);
  } catch (const std::exception&) {
    return 0;
  }
  if (info.type == TGraphicType::EPS) return 0;
  auto pic = LoadTurnedGraphic(stream, false);
  if (pic) CheckPicture(*pic);
  if (stream.Position() != 0) __builtin_trap();
  return 0;
}

}  // namespace paravis::fuzz
