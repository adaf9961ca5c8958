/*
 * Keeps each pattern's 24 rows in per-collection row blocks and hands out slots from one
 * process-wide pool. A tMusterMem takes its slot through
 * tMusterPuffer::GetMusterCollectionWithSpace and tMusterCollection::GetFreeIndex, and its
 * destructor gives the slot back through FreeIndex, which deletes the collection once it is empty.
 * The pool's first_candidate_ is a shared cursor. Remove, ReleaseEmpty and FreeIndex reset it to 0
 * whenever an earlier collection may have gained space or indices shift. Row accesses go through
 * lock counting, which only rows above a collection's pre-lock split pay.
 */
#include "database/muster_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/huge_pages.h"

namespace paravis {

namespace {
int g_row_pre_lock = kRowPreLockDefault;
}  // namespace

// Clamped so every collection's split lies in 0..23: 30 becomes 23 and -5 becomes 0, and a split
// of 23 means no row takes a counted lock.
void SetRowPreLock(int rows) { g_row_pre_lock = std::clamp(rows, 0, kPatternRows - 1); }
int GetRowPreLock() { return g_row_pre_lock; }

// The split is read once here, so later SetRowPreLock calls leave this collection's locking
// unchanged.
tMusterCollection::tMusterCollection() : pre_locked_(g_row_pre_lock) {
  // One mapping for all 24 row blocks, started on a 2 MiB boundary and
  // marked for huge pages: a database of a million records fills 275
  // collections, and faulting them in 4 KiB at a time would dominate its
  // loading time.
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages. A block is 3640 * 72 = 262080 bytes, and 24 blocks are 6289920
  // bytes, which with 4096-byte pages becomes 1536 pages or 6291456 bytes, the size later handed
  // back to UnmapHugePageBlock.
  const size_t size = (kPatternRowBlockBytes * kPatternRows + page - 1) / page * page;
  memory_ = static_cast<uint8_t*>(MapHugePageBlock(size));
  mapped_ = size;
  for (int i = 0; i < kPatternRows; ++i) rows_[i] = memory_ + size_t(i) * kPatternRowBlockBytes;
}

tMusterCollection::~tMusterCollection() { UnmapHugePageBlock(memory_, mapped_); }

// Precondition HasSpace(), so next_free_ names a free slot. After taking it, the search for the
// next free slot runs upward from pos and then wraps to 0, so next_free_ becomes -1 only when the
// collection is full.
int tMusterCollection::GetFreeIndex() {
  const int pos = next_free_;
  in_use_[pos] = 1;
  ++slots_in_use_;
  if (!HasSpace()) {
    next_free_ = -1;
    return pos;
  }
  for (int i = pos + 1; i < kPatternSlotsPerCollection; ++i) {
    if (!in_use_[i]) {
      next_free_ = i;
      return pos;
    }
  }
  for (int i = 0; i < pos; ++i) {
    if (!in_use_[i]) {
      next_free_ = i;
      return pos;
    }
  }
  return pos;
}

// Setting next_free_ to the freed slot makes it the next one handed out, even when a lower slot is
// also free.
void tMusterCollection::FreeIndex(int slot) {
  --slots_in_use_;
  in_use_[slot] = 0;
  next_free_ = slot;
  auto& pool = tMusterPuffer::Global();
  // Remove deletes this collection, so nothing may touch its members after that call.
  if (slots_in_use_ == 0) {
    pool.Remove(this);
  } else {
    // This collection has space again; it may come before the cached start.
    pool.first_candidate_ = 0;
  }
}

uint8_t* tMusterCollection::LockMusterRow(int row, int slot) {
  uint8_t* base = rows_[row];
  // Rows 0..pre_locked_ are treated as directly addressed; with the default split of 8, only rows
  // 9..23 add to open_locks_ and locks_taken_.
  if (row > pre_locked_) {
    ++open_locks_;
    ++locks_taken_;
  }
  return base + size_t(slot) * kPatternBytesPerRow;
}

void tMusterCollection::PrefetchRows(int slot) const {
  for (int row = 0; row < kPatternRows; ++row) {
    const uint8_t* p = rows_[row] + size_t(slot) * kPatternBytesPerRow;
    __builtin_prefetch(p);
    // Both the first and the last byte are hinted because a 72-byte row can straddle two cache
    // lines.
    __builtin_prefetch(p + kPatternBytesPerRow - 1);
  }
}

void tMusterCollection::CopyRows(int slot, uint8_t* target) const {
  for (int row = 0; row < kPatternRows; ++row)
    std::memcpy(target + row * kPatternBytesPerRow, rows_[row] + size_t(slot) * kPatternBytesPerRow,
                kPatternBytesPerRow);
}

void tMusterCollection::UnLockMusterRow(int row) {
  // Uses the same condition as LockMusterRow, so each counted lock is matched by exactly one
  // decrement.
  if (row > pre_locked_) --open_locks_;
}

tMusterPuffer& tMusterPuffer::Global() {
  static tMusterPuffer pool;
  return pool;
}

tMusterCollection& tMusterPuffer::GetMusterCollectionWithSpace() {
  // Starts at the cached index, relying on every earlier collection being full; the index it finds
  // becomes the new cache.
  for (size_t i = first_candidate_; i < collections_.size(); ++i) {
    if (collections_[i]->HasSpace()) {
      first_candidate_ = i;
      return *collections_[i];
    }
  }
  collections_.push_back(std::make_unique<tMusterCollection>());
  first_candidate_ = collections_.size() - 1;
  return *collections_.back();
}

void tMusterPuffer::Remove(tMusterCollection* c) {
  auto it = std::find_if(collections_.begin(), collections_.end(), [c](const auto& p) { return p.get() == c; });
  // Erasing the unique_ptr deletes c; the cursor is reset because later collections shift down one
  // index.
  if (it != collections_.end()) collections_.erase(it);
  first_candidate_ = 0;
}

std::vector<tMusterCollection*> tMusterPuffer::Prepare(size_t slots) {
  size_t free_slots = 0;
  // Only collections from first_candidate_ onward are counted, since earlier ones are full.
  // Example: asked for 5000 slots while one collection holds 3000, 640 are free, so two
  // collections are appended (640 + 7280 = 7920).
  for (size_t i = first_candidate_; i < collections_.size(); ++i)
    free_slots += size_t(kPatternSlotsPerCollection - collections_[i]->SlotsInUse());
  std::vector<tMusterCollection*> added;
  while (free_slots < slots) {
    collections_.push_back(std::make_unique<tMusterCollection>());
    added.push_back(collections_.back().get());
    free_slots += kPatternSlotsPerCollection;
  }
  return added;
}

void tMusterPuffer::ReleaseEmpty() {
  collections_.erase(
      std::remove_if(collections_.begin(), collections_.end(), [](const auto& c) { return c->SlotsInUse() == 0; }),
      collections_.end());
  first_candidate_ = 0;
}

tMusterMem::tMusterMem() {
  tMusterCollection& c = tMusterPuffer::Global().GetMusterCollectionWithSpace();
  // The destructor returns this slot, which may delete the collection if it was the last one in
  // use.
  slot_ = c.GetFreeIndex();
  collection_ = &c;
}

tMusterMem::~tMusterMem() { collection_->FreeIndex(slot_); }

void tMusterMem::AssignFromThumbData(const uint8_t* source) {
  for (int r = 0; r < kPatternRows; ++r) {
    // The source is dense, with row r starting at r * 72, while in the pattern that row lies in
    // row block r.
    tPatternRowLock row(*this, r);
    std::memcpy(row.data(), source + r * kPatternBytesPerRow, kPatternBytesPerRow);
  }
}

void tMusterMem::ExportToThumbData(uint8_t* target) const {
  // Locking changes the collection's counters, so the const pattern is cast to mutable; its bytes
  // are only read.
  auto& self = const_cast<tMusterMem&>(*this);
  for (int r = 0; r < kPatternRows; ++r) {
    tPatternRowLock row(self, r);
    std::memcpy(target + r * kPatternBytesPerRow, row.data(), kPatternBytesPerRow);
  }
}

tBitmap24 GetBitmapFromMuster(const tMusterMem& m) {
  tBitmap24 bmp(kPatternRows, kPatternRows);
  auto& self = const_cast<tMusterMem&>(m);
  for (int r = 0; r < kPatternRows; ++r) {
    tPatternRowLock row(self, r);
    // Each scan line receives exactly the row's 72 bytes, which are 24 pixels of three bytes each.
    std::memcpy(bmp.Row(r), row.data(), kPatternBytesPerRow);
  }
  return bmp;
}

}  // namespace paravis
