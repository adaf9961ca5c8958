#pragma once
/// Database records and their indexes: the record tPVItem, the directory
/// table tDirList with its lazy sort index, the file-name index
/// tFileNameHashList, the path order SortByPath and the file queue that
/// carries file names to the engine clients.
///
/// Identity is byte-exact (`a.jpg` and `A.jpg` are two records); orders use
/// CompareTextCI (fixed case folding, byte-wise tie-break).

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/muster_memory.h"
#include "imaging/graphic_types.h"

namespace paravis {

class tDirList;
class tPVItem;
class tThumb;

/// A second record with the same full path; the message begins with
/// "String list does not allow duplicates".
class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What a scan hands to the database for one picture.
struct tFileInformation {
  TGraphicInfo info;
  double file_date = 0;  ///< local date-time (days since 1899-12-30)
  uint32_t file_size = 0;
  uint32_t crc = 0;
};

/// The file-name index of one directory list: (directory id, file name) ->
/// record, byte-exact. Does not own the records. One flat open-addressing
/// table per directory (linear probing, backward-shift deletion): records
/// arrive directory by directory, so the table being filled stays in the
/// cache, and a probe touches a slot array, not a chain of nodes.
class tFileNameHashList {
 public:
  explicit tFileNameHashList(tDirList& dirs) : dirs_(dirs) {}
  /// Enters `item` under its directory and file name; throws
  /// EStringListError when a record with the same path is already in.
  void AddItem(tPVItem* item);
  void RemoveItem(tPVItem* item);
  /// The index field of the record with this full path; -1 when the
  /// directory or the name is unknown.
  int32_t GetItemIndex(std::string_view full_name) const;
  tPVItem* Find(std::string_view full_name) const;
  size_t Count() const { return count_; }
  /// Room for `n` records without rehashing.
  void Reserve(size_t n);
  /// Forgets every entry at once (the owner is about to free all records).
  void Clear();

 private:
  struct Slot {
    uint32_t tag = 0;   ///< upper bits of the hash
    uint32_t home = 0;  ///< lower bits of the hash: growing needs no name
    tPVItem* item = nullptr;
  };
  struct Table {
    std::vector<Slot> slots;
    size_t count = 0;
    void Rehash(size_t n);
  };
  static uint64_t HashOf(std::string_view name);
  tPVItem* FindKey(int32_t dir_id, std::string_view name) const;
  tDirList& dirs_;
  std::vector<Table> tables_;  // by directory id
  size_t count_ = 0;
};

/// The directory table: every directory path of a database, each ending with
/// '/', with ids handed out from 0 and never reused. Records store only the
/// id; the alphabetical rank of a directory is an array lookup, rebuilt in
/// one pass after directories were added.
class tDirList {
 public:
  tDirList() : index_(*this) {}
  tDirList(const tDirList&) = delete;
  tDirList& operator=(const tDirList&) = delete;

  /// Appends '/' when missing (an empty path stays empty: records of bare
  /// names); returns the id of the byte-identical path, or a new id.
  int32_t AddPath(std::string_view path);
  /// The id of a path ending with '/', or -1.
  int32_t FindPath(std::string_view path) const;
  void EnsureSorted();
  const std::string& GetPath(int32_t id) const { return paths_[id]; }
  /// The alphabetical rank of directory `id` (rebuilds the index when needed).
  int32_t GetSortIndex(int32_t id) {
    if (!sort_index_valid_) EnsureSorted();
    return sort_index_[id];
  }
  bool SortIndexValid() const { return sort_index_valid_; }
  int32_t Count() const { return static_cast<int32_t>(paths_.size()); }
  tFileNameHashList& FileNameIndex() { return index_; }
  const tFileNameHashList& FileNameIndex() const { return index_; }

 private:
  std::deque<std::string> paths_;  // by id; deque keeps the strings in place
  std::unordered_map<std::string_view, int32_t> ids_;
  int32_t last_id_ = -1;  ///< the directory asked for last
  std::vector<int32_t> sort_index_;
  bool sort_index_valid_ = true;
  tFileNameHashList index_;
};

/// One picture record. Lives as long as its database keeps it; its thumb is
/// a slot in the pattern memory. Records are allocated in large shared
/// blocks with their file name stored right behind them (one allocation per
/// record, none for the name), through Create only.
class tPVItem {
 public:
  /// Fills the fields from the record block `record` (kRecordFixedSize
  /// bytes), enters the directory of `full_name` into `dirs` and the record
  /// into the file-name index (throws EStringListError on a duplicate, and
  /// then nothing was entered). Without `with_thumb`, the thumb bytes of
  /// `record` are not read and the pattern is left for the caller to fill.
  static std::unique_ptr<tPVItem> Create(const uint8_t* record, int64_t position, std::string_view full_name,
                                         tDirList* dirs, bool with_thumb = true);
  ~tPVItem();
  static void operator delete(void* p);
  tPVItem(const tPVItem&) = delete;
  tPVItem& operator=(const tPVItem&) = delete;

  /// Takes thumb, size, CRC, date and picture info from a record block.
  void AssignFromFilePVI(const uint8_t* record);
  /// The same without the thumb.
  void AssignFieldsFromFilePVI(const uint8_t* record);
  /// Writes thumb, size, CRC, date and picture info into a record block and
  /// sets its name length to the length of the full path.
  void CopyToFilePVI(uint8_t* record) const;
  /// Moves the record into another directory list and its index.
  void AssignNewDirList(tDirList* dirs);

  std::string GetPathName() const { return dir_list_->GetPath(dir_id_); }
  std::string GetFN() const;
  std::string_view FileName() const { return {reinterpret_cast<const char*>(this + 1), name_length_}; }
  int32_t DirId() const { return dir_id_; }
  tDirList* DirList() const { return dir_list_; }
  /// The file's size as a percentage of its uncompressed pixel data; 0 when
  /// width, height or bits per pixel is 0.
  double GetCompressionPercent() const;
  /// Memory of one record: the object plus its 1728 thumb bytes (the file
  /// name behind the object not counted).
  static constexpr size_t MemConsumption();
  tThumb* DefaultThumb() const { return default_thumb_.get(); }
  void SetDefaultThumb(std::unique_ptr<tThumb> thumb);
  tMusterMem& Pattern() { return pattern_; }
  const tMusterMem& Pattern() const { return pattern_; }
  /// False for the record of a file that stopped being a readable picture
  /// (its stored type is unknown): such a record is an orphan whether or not
  /// its file exists, and never comes back as a valid record of that file.
  bool HoldsPicture() const { return info.type != TGraphicType::Unknown; }

  int32_t index = 0;            ///< position in the owning list, rewritten after every reorder
  int64_t record_position = 0;  ///< offset of the record's first byte in the file
  uint32_t file_size = 0;
  uint32_t crc = 0;
  double file_date = 0;
  TGraphicInfo info;
  bool exists = false;
  bool deletion_mark = false;
  int32_t group_id = 0;
  mutable uint8_t crc_cache = 0;  ///< repository membership: 0 not asked, 1 yes, 2 no

  /// Whether the record's (CRC, size) is in the process's CRC repository,
  /// asked once and cached in crc_cache until the cache is reset (before
  /// every sort). Without a repository the answer is no.
  bool GetCachedInCRCBlackList() const;

 private:
  tPVItem(const uint8_t* record, int64_t position, tDirList* dirs, uint16_t name_length, bool with_thumb);
  tMusterMem pattern_;
  tDirList* dir_list_;
  int32_t dir_id_ = -1;
  uint16_t name_length_;
  std::unique_ptr<tThumb> default_thumb_;
};

constexpr size_t tPVItem::MemConsumption() { return sizeof(tPVItem) + kPatternBytes; }

/// The path order of records: directories by rank, records in the same
/// directory by file name. When the priority set is not empty, records in a
/// priority directory come first. Negative when `a` comes first.
int SortByPath(const tPVItem& a, const tPVItem& b);

/// The process-wide priority directory set (directory ids) used by
/// SortByPath; replaced by every sort of the database.
void SetPriorityDirectories(const std::vector<int32_t>& ids);
bool PriorityDirectoriesEmpty();
bool IsPriorityDirectory(int32_t id);

/// A first-in first-out queue of files for the engine clients; every
/// operation but Count() holds the lock.
class tFileQueue {
 public:
  void Add(std::string file_name, const TGraphicInfo& info);
  /// Takes the oldest file; throws std::runtime_error
  /// "tFileQueue.GetFile: no files in list" when empty.
  void GetFile(std::string& file_name, TGraphicInfo& info);
  /// Read without the lock (progress display).
  int32_t Count() const { return count_.load(std::memory_order_relaxed); }

 private:
  struct tFileInfo {
    std::string file_name;
    TGraphicInfo info;
  };
  std::mutex lock_;
  std::deque<tFileInfo> files_;
  std::atomic<int32_t> count_{0};
};

}  // namespace paravis
