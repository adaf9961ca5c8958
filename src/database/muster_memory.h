#pragma once
/// Pattern memory: every record's 24 x 24 x 24-bit thumb, packed into shared
/// blocks. A collection holds 3640 patterns in 24 row blocks; row r of slot s
/// lives at offset s * 72 of row block r, so that row r of many patterns is
/// contiguous (the search reads the first rows of many patterns in a row).
///
/// Row blocks 0..P ("pre-locked") are addressed directly; blocks P+1..23 are
/// "movable" and need a lock per access. Here both kinds are ordinary memory
/// and a lock is address arithmetic plus a counter, but the split, the block
/// sizes and the slot management are kept, so that the cost model holds.
///
/// Not thread-safe: all users run in the program's main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/bitmap.h"

namespace paravis {

inline constexpr int kPatternRows = 24;
inline constexpr int kPatternBytesPerRow = 72;                            ///< 24 pixels x 3 bytes, blue, green, red
inline constexpr int kPatternBytes = kPatternRows * kPatternBytesPerRow;  ///< 1728
inline constexpr int kPatternSlotsPerCollection = 3640;
inline constexpr size_t kPatternRowBlockBytes = size_t{kPatternSlotsPerCollection} * kPatternBytesPerRow;
inline constexpr int kRowPreLockDefault = 8;
/// The row blocks of a collection follow each other in one mapping: row r of
/// a pattern lies r * kPatternRowStride bytes after its row 0.
inline constexpr std::ptrdiff_t kPatternRowStride = std::ptrdiff_t(kPatternRowBlockBytes);

/// The option "RowPreLock" (0..23): the last row block that new collections
/// allocate as directly addressed memory. Changing it affects only collections
/// created afterwards. Values outside 0..23 are clamped.
void SetRowPreLock(int rows);
int GetRowPreLock();

/// tMusterCollection ("pattern collection"): 24 row blocks and their slot
/// bookkeeping. Owned by tMusterPuffer.
class tMusterCollection {
 public:
  tMusterCollection();
  ~tMusterCollection();
  tMusterCollection(const tMusterCollection&) = delete;
  tMusterCollection& operator=(const tMusterCollection&) = delete;

  /// Returns a free slot and marks it used. Only call while HasSpace().
  int GetFreeIndex();
  /// Gives `slot` back; the freed slot is the next one handed out. When the
  /// last slot goes, the collection removes itself from the global
  /// tMusterPuffer, which frees it: `this` is dangling afterwards.
  void FreeIndex(int slot);
  bool HasSpace() const { return slots_in_use_ < kPatternSlotsPerCollection; }
  int SlotsInUse() const { return slots_in_use_; }
  int NextFreeSlot() const { return next_free_; }
  int PreLockedRows() const { return pre_locked_; }
  bool SlotInUse(int slot) const { return in_use_[slot] != 0; }
  /// The collection's whole memory (for faulting it in ahead of use).
  uint8_t* MemoryBegin() const { return memory_; }
  size_t MemorySize() const { return mapped_; }

  /// LockMusterRow ("lock a pattern row"): address of row `row` (0..23) of
  /// `slot`; valid until UnLockMusterRow(row) ("unlock the pattern row").
  uint8_t* LockMusterRow(int row, int slot);
  void UnLockMusterRow(int row);
  /// Asks the processor to fetch the 24 rows of `slot` ahead of a read
  /// (a hint only: nothing is accessed, so no lock is needed).
  void PrefetchRows(int slot) const;
  /// Locks currently held on movable rows (every lock must be paired).
  int OpenLocks() const { return open_locks_; }
  /// The rows of `slot` to `target`, without counting locks.
  void CopyRows(int slot, uint8_t* target) const;
  /// Row 0 of `slot`, without a lock; row r follows r * kPatternRowStride
  /// bytes later.
  const uint8_t* RowsOf(int slot) const { return rows_[0] + size_t(slot) * kPatternBytesPerRow; }
  /// Locks ever taken on movable rows (rows <= PreLockedRows() take none).
  uint64_t LocksTaken() const { return locks_taken_; }

 private:
  uint8_t* memory_ = nullptr;  // the 24 row blocks, one after the other
  size_t mapped_ = 0;
  uint8_t* rows_[kPatternRows];
  uint8_t in_use_[kPatternSlotsPerCollection] = {};
  int next_free_ = 0;
  int slots_in_use_ = 0;
  int pre_locked_;
  int open_locks_ = 0;
  uint64_t locks_taken_ = 0;
};

/// tMusterPuffer ("pattern pool"): the process-wide list of collections in
/// creation order; owns them.
class tMusterPuffer {
 public:
  /// The single instance, created on first use and freed at process end.
  static tMusterPuffer& Global();

  /// GetMusterCollectionWithSpace ("a pattern collection with space"): the
  /// first collection in list order with a free slot; creates and appends a
  /// new one when all are full.
  tMusterCollection& GetMusterCollectionWithSpace();
  /// Removes and frees `c` (called by tMusterCollection::FreeIndex).
  void Remove(tMusterCollection* c);
  /// Appends empty collections until `slots` more patterns fit without a new
  /// one; returns the collections it appended (a loader faults their memory
  /// in ahead of use). Call ReleaseEmpty() when done.
  std::vector<tMusterCollection*> Prepare(size_t slots);
  /// Frees the collections that hold no pattern (left over from Prepare).
  void ReleaseEmpty();
  size_t Count() const { return collections_.size(); }
  tMusterCollection* At(size_t i) const { return collections_[i].get(); }

 private:
  std::vector<std::unique_ptr<tMusterCollection>> collections_;
  /// Every collection before this position is full.
  size_t first_candidate_ = 0;
  friend class tMusterCollection;
};

/// tMusterMem ("pattern memory"): the handle of one pattern, a slot in a
/// collection. Move-only; destroying it gives the slot back.
class tMusterMem {
 public:
  /// Takes a slot in the first collection with space. The bytes are whatever
  /// the slot held before; the creator fills them.
  tMusterMem();
  ~tMusterMem();
  tMusterMem(const tMusterMem&) = delete;
  tMusterMem& operator=(const tMusterMem&) = delete;

  uint8_t* LockMusterRow(int row) { return collection_->LockMusterRow(row, slot_); }
  void UnLockMusterRow(int row) { collection_->UnLockMusterRow(row); }
  /// Copies 24 rows of 72 bytes (rows in order) into the pattern.
  void AssignFromThumbData(const uint8_t* source);
  void Prefetch() const { collection_->PrefetchRows(slot_); }
  /// Copies the pattern out as 24 rows of 72 bytes without taking row
  /// locks, for readers in several threads at once while nothing changes
  /// the patterns (the lock counts are not shared safely between threads).
  void CopyRowsUnlocked(uint8_t* target) const { collection_->CopyRows(slot_, target); }
  /// Row 0 of the pattern, for readers that read the rows in place while
  /// nothing changes the patterns; row r lies r * kPatternRowStride bytes
  /// later.
  const uint8_t* RowsUnlocked() const { return collection_->RowsOf(slot_); }
  /// Copies the pattern out as 24 rows of 72 bytes.
  void ExportToThumbData(uint8_t* target) const;

  tMusterCollection& Collection() const { return *collection_; }
  int Slot() const { return slot_; }

 private:
  tMusterCollection* collection_;
  int slot_;
};

/// Holds one row locked for a scope: the pairing of lock and unlock also
/// when an exception passes.
class tPatternRowLock {
 public:
  tPatternRowLock(tMusterMem& m, int row) : m_(m), row_(row), p_(m.LockMusterRow(row)) {}
  ~tPatternRowLock() { m_.UnLockMusterRow(row_); }
  tPatternRowLock(const tPatternRowLock&) = delete;
  tPatternRowLock& operator=(const tPatternRowLock&) = delete;
  uint8_t* data() const { return p_; }

 private:
  tMusterMem& m_;
  int row_;
  uint8_t* p_;
};

/// GetBitmapFromMuster ("bitmap from pattern"): a new 24 x 24 bitmap whose
/// scan line r is row r of the pattern.
tBitmap24 GetBitmapFromMuster(const tMusterMem& m);

}  // namespace paravis
