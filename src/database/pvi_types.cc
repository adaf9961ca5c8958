#include "database/pvi_types.h"

#include <algorithm>
#include <numeric>

#include "database/byte_order.h"
#include "database/crc_repository.h"
#include "database/format.h"
#include "database/text_compare.h"
#include "database/thumb.h"
#include "support/einfmsg.h"

namespace paravis {

namespace fmt = pvi_format;

// ---- tFileNameHashList ----

size_t tFileNameHashList::Hash::operator()(const Key& k) const noexcept {
  return std::hash<std::string_view>()(k.name) ^ (size_t(uint32_t(k.dir_id)) * 0x9E3779B97F4A7C15ull);
}
size_t tFileNameHashList::Hash::operator()(const tPVItem* p) const noexcept {
  return (*this)(Key{p->DirId(), p->FileName()});
}
bool tFileNameHashList::Eq::operator()(const tPVItem* a, const tPVItem* b) const noexcept {
  return a->DirId() == b->DirId() && a->FileName() == b->FileName();
}
bool tFileNameHashList::Eq::operator()(const Key& a, const tPVItem* b) const noexcept {
  return a.dir_id == b->DirId() && a.name == b->FileName();
}
bool tFileNameHashList::Eq::operator()(const tPVItem* a, const Key& b) const noexcept { return (*this)(b, a); }

void tFileNameHashList::AddItem(tPVItem* item) {
  if (!items_.insert(item).second)
    throw EStringListError("String list does not allow duplicates [" + item->GetFN() + "]");
}

void tFileNameHashList::RemoveItem(tPVItem* item) {
  if (items_.empty()) return;
  auto it = items_.find(item);
  if (it != items_.end() && *it == item) items_.erase(it);
}

namespace {
// Splits a full name after its last '/'.
std::pair<std::string_view, std::string_view> SplitPath(std::string_view full) {
  size_t slash = full.rfind('/');
  size_t cut = slash == std::string_view::npos ? 0 : slash + 1;
  return {full.substr(0, cut), full.substr(cut)};
}
}  // namespace

tPVItem* tFileNameHashList::Find(std::string_view full_name) const {
  auto [dir, name] = SplitPath(full_name);
  int32_t id = dirs_.FindPath(dir);
  if (id < 0) return nullptr;
  auto it = items_.find(Key{id, name});
  return it == items_.end() ? nullptr : *it;
}

int32_t tFileNameHashList::GetItemIndex(std::string_view full_name) const {
  tPVItem* p = Find(full_name);
  return p ? p->index : -1;
}

// ---- tDirList ----

int32_t tDirList::AddPath(std::string_view path) {
  std::string with_delim(path);
  if (!with_delim.empty() && with_delim.back() != '/') with_delim.push_back('/');
  if (auto it = ids_.find(with_delim); it != ids_.end()) return it->second;
  const int32_t id = static_cast<int32_t>(paths_.size());
  paths_.push_back(std::move(with_delim));
  try {
    ids_.emplace(paths_.back(), id);
  } catch (...) {
    paths_.pop_back();
    throw;
  }
  sort_index_valid_ = false;
  return id;
}

int32_t tDirList::FindPath(std::string_view path) const {
  auto it = ids_.find(path);
  return it == ids_.end() ? -1 : it->second;
}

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

tPVItem::tPVItem(const uint8_t* record, int64_t position, std::string_view full_name, tDirList* dirs)
    : record_position(position), dir_list_(dirs) {
  AssignFromFilePVI(record);
  auto [dir, name] = SplitPath(full_name);
  dir_id_ = dirs->AddPath(dir);
  file_name_.assign(name);
  dirs->FileNameIndex().AddItem(this);
}

tPVItem::~tPVItem() { dir_list_->FileNameIndex().RemoveItem(this); }

void tPVItem::AssignFromFilePVI(const uint8_t* record) {
  muster_.AssignFromThumbData(record + fmt::kThumbOffset);
  file_size = le::Load<uint32_t>(record + fmt::kFileSizeOffset);
  crc = le::Load<uint32_t>(record + fmt::kCrcOffset);
  file_date = le::Load<double>(record + fmt::kFileDateOffset);
  info = LoadGraphicInfo(record + fmt::kGraphicInfoOffset);
}

void tPVItem::CopyToFilePVI(uint8_t* record) const {
  const size_t name_length = GetFN().size();
  if (name_length > fmt::kMaxNameLength)
    throw EInfMsg::Fmt("The path \"%s\" is too long for the database (more than %zu bytes)", GetFN().c_str(),
                       fmt::kMaxNameLength);
  muster_.ExportToThumbData(record + fmt::kThumbOffset);
  le::Store<uint32_t>(record + fmt::kFileSizeOffset, file_size);
  le::Store<uint32_t>(record + fmt::kCrcOffset, crc);
  le::Store<double>(record + fmt::kFileDateOffset, file_date);
  StoreGraphicInfo(info, record + fmt::kGraphicInfoOffset);
  le::Store<uint16_t>(record + fmt::kNameLengthOffset, static_cast<uint16_t>(name_length));
}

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

std::string tPVItem::GetFN() const {
  const std::string& dir = dir_list_->GetPath(dir_id_);
  std::string fn;
  fn.reserve(dir.size() + file_name_.size());
  fn.append(dir).append(file_name_);
  return fn;
}

double tPVItem::GetCompressionPercent() const {
  if (info.width == 0 || info.height == 0 || info.bits_per_pixel == 0) return 0;
  return double(file_size) * 100.0 / double(info.width) / double(info.height) / (double(info.bits_per_pixel) / 8.0);
}

bool tPVItem::GetCachedInCRCBlackList() const {
  if (crc_cache == 0) {
    const tCRCList* repository = CRCRepository();
    crc_cache = repository && repository->CheckCRCExists(crc, file_size) ? 1 : 2;
  }
  return crc_cache == 1;
}

void tPVItem::SetDefaultThumb(std::unique_ptr<tThumb> thumb) { default_thumb_ = std::move(thumb); }

// ---- SortByPath and the priority set ----

namespace {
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
  count_.store(static_cast<int32_t>(files_.size()), std::memory_order_relaxed);
}

void tFileQueue::GetFile(std::string& file_name, TGraphicInfo& info) {
  std::lock_guard<std::mutex> guard(lock_);
  if (files_.empty()) throw std::runtime_error("tFileQueue.GetFile: no files in list");
  file_name = std::move(files_.front().file_name);
  info = files_.front().info;
  files_.pop_front();
  count_.store(static_cast<int32_t>(files_.size()), std::memory_order_relaxed);
}

}  // namespace paravis
