#include "imaging/bitmap.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>

#include "imaging/graphic_detect.h"
#include "support/einfmsg.h"

namespace paravis {
namespace {
// Bitmaps from this size on ask for transparent huge pages.
constexpr size_t kHugePageBitmapBytes = size_t{8} << 20;
std::atomic<uint64_t> g_pixel_limit{kDefaultPixelLimit};
}  // namespace

uint64_t PixelLimit() { return g_pixel_limit.load(std::memory_order_relaxed); }
void SetPixelLimit(uint64_t pixels) { g_pixel_limit.store(pixels, std::memory_order_relaxed); }

tBitmap24::tBitmap24(uint32_t width, uint32_t height) {
  if (uint64_t{width} * height > PixelLimit())
    throw EInfMsg::Fmt("Picture of %u x %u pixels exceeds the limit of %llu pixels!", width, height,
                       static_cast<unsigned long long>(PixelLimit()));
  const size_t bytes = uint64_t{width} * height * 3;
  if (bytes >= kHugePageBitmapBytes) {
    // A large picture is written once from end to end: 2 MiB pages spare
    // the system a page fault every 4 KiB (a 12-megapixel photo takes 9000).
    pixels_.reserve(bytes);
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const uintptr_t at = reinterpret_cast<uintptr_t>(pixels_.data());
    const uintptr_t from = (at + kHuge - 1) & ~(kHuge - 1), to = (at + bytes) & ~(kHuge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  pixels_.assign(bytes, 0);
  width_ = width;
  height_ = height;
}

}  // namespace paravis
