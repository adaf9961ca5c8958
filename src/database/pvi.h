#pragma once
/// tPVI: the open picture database. It reads every record of its .PVI file
/// into memory when opened, keeps the file open (and, when writable, locked
/// against other writers) for its whole lifetime and writes every change
/// straight into it: a new record is appended, a changed record is
/// overwritten in place. There is no save step. Layout: docs/pvi-format.md.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/file_operations.h"
#include "database/pvi_types.h"
#include "database/reference_folders.h"
#include "database/sort_orders.h"
#include "database/thumb.h"
#include "imaging/bitmap.h"
#include "support/needful_things.h"

namespace paravis {

class TGroupedThumbList;

/// Progress kinds of the long database operations.
enum class tPVIProgressKind : uint8_t {
  Loading = 0,
  Sorting = 1,
  Searching = 2,
  Deleting = 3,
  Saving = 4,
  Combining = 5,
  Scanning = 6,
  CrcCheck = 7,
  Moving = 8,
  Copying = 9,
  /// Reading picture headers (the quality a rule compares).
  ReadingHeaders = 10,
};
/// The text a front end shows for a progress kind ("Loading..." ...); empty
/// for an unknown kind.
const char* ProgressKindText(uint8_t kind);

/// Receives every progress report of a long operation: `maximum` > 0 reports
/// `position` of `maximum`; `maximum` == 0 ends the display. Setting `abort`
/// stops operations that honour it at their next report.
using TPVIProgressEvent = std::function<void(uint8_t kind, bool& abort, int64_t position, int64_t maximum)>;
/// Filter of the extended scan properties: whether a record's picture passes.
using TPVIValidateEvent = std::function<bool(const TGraphicInfo& info)>;
/// A Yes/No question (the conversion of an old file); true means Yes.
using TPVIConfirmEvent = std::function<bool(const std::string& question)>;

/// The read interface through which list windows reach entries by index.
/// Lifetime is governed by the owner, not by references.
class IThumbListAccessor {
 public:
  static constexpr int32_t kE_FAIL = int32_t(0x80004005u);
  virtual int32_t QueryInterface(const void* iid, void** object) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;
  virtual std::string GetItemFileName(int32_t index) = 0;
  virtual int32_t ItemIndexOfFileName(std::string_view file_name) = 0;
  virtual tThumb* GetDefaultThumb(int32_t index) = 0;
  virtual TGroupedThumbList* GetInternalStringList() = 0;

 protected:
  ~IThumbListAccessor() = default;
};

/// The user-visible message of every refused change.
inline constexpr char kReadOnlyMessage[] = "The database is in read-only mode and cannot be modified!";

/// How a database is opened.
struct tPVIOptions {
  /// Open an existing file read-only (a new file is always writable).
  bool read_only = false;
  /// Do not check that the picture files exist (every record counts as there).
  bool skip_existence_check = false;
  TPVIProgressEvent progress = {};
  /// The filter of the extended scan properties for new records.
  TPVIValidateEvent validate = {};
  /// Answers whether an old file should be converted (none: No).
  TPVIConfirmEvent confirm = {};
};

class tPVI final : public IThumbListAccessor {
 public:
  /// Opens `file_name`, creating it (always writable) when it does not exist.
  /// An existing file opens read-only when asked, and silently read-only when
  /// it cannot be opened for writing, another process holds it for writing
  /// or it is damaged (Damaged()). `confirm` answers the question whether an old file should be
  /// converted (no callback: No). Throws on failure; nothing stays open then.
  tPVI(std::string file_name, tPVIOptions options = {});
  ~tPVI();
  tPVI(const tPVI&) = delete;
  tPVI& operator=(const tPVI&) = delete;

  const std::string& FileName() const { return file_name_; }
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  bool GetIsEmpty() const { return items_.empty(); }
  static constexpr int GetThumbDim() { return 24; }
  tPVItem& Item(int32_t index) { return *items_[index]; }
  const std::vector<std::unique_ptr<tPVItem>>& Items() const { return items_; }
  tDirList& DirList() { return *dirs_; }
  /// Messages of operations that go on after a failure (linking, deleting).
  tObjectOwningStringList& ErrorList() { return errors_; }

  // IThumbListAccessor
  int32_t QueryInterface(const void*, void** object) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  std::string GetItemFileName(int32_t index) override { return items_[index]->GetFN(); }
  int32_t ItemIndexOfFileName(std::string_view file_name) override {
    return dirs_->FileNameIndex().GetItemIndex(file_name);
  }
  /// The record's default entry, created with side 1 and difference -1.
  tThumb* GetDefaultThumb(int32_t index) override;
  /// Throws: the whole database is not a grouped list.
  TGroupedThumbList* GetInternalStringList() override;

  void ClearDefaultThumbs();
  void ClearDeleteMarks();

  bool ReadOnly() const { return read_only_; }
  /// true makes the database read-only for good (and lets other writers in);
  /// false throws on a read-only database and changes nothing otherwise.
  void SetRO(bool read_only);
  /// Throws EInfMsg kReadOnlyMessage when the database is read-only; when it
  /// fell back to read-only because another program holds it for writing,
  /// the file is not writable or it is damaged, the message says so.
  void CheckWritable() const;

  /// Writes one record: appends a new one (`existing_index` = -1) or
  /// overwrites the record at `existing_index` in place (its path must be
  /// `full_path`). `thumb` is 24 x 24. The bytes have reached the file when
  /// this returns; returns the record's index. The entry's exists flag
  /// becomes true (false for picture info of an unknown type).
  int32_t WriteRecord(const tBitmap24& thumb, const tFileInformation& file_info, std::string_view full_path,
                      int32_t existing_index = -1);
  /// Rewrites the record at `index` in place as the record of a file that
  /// is no longer a readable picture: blank thumb, CRC 0, the file's present
  /// `file_size` and `file_date`, picture info of an unknown type. Its length
  /// and place stay; it is an orphan from now on, also when the file is
  /// opened again, until a scan writes a picture's record over it.
  void MarkNoPicture(int32_t index, uint32_t file_size, double file_date);
  /// Forces written records to the disk (end of a scan, before reporting).
  void Sync();

  bool NeedsSort() const { return needs_sort_; }
  void SetNeedsSort(bool v) { needs_sort_ = v; }
  SortOrderType SortOrder() const { return sort_order_; }

  /// Sortieren ("sort"): sorts the records by `order` unless they are in that
  /// order already and unchanged; `priority` (directory ids) puts those
  /// directories first for sotPathInbound. Resets the CRC-repository cache of
  /// every record and renumbers their index fields. Two records with the same
  /// path throw "Catastrophic failure: Duplicate file entry in database! [%s]"
  /// and leave the order as it was.
  void Sortieren(SortOrderType order, const std::vector<int32_t>& priority = {});
  /// The second order of sotIntGroup (process-wide); the next sort runs.
  void SetIntGroupSecondOrder(SortOrderType order);

  // ---- maintenance ----

  /// Rewrites the file in path order without the records whose picture file
  /// no longer exists (a new file renamed over the old one). Throws the
  /// read-only message on a read-only database; on a failure the database
  /// and its file are unchanged.
  void CompressDB();
  /// The same reorganisation, also dropping the records for which `drop`
  /// returns true (the filter of the extended scan properties).
  void CompressDropping(const std::function<bool(const tPVItem&)>& drop) { Compress(drop); }
  /// Deletes, moves (`destination` given) or copies (`copy` too) the files
  /// of the marked entries through `ops`, after `confirm` said Yes. The
  /// marked files of a group (group id) are only taken while an unmarked
  /// member of the group is intact (its file there with the recorded size
  /// and CRC-32); otherwise they stay and one line per group goes to the
  /// error list. Groups whose members are all marked, and records without a
  /// group, are taken as they are. Then re-checks the taken records: exists
  /// flag and deletion mark become whether the file is still there; a
  /// deleted file whose content no other existing record has goes into the
  /// CRC repository. Returns the number of marked files, those held back
  /// before the question included (0: nothing asked).
  /// `permanent` deletes without the trash. `done` receives how many files
  /// were really deleted, moved or copied.
  int32_t DeleteMarkedFiles(const std::vector<tThumb*>& entries, bool copy, const std::string& destination,
                            tFileOperations& ops, const TPVIConfirmEvent& confirm, bool permanent = false,
                            int32_t* done = nullptr);
  /// How many groups DeleteMarkedFiles would empty: groups (group id) with a
  /// marked member among `entries` and no existing unmarked record. Deleting
  /// asks a second time before it takes them.
  int32_t GroupsLosingEveryCopy(const std::vector<tThumb*>& entries) const;
  /// The reference folders DeleteMarkedFiles honours: a marked picture below
  /// one of them is neither deleted nor moved (copies are made), whatever
  /// marked it; one line per picture goes to the error list. None by default.
  void SetReferenceFolders(tReferenceFolders folders) { reference_ = std::move(folders); }
  const tReferenceFolders& ReferenceFolders() const { return reference_; }
  /// UnMarkLuecken ("unmark the gaps"): makes every orphan usable again;
  /// returns how many there were.
  int32_t UnMarkLuecken();
  /// Removes the records directly in the given directories and reorganises.
  void RemoveDirectories(const std::vector<std::string>& directories);
  /// How many records lie directly in `directory` ('/' at the end optional).
  int32_t CountInDirectory(std::string_view directory) const;
  /// Appends the directories of the database to `list` in path order; with
  /// `merge` one common ancestor per mounted file system.
  void ExtractPathsFromPicDb(std::vector<std::string>& list, bool merge);
  /// The directories (in table order) that contain `text`, ignoring case.
  std::vector<std::string> ExtractSubPathsTo(std::string_view text);

  // ---- linking ----

  /// Moves the records of `other` into this database (`other` is freed).
  /// Records whose path is here already stay behind and are counted; returns
  /// that count. This database is read-only afterwards.
  int32_t LinkDB(std::unique_ptr<tPVI> other);
  int32_t next_group_number = 1;
  /// Bytes of a torn last record cut off when this object opened the file
  /// for writing (0 when the file ended at a record boundary).
  int64_t TornBytesCut() const { return torn_bytes_cut_; }
  /// Bytes behind the last complete record that a read-only open ignored.
  int64_t TornBytesIgnored() const { return torn_bytes_ignored_; }
  /// Where the cut bytes were kept before they were cut ("NAME.torn").
  const std::string& TornBytesKeptIn() const { return torn_kept_in_; }
  /// The message for the user about a torn last record, cut or ignored;
  /// empty when the file ended at a record boundary.
  std::string TornMessage() const;
  const TPVIValidateEvent& ValidateEvent() const { return validate_; }
  /// Whether the file is damaged: bytes that do not parse with records
  /// behind them (docs/pvi-format.md). A damaged database is read-only,
  /// whatever was asked, holds every record a repair would keep, and its
  /// file is never changed; CheckWritable names the damage.
  bool Damaged() const { return damage_at_ >= 0; }
  /// Offset of the first damaged byte and how many bytes follow it.
  int64_t DamageOffset() const { return damage_at_; }
  int64_t DamageBytesFollowing() const { return damage_bytes_following_; }
  /// The message naming the file, the damage and the repair; empty when the
  /// file is not damaged.
  std::string DamageMessage() const;

 private:
  /// Writes the bytes behind the last complete record to "NAME.torn" (or
  /// "NAME.torn.N"), synced; returns the name. Throws when it cannot.
  std::string KeepTornBytes(int64_t file_size);
  struct Fd {
    int fd = -1;
    ~Fd();
  };
  void OpenFile(bool read_only_asked);
  void CheckHeader(const TPVIConfirmEvent& confirm);
  void LoadRecords(bool skip_existence_check);
  void WriteAt(int64_t offset, const uint8_t* data, size_t n);
  void ConvertDB(uint16_t version, const uint8_t* header);
  /// Reorganisation that also drops the records for which `drop` is true.
  void Compress(const std::function<bool(const tPVItem&)>& drop);
  void ReopenForConversion();
  void Report(tPVIProgressKind kind, int64_t position, int64_t maximum, bool* abort = nullptr);
  /// The loading display of a pass over the file (kind Loading, `position`
  /// of `maximum`); false when the receiver asked to stop. Empty without a
  /// receiver.
  std::function<bool(int64_t position)> LoadingReport(int64_t maximum);

  std::string file_name_;
  TPVIProgressEvent progress_;
  TPVIValidateEvent validate_;
  std::unique_ptr<tDirList> dirs_;  // declared before the records, which refer to it
  std::vector<std::unique_ptr<tPVItem>> items_;
  tObjectOwningStringList errors_;
  tReferenceFolders reference_;
  SortOrderType sort_order_ = SortOrderType::sotPath;
  Fd file_;
  bool read_only_ = false;
  /// Why a writable open fell back to read-only (empty: asked for, or none).
  std::string read_only_reason_;
  bool locked_ = false;
  bool needs_sort_ = true;
  bool unsynced_ = false;
  int64_t file_end_ = 0;  ///< end of the last complete record
  int64_t torn_bytes_cut_ = 0;
  int64_t torn_bytes_ignored_ = 0;
  std::string torn_kept_in_;
  int64_t damage_at_ = -1;
  int64_t damage_bytes_following_ = 0;
};

}  // namespace paravis
