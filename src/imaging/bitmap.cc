#include "imaging/bitmap.h"

#include <atomic>

#include "imaging/graphic_detect.h"
#include "support/einfmsg.h"

namespace paravis {
namespace {
std::atomic<uint64_t> g_pixel_limit{kDefaultPixelLimit};
}  // namespace

uint64_t PixelLimit() { return g_pixel_limit.load(std::memory_order_relaxed); }
void SetPixelLimit(uint64_t pixels) { g_pixel_limit.store(pixels, std::memory_order_relaxed); }

tBitmap24::tBitmap24(uint32_t width, uint32_t height) {
  if (uint64_t{width} * height > PixelLimit())
    throw EInfMsg::Fmt("Picture of %u x %u pixels exceeds the limit of %llu pixels!", width, height,
                       static_cast<unsigned long long>(PixelLimit()));
  pixels_.assign(uint64_t{width} * height * 3, 0);
  width_ = width;
  height_ = height;
}

}  // namespace paravis
