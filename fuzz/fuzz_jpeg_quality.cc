// The JPEG quality estimate on arbitrary bytes: must never crash, hang or
// read outside the input, and an estimate is always a quality 1..100.
#include <cstdint>
#include <cstdlib>

#include "imaging/jpeg_quality.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto quality = paravis::EstimateJpegQuality({data, size});
  if (quality && (*quality < 1 || *quality > 100)) std::abort();
  return 0;
}
