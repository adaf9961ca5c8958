#include "support/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace paravis {

void* MapHugePageBlock(size_t size) {
  // Map a huge page more than needed and cut off both ends to the boundary.
  void* raw = ::mmap(nullptr, size + kHugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<uint8_t*>(raw);
  auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePageSize - 1) &
                                             ~uintptr_t{kHugePageSize - 1});
  if (aligned > start) ::munmap(start, size_t(aligned - start));
  const size_t tail = size_t((start + size + kHugePageSize) - (aligned + size));
  if (tail > 0) ::munmap(aligned + size, tail);
  // Without huge pages (turned off system-wide) the block still works.
  ::madvise(aligned, size, MADV_HUGEPAGE);
  return aligned;
}

void UnmapHugePageBlock(void* block, size_t size) {
  if (block) ::munmap(block, size);
}

}  // namespace paravis
