/*
 * Holds the in-memory side of the PVI database. tPVItem records are built in pooled 1 MiB blocks,
 * with the file name stored right behind the object, and each record carries a directory id into a
 * shared tDirList. tDirList stores each directory path once, with a trailing '/', and gives access
 * to a file-name hash index: one open-addressing table per directory, which an item joins when it
 * is created and leaves when it is destroyed. Items read and write the fixed on-disk record
 * through the format offsets. The file also keeps a global priority-directory set used by
 * SortByPath and a mutex-guarded file queue.
 */
#include "database/pvi_types.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>

#include "database/byte_order.h"
#include "database/crc_repository.h"
#include "database/format.h"
#include "database/text_compare.h"
#include "database/thumb.h"
#include "support/einfmsg.h"

namespace paravis {

namespace fmt = pvi_format;

// ---- the record pool ----

namespace {

/// Records (with their names) are cut from 1 MiB blocks aligned to their
/// size, so that a record finds its block's header by masking its address.
/// A block is freed when its last record goes and it is no longer the one
/// being filled. Not thread-safe beyond a spin lock: records belong to the
/// main thread, the lock only keeps tests that use threads sound.
class RecordPool {
 public:
  // Sizes are rounded up to 16, for example 100 to 112, so every record stays 16-byte aligned
  // after the 16-byte block header.
  static void* Allocate(size_t n) {
    n = (n + 15) & ~size_t{15};
    Guard g;
    Block*& cur = Current();
    // A record with the longest name (64 KiB) still fits a block many times.
    static_assert(kBlockSize > 2 * (size_t{0xFFFF} + 1024));
    // When the current block cannot take n more bytes, a new one becomes current. The old block is
    // freed here only if it has no live records; otherwise Free releases it when its last record
    // goes.
    if (!cur || cur->used + n > kBlockSize) {
      Block* old = cur;
      cur = NewBlock(kBlockSize);
      if (old && old->live == 0) std::free(old);
    }
    void* p = reinterpret_cast<uint8_t*>(cur) + cur->used;
    cur->used += n;
    ++cur->live;
    return p;
  }
  static void Free(void* p) {
    if (!p) return;
    Guard g;
    Block* b = BlockOf(p);
    // The current block is kept even with no live records, so that it can be filled further.
    if (--b->live == 0 && b != Current()) std::free(b);
  }

 private:
  // aligned_alloc uses the block size as alignment, so clearing the low 20 bits of any record
  // address gives its block.
  static constexpr size_t kBlockSize = size_t{1} << 20;
  struct alignas(16) Block {
    // used starts at sizeof(Block), so the first record lies after the header.
    size_t used;
    size_t live;
  };
  struct Guard {
    Guard() {
      // Spins until the flag was clear; acquire and release order the pool updates between
      // threads.
      while (Lock().test_and_set(std::memory_order_acquire)) {
      }
    }
    ~Guard() { Lock().clear(std::memory_order_release); }
  };
  static std::atomic_flag& Lock() {
    static std::atomic_flag lock = ATOMIC_FLAG_INIT;
    return lock;
  }
  static Block*& Current() {
    static Block* current = nullptr;
    return current;
  }
  static Block* NewBlock(size_t size) {
    void* m = std::aligned_alloc(kBlockSize, size);
    if (!m) throw std::bad_alloc();
    Block* b = static_cast<Block*>(m);
    b->used = sizeof(Block);
    b->live = 0;
    return b;
  }
  static Block* BlockOf(void* p) {
    // For example, 0x7F3412345670 masked with ~0xFFFFF gives 0x7F3412300000, the block's header.
    return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(kBlockSize) - 1));
  }
};

}  // namespace

// ---- tFileNameHashList ----

namespace {
// Splits a full name after its last '/'.
std::pair<std::string_view, std::string_view> SplitPath(std::string_view full) {
  // "/a/b.jpg" splits into "/a/" and "b.jpg". A name without '/' gives an empty directory.
  size_t slash = full.rfind('/');
  size_t cut = slash == std::string_view::npos ? 0 : slash + 1;
  return {full.substr(0, cut), full.substr(cut)};
}
}  // namespace

// The low bits choose the starting slot and the high 32 bits become the tag compared before the
// names.
uint64_t tFileNameHashList::HashOf(std::string_view name) {
  uint64_t h = std::hash<std::string_view>()(name);
  // Mix, so that the low bits (the slot) and the high bits (the tag) both
  // depend on every input bit.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// n must be a power of two for the mask. Entries are placed again from their stored home, the low
// 32 hash bits, so no names are hashed again.
void tFileNameHashList::Table::Rehash(size_t n) {
  std::vector<Slot> old;
  old.swap(slots);
  slots.assign(n, Slot{});
  const size_t mask = n - 1;
  for (const Slot& s : old) {
    if (!s.item) continue;
    size_t i = s.home & mask;
    while (slots[i].item) i = (i + 1) & mask;
    slots[i] = s;
  }
}

// Does nothing, because each table grows as its directory fills.
void tFileNameHashList::Reserve(size_t) {
  // Tables grow per directory; nothing to do ahead.
}

void tFileNameHashList::Clear() {
  // Swapping with an empty vector frees the tables' memory, which clear() would keep.
  std::vector<Table>().swap(tables_);
  count_ = 0;
}

void tFileNameHashList::AddItem(tPVItem* item) {
  const int32_t dir = item->DirId();
  // Tables are indexed by directory id and created on demand.
  if (size_t(dir) >= tables_.size()) tables_.resize(size_t(dir) + 1);
  Table& t = tables_[size_t(dir)];
  // The load stays at or below 7/8. For example, with 8 slots and 7 entries, 8 * 8 = 64 > 56, so
  // the table doubles to 16. An empty table gets 8 slots on its first insert.
  if ((t.count + 1) * 8 > t.slots.size() * 7) t.Rehash(std::max<size_t>(8, t.slots.size() * 2));
  const std::string_view name = item->FileName();
  const uint64_t h = HashOf(name);
  const uint32_t tag = uint32_t(h >> 32);
  const size_t mask = t.slots.size() - 1;
  size_t i = h & mask;
  // Scans the whole probe run up to an empty slot, so a duplicate anywhere in it is found; the tag
  // skips most string compares.
  for (; t.slots[i].item; i = (i + 1) & mask) {
    if (t.slots[i].tag == tag && t.slots[i].item->FileName() == name)
      throw EStringListError("String list does not allow duplicates [" + item->GetFN() + "]");
  }
  t.slots[i] = Slot{tag, uint32_t(h), item};
  ++t.count;
  ++count_;
}

void tFileNameHashList::RemoveItem(tPVItem* item) {
  const int32_t dir = item->DirId();
  // An item not indexed, for example one that failed AddItem, is ignored.
  if (count_ == 0 || dir < 0 || size_t(dir) >= tables_.size()) return;
  Table& t = tables_[size_t(dir)];
  if (t.count == 0) return;
  const size_t mask = t.slots.size() - 1;
  // Probes by pointer identity rather than by name, so only this exact item is removed.
  size_t i = HashOf(item->FileName()) & mask;
  while (t.slots[i].item && t.slots[i].item != item) i = (i + 1) & mask;
  if (!t.slots[i].item) return;
  // Backward-shift deletion: move later entries of the probe run into the
  // hole, so that no lookup ever stops early at it.
  size_t hole = i;
  for (size_t j = (i + 1) & mask; t.slots[j].item; j = (j + 1) & mask) {
    const size_t home = t.slots[j].home & mask;
    // Entry j stays when its home lies cyclically in (hole, j].
    const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!stays) {
      t.slots[hole] = t.slots[j];
      hole = j;
    }
  }
  t.slots[hole] = Slot{};
  --t.count;
  --count_;
}

tPVItem* tFileNameHashList::FindKey(int32_t dir_id, std::string_view name) const {
  if (dir_id < 0 || size_t(dir_id) >= tables_.size()) return nullptr;
  const Table& t = tables_[size_t(dir_id)];
  if (t.count == 0) return nullptr;
  const uint64_t h = HashOf(name);
  const uint32_t tag = uint32_t(h >> 32);
  const size_t mask = t.slots.size() - 1;
  // Stops at the first empty slot, which is only correct because removal shifts entries back
  // instead of leaving gaps.
  for (size_t i = h & mask; t.slots[i].item; i = (i + 1) & mask) {
    if (t.slots[i].tag == tag && t.slots[i].item->FileName() == name) return t.slots[i].item;
  }
  return nullptr;
}

// The directory must match exactly, trailing '/' included, before the name is looked up in that
// directory's table.
tPVItem* tFileNameHashList::Find(std::string_view full_name) const {
  auto [dir, name] = SplitPath(full_name);
  int32_t id = dirs_.FindPath(dir);
  if (id < 0) return nullptr;
  return FindKey(id, name);
}

int32_t tFileNameHashList::GetItemIndex(std::string_view full_name) const {
  tPVItem* p = Find(full_name);
  return p ? p->index : -1;
}

// ---- tDirList ----

int32_t tDirList::AddPath(std::string_view path) {
  // Records come directory by directory: the last directory is the likely one.
  if (last_id_ >= 0 && paths_[size_t(last_id_)] == path) return last_id_;
  // A path already ending in '/' is looked up as it is, and a hit becomes the new last directory.
  if (!path.empty() && path.back() == '/') {
    if (auto it = ids_.find(path); it != ids_.end()) return last_id_ = it->second;
  }
  std::string with_delim(path);
  // "/a" and "/a/" map to the same id, while an empty path stays empty.
  if (!with_delim.empty() && with_delim.back() != '/') with_delim.push_back('/');
  if (auto it = ids_.find(with_delim); it != ids_.end()) return it->second;
  const int32_t id = static_cast<int32_t>(paths_.size());
  paths_.push_back(std::move(with_delim));
  // If the map insert throws, the path is popped again, so paths_ and ids_ stay in step.
  try {
    ids_.emplace(paths_.back(), id);
  } catch (...) {
    paths_.pop_back();
    throw;
  }
  // A new directory makes the earlier rank order stale.
  sort_index_valid_ = false;
  return last_id_ = id;
}

int32_t tDirList::FindPath(std::string_view path) const {
  auto it = ids_.find(path);
  return it == ids_.end() ? -1 : it->second;
}

// Fills sort_index_[id] with the case-insensitive rank of each path. For example, paths "/b/",
// "/A/", "/c/" (ids 0, 1, 2) sort as ids 1, 0, 2, giving sort_index_ = {1, 0, 2}.
void tDirList::EnsureSorted() {
  if (sort_index_valid_) return;
  std::vector<int32_t> by_rank(paths_.size());
  std::iota(by_rank.begin(), by_rank.end(), 0);
  std::sort(by_rank.begin(), by_rank.end(),
            [this](int32_t a, int32_t b) { return CompareTextCI(paths_[a], paths_[b]) < 0; });
  sort_index_.assign(paths_.size(), 0);
  for (size_t p = 0; p < by_rank.size(); ++p) sort_index_[by_rank[p]] = static_cast<int32_t>(p);
  sort_index_valid_ = true;
}

// ---- tPVItem ----

tPVItem::tPVItem(const uint8_t* record, int64_t position, tDirList* dirs, uint16_t name_length, bool with_thumb)
    : record_position(position), dir_list_(dirs), name_length_(name_length) {
  // Without the thumb, only the scalar fields load and the pattern keeps its default.
  if (with_thumb)
    AssignFromFilePVI(record);
  else
    AssignFieldsFromFilePVI(record);
}

std::unique_ptr<tPVItem> tPVItem::Create(const uint8_t* record, int64_t position, std::string_view full_name,
                                         tDirList* dirs, bool with_thumb) {
  auto [dir, name] = SplitPath(full_name);
  // The name's length must fit the 16-bit name_length_.
  if (name.size() > 0xFFFF) throw std::length_error("tPVItem: file name too long");
  void* memory = RecordPool::Allocate(sizeof(tPVItem) + name.size());
  std::unique_ptr<tPVItem> item;
  try {
    item.reset(new (memory) tPVItem(record, position, dirs, uint16_t(name.size()), with_thumb));
  } catch (...) {
    // If the constructor throws, the memory goes back to the pool, since no object exists for
    // delete to run on.
    RecordPool::Free(memory);
    throw;
  }
  // item.get() + 1 is the first byte after the object, where Allocate reserved name.size() bytes.
  std::memcpy(static_cast<void*>(item.get() + 1), name.data(), name.size());
  item->dir_id_ = dirs->AddPath(dir);
  try {
    dirs->FileNameIndex().AddItem(item.get());
  } catch (...) {
    // When the unique_ptr unwinds, the destructor then skips RemoveItem, and operator delete
    // returns the memory to the pool.
    item->dir_list_ = nullptr;  // not in the index: nothing to remove there
    throw;
  }
  return item;
}

tPVItem::~tPVItem() {
  if (dir_list_) dir_list_->FileNameIndex().RemoveItem(this);
}

// Deleting through the unique_ptr returns the memory to the pool.
void tPVItem::operator delete(void* p) { RecordPool::Free(p); }

void tPVItem::AssignFromFilePVI(const uint8_t* record) {
  pattern_.AssignFromThumbData(record + fmt::kThumbOffset);
  AssignFieldsFromFilePVI(record);
}

void tPVItem::AssignFieldsFromFilePVI(const uint8_t* record) {
  file_size = le::Load<uint32_t>(record + fmt::kFileSizeOffset);
  crc = le::Load<uint32_t>(record + fmt::kCrcOffset);
  file_date = le::Load<double>(record + fmt::kFileDateOffset);
  info = LoadGraphicInfo(record + fmt::kGraphicInfoOffset);
}

void tPVItem::CopyToFilePVI(uint8_t* record) const {
  // The stored length is that of the full path, directory included, and it is checked before any
  // byte of the record is written.
  const size_t name_length = GetFN().size();
  if (name_length > fmt::kMaxNameLength)
    throw EInfMsg::Fmt("The path \"%s\" is too long for the database (more than %zu bytes)", GetFN().c_str(),
                       fmt::kMaxNameLength);
  pattern_.ExportToThumbData(record + fmt::kThumbOffset);
  le::Store<uint32_t>(record + fmt::kFileSizeOffset, file_size);
  le::Store<uint32_t>(record + fmt::kCrcOffset, crc);
  le::Store<double>(record + fmt::kFileDateOffset, file_date);
  StoreGraphicInfo(info, record + fmt::kGraphicInfoOffset);
  le::Store<uint16_t>(record + fmt::kNameLengthOffset, static_cast<uint16_t>(name_length));
}

// Registers the directory in the new list, moves the item from the old index to the new one, and
// puts the old registration back if the new index throws.
void tPVItem::AssignNewDirList(tDirList* dirs) {
  if (dirs == dir_list_) return;
  const std::string path = GetPathName();
  const int32_t new_id = dirs->AddPath(path);
  const int32_t old_id = dir_id_;
  tDirList* old = dir_list_;
  old->FileNameIndex().RemoveItem(this);
  dir_list_ = dirs;
  dir_id_ = new_id;
  try {
    dirs->FileNameIndex().AddItem(this);
  } catch (...) {
    dir_list_ = old;
    dir_id_ = old_id;
    old->FileNameIndex().AddItem(this);
    throw;
  }
}

// The directory path already ends in '/', so the two parts join directly.
std::string tPVItem::GetFN() const {
  const std::string& dir = dir_list_->GetPath(dir_id_);
  const std::string_view name = FileName();
  std::string fn;
  fn.reserve(dir.size() + name.size());
  fn.append(dir).append(name);
  return fn;
}

double tPVItem::GetCompressionPercent() const {
  if (info.width == 0 || info.height == 0 || info.bits_per_pixel == 0) return 0;
  // Percent of the raw pixel bytes. For example, 100000 bytes for 100 x 100 pixels at 24 bpp give
  // 100000 * 100 / 100 / 100 / 3 = 333.3.
  return double(file_size) * 100.0 / double(info.width) / double(info.height) / (double(info.bits_per_pixel) / 8.0);
}

bool tPVItem::GetCachedInCRCBlackList() const {
  // 0 means not yet checked, 1 means listed and 2 means not listed (also when there is no
  // repository), so the repository is asked only once.
  if (crc_cache == 0) {
    const tCRCList* repository = CRCRepository();
    crc_cache = repository && repository->CheckCRCExists(crc, file_size) ? 1 : 2;
  }
  return crc_cache == 1;
}

void tPVItem::SetDefaultThumb(std::unique_ptr<tThumb> thumb) { default_thumb_ = std::move(thumb); }

// ---- SortByPath and the priority set ----

namespace {
// One byte per directory id; ids past the end are not priority directories.
std::vector<uint8_t> g_priority;  // by directory id
bool g_priority_empty = true;
}  // namespace

void SetPriorityDirectories(const std::vector<int32_t>& ids) {
  g_priority.clear();
  g_priority_empty = true;
  for (int32_t id : ids) {
    if (id < 0) continue;
    if (size_t(id) >= g_priority.size()) g_priority.resize(size_t(id) + 1, 0);
    g_priority[id] = 1;
    g_priority_empty = false;
  }
}

bool PriorityDirectoriesEmpty() { return g_priority_empty; }

bool IsPriorityDirectory(int32_t id) { return id >= 0 && size_t(id) < g_priority.size() && g_priority[id]; }

// Items in the same directory compare by name, ignoring case. Otherwise priority directories come
// first, and then the directory ranks decide.
int SortByPath(const tPVItem& a, const tPVItem& b) {
  const int32_t ia = a.DirList()->GetSortIndex(a.DirId());
  const int32_t ib = b.DirList()->GetSortIndex(b.DirId());
  if (ia == ib) return CompareTextCI(a.FileName(), b.FileName());
  if (!g_priority_empty) {
    const bool pa = IsPriorityDirectory(a.DirId());
    const bool pb = IsPriorityDirectory(b.DirId());
    if (pa && !pb) return -1;
    if (pb && !pa) return 1;
  }
  return ia < ib ? -1 : 1;
}

// ---- tFileQueue ----

void tFileQueue::Add(std::string file_name, const TGraphicInfo& info) {
  std::lock_guard<std::mutex> guard(lock_);
  files_.push_back(tFileInfo{std::move(file_name), info});
  // count_ mirrors the size, so readers can check it without taking the lock.
  count_.store(static_cast<int32_t>(files_.size()), std::memory_order_relaxed);
}

void tFileQueue::GetFile(std::string& file_name, TGraphicInfo& info) {
  std::lock_guard<std::mutex> guard(lock_);
  // Callers must check that the queue is not empty before calling; an empty queue throws.
  if (files_.empty()) throw std::runtime_error("tFileQueue.GetFile: no files in list");
  // The name is moved out before the entry is popped.
  file_name = std::move(files_.front().file_name);
  info = files_.front().info;
  files_.pop_front();
  count_.store(static_cast<int32_t>(files_.size()), std::memory_order_relaxed);
}

}  // namespace paravis
