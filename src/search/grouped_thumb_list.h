#pragma once
/// TGroupedThumbList: the result list of a search, shared by the result
/// window and the command line. A list of file-name strings, each with a
/// result entry tThumb (record, difference, side). Blocks or groups are runs
/// of equal side. A list made by a search owns its entries.
///
/// The list box it is bound to is virtual: the list only tells it its item
/// count (and, after an update bracket, re-selects the remembered row).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/pvi.h"
#include "database/thumb.h"

namespace paravis {

/// What the list needs of the list box it is bound to.
class IThumbListBox {
 public:
  virtual ~IThumbListBox() = default;
  virtual void SetCount(int32_t count) = 0;
  virtual int32_t ItemIndex() const = 0;
  virtual void SelectRow(int32_t row) = 0;
  virtual void SetRedraw(bool on) = 0;
};

class TGroupedThumbList : public IThumbListAccessor {
 public:
  /// `box` may be null (a headless list); the box's count is set to 0.
  explicit TGroupedThumbList(IThumbListBox* box = nullptr, bool owns_entries = true);
  /// Sets the box's count to 0 and frees the entries when it owns them.
  ~TGroupedThumbList();
  TGroupedThumbList(const TGroupedThumbList&) = delete;
  TGroupedThumbList& operator=(const TGroupedThumbList&) = delete;

  int32_t Count() const { return int32_t(names_.size()); }
  const std::string& Strings(int32_t i) const { return names_[size_t(i)]; }
  tThumb* Objects(int32_t i) const { return entries_[size_t(i)]; }
  bool OwnsEntries() const { return owns_; }
  /// Binds the list to `box` (null: unbound) and sets the new box's count;
  /// the box it leaves is not touched.
  void Bind(IThumbListBox* box);
  IThumbListBox* Box() const { return box_; }

  /// Adds a string with its entry (taken over when the list owns entries).
  void Add(std::string name, std::unique_ptr<tThumb> entry);
  /// Copies the strings and entries of `other`; the entries are shared, so
  /// this list must not own them (it is switched to not owning).
  void Assign(const TGroupedThumbList& other);
  /// Removes the string at `index` and frees its entry when the list owns
  /// it. The box is not told (the caller sets its count afterwards).
  void Delete(int32_t index);
  /// Removes the row at `index` and hands over its string and entry; only
  /// for a list that owns its entries.
  std::pair<std::string, std::unique_ptr<tThumb>> Take(int32_t index);
  /// Puts a row in at `index` (as Add does at the end).
  void Insert(int32_t index, std::string name, std::unique_ptr<tThumb> entry);
  /// Removes the strings without freeing the entries.
  void Clear();
  /// Frees the owned entries, then clears.
  void FreeEntriesAndClear();
  void BeginUpdate() { ++update_; }
  /// Closing the outermost bracket updates the box once.
  void EndUpdate();

  // IThumbListAccessor
  int32_t QueryInterface(const void*, void** object) override {
    if (object) *object = nullptr;
    return kE_FAIL;
  }
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  std::string GetItemFileName(int32_t index) override { return names_[size_t(index)]; }
  /// The first equal string ignoring letter case, -1 if none.
  int32_t ItemIndexOfFileName(std::string_view file_name) override;
  tThumb* GetDefaultThumb(int32_t index) override { return entries_[size_t(index)]; }
  TGroupedThumbList* GetInternalStringList() override { return this; }

 private:
  void SyncCount();

  IThumbListBox* box_;
  bool owns_;
  int update_ = 0;
  std::vector<std::string> names_;
  std::vector<tThumb*> entries_;
};

/// The lines of the exported result: the full path of every row in order,
/// an empty line between two blocks (where the side changes), none at the
/// start or the end.
std::vector<std::string> ExportLines(const TGroupedThumbList& list);
/// The exported result as text, every line ending with `eol`.
std::string ExportText(const TGroupedThumbList& list, std::string_view eol);
/// Writes the export to `file` with CR LF line ends; an existing file is
/// replaced (through a temporary file renamed over it, so that a failure
/// leaves no half-written file). Throws naming the file.
void ExportResultToFile(const TGroupedThumbList& list, const std::string& file);

/// Marks every row whose side equals the previous row's (all but the first
/// of each block or group) through tThumb::SetDeletionMark(true), which
/// marks only files that exist. Returns how many rows were marked.
int32_t Overkill(TGroupedThumbList& list);

/// The message of a search: "%d groups (%d files)".
std::string GroupsMessage(int64_t groups, int64_t files);

}  // namespace paravis
