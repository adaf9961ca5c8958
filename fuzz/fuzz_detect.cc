// Type detection and header analysis on arbitrary bytes: must never crash,
// hang or read outside the input, and must agree with itself.
#include <cstdint>
#include <cstdlib>

#include "imaging/graphic_detect.h"
#include "support/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  paravis::tMemoryView view(data, size);
  paravis::TGraphicInfo info;
  paravis::GetGraphicType(view, info);
  if (view.Position() != 0) std::abort();
  const paravis::TGraphicType detected = paravis::GetGraphicType(view);
  // Header analysis may only confirm the detected type or give up on it.
  if (info.type != detected && info.type != paravis::TGraphicType::Unknown) std::abort();
  if (info.type == paravis::TGraphicType::Unknown && (info.width || info.height || info.bits_per_pixel)) std::abort();
  paravis::TestEMF(view);
  return 0;
}
