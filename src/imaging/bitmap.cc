#include "imaging/bitmap.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "imaging/graphic_detect.h"
#include "support/einfmsg.h"
#include "support/huge_pages.h"

namespace paravis {
namespace {
std::atomic<uint64_t> g_pixel_limit{kDefaultPixelLimit};

// Blocks from this size on come from the system directly, on 2 MiB
// boundaries with transparent huge pages (a 12-megapixel photo would
// otherwise take 9000 page faults), and are kept for reuse when freed.
// Under AddressSanitizer every block goes through the heap, where overruns
// are caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kLargeBytes = SIZE_MAX;
#else
constexpr size_t kLargeBytes = size_t{4} << 20;
#endif
constexpr size_t kHuge = kHugePageSize;
constexpr size_t kKeptBlocks = 6;
constexpr size_t kKeptBytes = size_t{192} << 20;

struct tKeptBlock {
  void* p;
  size_t size;  // rounded up to kHuge
};

// Set up before any code runs and never torn down: threads may still take,
// give or release blocks while the process ends.
template <class T>
union tNeverDestroyed {
  T value;
  constexpr tNeverDestroyed() : value() {}
  ~tNeverDestroyed() {}
};

std::mutex g_kept_lock;
tNeverDestroyed<std::vector<tKeptBlock>> g_kept_store;
std::vector<tKeptBlock>& g_kept = g_kept_store.value;  // most recently freed last
size_t g_kept_bytes = 0;
// Kept blocks handed out again for a smaller array, with their real size: the
// array's owner gives back only the size it asked for, and the whole block
// must go back (to the pool or the system), not just that much of it.
tNeverDestroyed<std::vector<tKeptBlock>> g_lent_larger_store;
std::vector<tKeptBlock>& g_lent_larger = g_lent_larger_store.value;

size_t BlockSize(size_t bytes) { return (bytes + kHuge - 1) & ~(kHuge - 1); }

}  // namespace

namespace pixel_memory {

bool Recycles() { return kLargeBytes != SIZE_MAX; }

void* Take(size_t bytes) {
  if (bytes < kLargeBytes) return ::operator new(bytes);
  const size_t size = BlockSize(bytes);
  {
    std::lock_guard<std::mutex> g(g_kept_lock);
    // The newest block that fits without wasting more than half of it.
    for (size_t i = g_kept.size(); i-- > 0;) {
      if (g_kept[i].size >= size && g_kept[i].size / 2 <= size) {
        void* p = g_kept[i].p;
        if (g_kept[i].size != size) g_lent_larger.push_back(g_kept[i]);
        g_kept_bytes -= g_kept[i].size;
        g_kept.erase(g_kept.begin() + std::ptrdiff_t(i));
        return p;
      }
    }
  }
  return MapHugePageBlock(size);
}

void Give(void* p, size_t bytes) {
  if (!p) return;
  if (bytes < kLargeBytes) {
    ::operator delete(p);
    return;
  }
  size_t size = BlockSize(bytes);
  std::vector<tKeptBlock> release;
  {
    std::lock_guard<std::mutex> g(g_kept_lock);
    for (size_t i = 0; i < g_lent_larger.size(); ++i) {
      if (g_lent_larger[i].p != p) continue;
      size = g_lent_larger[i].size;
      g_lent_larger.erase(g_lent_larger.begin() + std::ptrdiff_t(i));
      break;
    }
    if (size <= kKeptBytes) {
      g_kept.push_back({p, size});
      g_kept_bytes += size;
      p = nullptr;
      while (g_kept.size() > kKeptBlocks || g_kept_bytes > kKeptBytes) {
        release.push_back(g_kept.front());
        g_kept_bytes -= g_kept.front().size;
        g_kept.erase(g_kept.begin());
      }
    }
  }
  if (p) UnmapHugePageBlock(p, size);
  for (const tKeptBlock& b : release) UnmapHugePageBlock(b.p, b.size);
}

void Trim() {
  std::vector<tKeptBlock> release;
  {
    std::lock_guard<std::mutex> g(g_kept_lock);
    release.swap(g_kept);
    g_kept_bytes = 0;
  }
  for (const tKeptBlock& b : release) UnmapHugePageBlock(b.p, b.size);
}

size_t KeptBytes() {
  std::lock_guard<std::mutex> g(g_kept_lock);
  return g_kept_bytes;
}

}  // namespace pixel_memory

uint64_t PixelLimit() { return g_pixel_limit.load(std::memory_order_relaxed); }
void SetPixelLimit(uint64_t pixels) { g_pixel_limit.store(pixels, std::memory_order_relaxed); }

namespace {
void CheckBitmapSize(uint32_t width, uint32_t height) {
  if (uint64_t{width} * height > PixelLimit())
    throw EInfMsg::Fmt("Picture of %u x %u pixels exceeds the limit of %llu pixels!", width, height,
                       static_cast<unsigned long long>(PixelLimit()));
}
}  // namespace

tBitmap24::tBitmap24(uint32_t width, uint32_t height) {
  CheckBitmapSize(width, height);
  pixels_.assign(uint64_t{width} * height * 3, 0);
  width_ = width;
  height_ = height;
}

tBitmap24::tBitmap24(uint32_t width, uint32_t height, tUninitialised) {
  CheckBitmapSize(width, height);
  pixels_.resize(uint64_t{width} * height * 3);
  width_ = width;
  height_ = height;
}

}  // namespace paravis
