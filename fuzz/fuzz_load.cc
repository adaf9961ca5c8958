// Detection, header analysis and loading of one input from memory, at every
// JPEG scale for JPEG input. Ghostscript input is only analysed: rendering
// starts a separate process with its own time limit.
#include <cstddef>
#include <cstdint>

#include "imaging/graphic_detect.h"
#include "imaging/graphic_loader.h"
#include "support/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace paravis;
  // Small enough that a header declaring the largest allowed picture does not
  // exhaust the fuzzer's memory.
  static const bool limited = (SetPixelLimit(uint64_t{1} << 22), true);
  (void)limited;
  tMemoryView stream(data, size);
  TGraphicInfo info;
  try {
    GetGraphicType(stream, info);
  } catch (const std::exception&) {
    return 0;
  }
  if (info.type == TGraphicType::EPS) return 0;
  const int scales = info.type == TGraphicType::JPEG ? 4 : 1;
  for (int scale = 0; scale < scales; ++scale) {
    auto pic = LoadGenericGraphic(stream, false, scale);
    if (pic && !pic->alpha.empty() && pic->alpha.size() != size_t{pic->bitmap.width()} * pic->bitmap.height())
      __builtin_trap();  // alpha must match the picture
  }
  TGenericLoadSource preview = LoadPreviewGraphic(stream, 100, 100);
  if (stream.Position() != 0) __builtin_trap();
  (void)preview;
  return 0;
}
