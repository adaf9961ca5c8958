#pragma once
/// Large blocks of memory straight from the system, on 2 MiB boundaries and
/// marked for transparent huge pages: a block written from end to end then
/// takes one page fault per 2 MiB instead of one per 4 KiB.

#include <cstddef>

namespace paravis {

inline constexpr size_t kHugePageSize = size_t{2} << 20;

/// `size` bytes (a multiple of the system page size), cleared by the system
/// when first touched. Throws std::bad_alloc when the system refuses.
void* MapHugePageBlock(size_t size);
/// Gives a block from MapHugePageBlock back.
void UnmapHugePageBlock(void* block, size_t size);

}  // namespace paravis
