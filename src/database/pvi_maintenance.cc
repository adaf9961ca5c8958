// Sorting, reorganisation, deleting of marked files, orphans, directory lists
// and linking of the database object.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "database/byte_order.h"
#include "database/crc_repository.h"
#include "database/format.h"
#include "database/operations_journal.h"
#include "database/pvi.h"
#include "database/stats.h"
#include "database/text_compare.h"
#include "imaging/crc32.h"
#include "support/einfmsg.h"
#include "support/file_util.h"

namespace paravis {

namespace fmt = pvi_format;

namespace {

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

/// Shell batches hold at most this many characters: paths, each with its
/// terminating NUL, and the NUL closing the batch.
constexpr size_t kBatchChars = 0x80000;

/// Why the file of `item` cannot stand as the good copy of its group: empty
/// when it is there with the size and CRC-32 its record holds.
std::string WhyNotIntact(const tPVItem& item) {
  const std::string path = item.GetFN();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "is missing";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  // The record holds the size in 32 bits, cut as the scan cut it.
  if (static_cast<uint32_t>(st.st_size) != item.file_size)
    return StrFormat("has %lld bytes, its record %u", static_cast<long long>(st.st_size), unsigned(item.file_size));
  uint32_t crc = 0;
  try {
    crc = CalcCRC(path);
  } catch (const std::exception& e) {
    return StrFormat("cannot be read (%s)", e.what());
  }
  if (crc != item.crc) return StrFormat("has CRC %08X, its record %08X", unsigned(crc), unsigned(item.crc));
  return {};
}

/// The file a path leads to, links resolved: its device and inode.
using tFileId = std::pair<dev_t, ino_t>;
std::optional<tFileId> FileIdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return tFileId{st.st_dev, st.st_ino};
}

uint64_t ContentKey(const tPVItem& item) { return (uint64_t(item.file_size) << 32) | item.crc; }

}  // namespace

// ---- sorting ----

void tPVI::Sortieren(SortOrderType order, const std::vector<int32_t>& priority) {
  SetPriorityDirectories({});
  if (order == SortOrderType::sotPathInbound) {
    if (!priority.empty())
      SetPriorityDirectories(priority);
    else
      order = SortOrderType::sotPath;
  }
  if (order == sort_order_ && !needs_sort_) return;
  const tSortProc proc = GetSortProcFor(order);
  const bool check = OrderEndsInPath(order);
  Report(tPVIProgressKind::Sorting, 0, 1);
  for (auto& item : items_) item->crc_cache = 0;

  // The records are sorted as plain pointers in a copy: a compare that
  // throws leaves the list as it was, never with a record lost or doubled.
  std::vector<tPVItem*> sorted(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) sorted[i] = items_[i].get();
  try {
    std::sort(sorted.begin(), sorted.end(), [proc, check](const tPVItem* a, const tPVItem* b) {
      const int r = proc(*a, *b);
      if (r == 0 && check && a != b)
        throw std::runtime_error(StrFormat("Catastrophic failure: Duplicate file entry in database! [%s]",
                                           std::string(a->FileName()).c_str()));
      return r < 0;
    });
  } catch (...) {
    Report(tPVIProgressKind::Sorting, 0, 0);
    throw;
  }
  for (auto& item : items_) (void)item.release();
  for (size_t i = 0; i < sorted.size(); ++i) {
    items_[i].reset(sorted[i]);
    sorted[i]->index = static_cast<int32_t>(i);
  }
  sort_order_ = order;
  needs_sort_ = order == SortOrderType::sotPathInbound;
  Report(tPVIProgressKind::Sorting, 0, 0);
}

void tPVI::SetIntGroupSecondOrder(SortOrderType order) {
  SetIntGroupSecondOrderProc(order);
  needs_sort_ = true;
}

// ---- reorganisation ----

void tPVI::CompressDB() { Compress({}); }

void tPVI::Compress(const std::function<bool(const tPVItem&)>& drop) {
  CheckWritable();
  Sortieren(SortOrderType::sotPath);
  const int32_t n = GetCount();

  uint8_t header[fmt::kHeaderSize];
  if (::pread(file_.fd, header, sizeof header, 0) != ssize_t(sizeof header))
    ThrowFileError(file_name_, "Cannot read", errno ? errno : EIO);

  // The new file is written completely beside the old one; the records in
  // memory change only after it has replaced the old file.
  tReplacementFile out(file_name_, FileModeOf(file_.fd));
  out.Write(header, sizeof header);
  std::vector<int64_t> new_position(size_t(n), -1);
  uint8_t block[fmt::kRecordFixedSize];
  // The records come directory by directory: each directory is opened once
  // and its files are looked up relative to it.
  int32_t dir_id = -1;
  int dir_fd = -1;
  std::string name;
  for (int32_t i = 0; i < n; ++i) {
    if (i % 128 == 0) Report(tPVIProgressKind::Saving, i + 1, n);
    const tPVItem& item = *items_[i];
    // The records' patterns lie in load order, not in path order: the rows
    // of one a few places ahead are asked for while this one is written.
    if (i + 4 < n) items_[size_t(i) + 4]->Pattern().Prefetch();
    if (drop && drop(item)) continue;
    if (item.DirId() != dir_id) {
      if (dir_fd >= 0) ::close(dir_fd);
      dir_id = item.DirId();
      const std::string& dir = dirs_->GetPath(dir_id);
      dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    name.assign(item.FileName());
    struct stat st {};
    if (dir_fd < 0 || ::fstatat(dir_fd, name.c_str(), &st, 0) != 0) continue;
    new_position[size_t(i)] = out.Position();
    item.CopyToFilePVI(block);
    out.Write(block, sizeof block);
    out.Write(dirs_->GetPath(dir_id).data(), dirs_->GetPath(dir_id).size());
    out.Write(name.data(), name.size());
  }
  if (dir_fd >= 0) ::close(dir_fd);
  const int64_t end = out.Position();
  const int fd = out.Commit(true);
  ::close(file_.fd);
  file_.fd = fd;
  file_end_ = end;
  unsynced_ = false;

  auto new_dirs = std::make_unique<tDirList>();
  std::vector<std::unique_ptr<tPVItem>> kept;
  kept.reserve(size_t(std::count_if(new_position.begin(), new_position.end(), [](int64_t p) { return p >= 0; })));
  new_dirs->FileNameIndex().Reserve(kept.capacity());
  for (int32_t i = 0; i < n; ++i) {
    std::unique_ptr<tPVItem>& item = items_[size_t(i)];
    if (new_position[size_t(i)] < 0) {
      item.reset();
      continue;
    }
    item->record_position = new_position[size_t(i)];
    item->exists = item->HoldsPicture();
    item->AssignNewDirList(new_dirs.get());
    item->index = static_cast<int32_t>(kept.size());
    kept.push_back(std::move(item));
  }
  items_.swap(kept);
  kept.clear();
  dirs_ = std::move(new_dirs);
  // The kept records are a subset of a list in path order, and the new
  // directory table ranks the same paths alike: still in path order.
  sort_order_ = SortOrderType::sotPath;
  needs_sort_ = false;
  Report(tPVIProgressKind::Saving, 0, 0);
}

void tPVI::RemoveDirectories(const std::vector<std::string>& directories) {
  CheckWritable();
  std::unordered_set<int32_t> ids;
  for (const std::string& d : directories) {
    std::string path = d;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    const int32_t id = dirs_->FindPath(path);
    if (id >= 0) ids.insert(id);
  }
  const int32_t n = GetCount();
  std::unordered_set<const tPVItem*> drop;
  for (int32_t i = 0; i < n; ++i) {
    if (i % 128 == 0) Report(tPVIProgressKind::Deleting, i + 1, n);
    if (ids.count(items_[i]->DirId())) drop.insert(items_[i].get());
  }
  Report(tPVIProgressKind::Deleting, 0, 0);
  Compress([&drop](const tPVItem& item) { return drop.count(&item) != 0; });
}

int32_t tPVI::CountInDirectory(std::string_view directory) const {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  const int32_t id = dirs_->FindPath(path);
  if (id < 0) return 0;
  return int32_t(std::count_if(items_.begin(), items_.end(),
                               [id](const std::unique_ptr<tPVItem>& item) { return item->DirId() == id; }));
}

// ---- deleting, moving and copying marked files ----

int32_t tPVI::GroupsLosingEveryCopy(const std::vector<tThumb*>& entries) const {
  std::unordered_map<int32_t, bool> all_marked;
  for (const tThumb* e : entries)
    if (e->Item()->deletion_mark && e->Item()->group_id > 0) all_marked.emplace(e->Item()->group_id, true);
  if (all_marked.empty()) return 0;
  for (const auto& item : items_)
    if (item->exists && !item->deletion_mark) {
      auto it = all_marked.find(item->group_id);
      if (it != all_marked.end()) it->second = false;
    }
  return int32_t(std::count_if(all_marked.begin(), all_marked.end(), [](const auto& group) { return group.second; }));
}

int32_t tPVI::DeleteMarkedFiles(const std::vector<tThumb*>& entries, bool copy, const std::string& destination,
                                tFileOperations& ops, const TPVIConfirmEvent& confirm, bool permanent, int32_t* done) {
  if (done) *done = 0;
  const tFileOperationMode mode = destination.empty() ? tFileOperationMode::Delete
                                  : copy              ? tFileOperationMode::Copy
                                                      : tFileOperationMode::Move;
  const tPVIProgressKind kind = mode == tFileOperationMode::Delete ? tPVIProgressKind::Deleting
                                : mode == tFileOperationMode::Move ? tPVIProgressKind::Moving
                                                                   : tPVIProgressKind::Copying;
  // Collection.
  std::vector<tPVItem*> taken;
  std::unordered_set<const tPVItem*> seen;
  double total_kb = 0;
  bool abort = false;
  int32_t held_as_reference = 0;
  const int64_t count = int64_t(entries.size());
  for (int64_t i = 0; i < count; ++i) {
    if (i % 128 == 0) {
      Report(kind, i + 1, count + 1, &abort);
      if (abort) break;
    }
    tPVItem* item = entries[size_t(i)]->Item();
    if (!item->deletion_mark || seen.count(item) || !FileExists(item->GetFN())) continue;
    seen.insert(item);
    // A picture in a reference folder stays, whoever marked it; unmarked, it
    // is a kept member of its group that the copies' check below relies on.
    if (mode != tFileOperationMode::Copy && reference_.Holds(*item)) {
      item->deletion_mark = false;
      ++held_as_reference;
      errors_.Add(StrFormat("\"%s\" not %s: it is in the reference folder \"%s\"", item->GetFN().c_str(),
                            mode == tFileOperationMode::Delete ? "deleted" : "moved",
                            reference_.FolderOf(item->GetPathName())->c_str()));
      continue;
    }
    taken.push_back(item);
    total_kb += item->file_size / 1024.0;
  }
  Report(kind, 0, 0);
  if (abort || taken.empty()) return 0;

  const char* verb = mode == tFileOperationMode::Delete ? "deleted"
                     : mode == tFileOperationMode::Move ? "moved"
                                                        : "copied";

  // A marked member of a group is a copy that goes because another member
  // stays. Before it goes, some unmarked member of its group must still be
  // what the record says: the file there, with the recorded size and CRC-32,
  // and a file of its own. A link, or a folder scanned under two paths,
  // gives one file two records; deleting or moving the marked one would take
  // the kept one with it, so a marked file that is a kept one under another
  // name stays. Where no unmarked member is intact, the group's marked files
  // stay and one line says why. A group whose members are all marked (among
  // them contents marked because they are in the CRC repository) is the
  // user's own choice and is not checked. Records without a group are not
  // copies of anything here.
  std::map<int32_t, std::vector<tPVItem*>> marked_of_group;
  for (tPVItem* item : taken)
    if (item->group_id != 0) marked_of_group[item->group_id].push_back(item);
  int32_t held_as_same_file = 0, held_without_keeper = 0;
  if (!marked_of_group.empty()) {
    std::map<int32_t, std::vector<const tPVItem*>> unmarked_of_group;
    for (const auto& item : items_)
      if (item->group_id != 0 && !item->deletion_mark && marked_of_group.count(item->group_id))
        unmarked_of_group[item->group_id].push_back(item.get());
    std::unordered_set<const tPVItem*> held;
    int64_t checked = 0;
    const int64_t groups = int64_t(unmarked_of_group.size());
    for (const auto& [group, unmarked] : unmarked_of_group) {
      Report(tPVIProgressKind::CrcCheck, ++checked, groups + 1, &abort);
      if (abort) break;
      std::vector<tPVItem*> going;
      if (mode == tFileOperationMode::Copy) {
        going = marked_of_group[group];
      } else {
        std::map<tFileId, const tPVItem*> kept_files;
        for (const tPVItem* member : unmarked)
          if (const auto id = FileIdOf(member->GetFN())) kept_files.emplace(*id, member);
        for (tPVItem* item : marked_of_group[group]) {
          const auto id = FileIdOf(item->GetFN());
          const auto same = id ? kept_files.find(*id) : kept_files.end();
          if (same == kept_files.end()) {
            going.push_back(item);
            continue;
          }
          held.insert(item);
          ++held_as_same_file;
          errors_.Add(StrFormat("\"%s\" not %s: it is the same file as \"%s\", which stays", item->GetFN().c_str(),
                                verb, same->second->GetFN().c_str()));
        }
        if (going.empty()) continue;
      }
      std::string first_reason;
      bool intact = false;
      // The first good member is enough; the CRC is computed only up to it.
      for (const tPVItem* member : unmarked) {
        std::string why = WhyNotIntact(*member);
        if (why.empty()) {
          intact = true;
          break;
        }
        if (first_reason.empty()) first_reason = "\"" + member->GetFN() + "\" " + why;
      }
      if (intact) continue;
      for (const tPVItem* item : going) held.insert(item);
      held_without_keeper += int32_t(going.size());
      const std::string more =
          going.size() > 1 ? StrFormat(" and %d more marked files", int(going.size() - 1)) : std::string();
      const std::string others = unmarked.size() > 1
                                     ? StrFormat("; %d more unmarked files, none intact", int(unmarked.size() - 1))
                                     : std::string();
      errors_.Add(StrFormat("\"%s\"%s of group %d not %s: no unmarked file of the group is intact (%s%s)",
                            going.front()->GetFN().c_str(), more.c_str(), int(group), verb, first_reason.c_str(),
                            others.c_str()));
    }
    Report(tPVIProgressKind::CrcCheck, 0, 0);
    if (abort) return 0;
    if (!held.empty()) {
      taken.erase(std::remove_if(taken.begin(), taken.end(), [&held](tPVItem* item) { return held.count(item) != 0; }),
                  taken.end());
      total_kb = 0;
      for (const tPVItem* item : taken) total_kb += item->file_size / 1024.0;
      if (taken.empty()) return 0;
    }
  }

  const std::string mb = FormatNumber(total_kb / 1024.0);
  const int files = int(taken.size());
  std::string question = mode == tFileOperationMode::Delete
                             ? StrFormat("You have selected %d files (%s MB) to be deleted.", files, mb.c_str())
                         : mode == tFileOperationMode::Move
                             ? StrFormat("You have selected %d files (%s MB) to be moved to \"%s\".", files, mb.c_str(),
                                         destination.c_str())
                             : StrFormat("You have selected %d files (%s MB) to be copied to \"%s\".", files,
                                         mb.c_str(), destination.c_str());
  // The files that stay are said before the user decides.
  if (held_as_same_file + held_without_keeper + held_as_reference > 0) {
    std::string why;
    if (held_as_reference > 0) why = StrFormat("%d in a reference folder", int(held_as_reference));
    if (held_without_keeper > 0)
      why += StrFormat("%s%d without an intact unmarked copy in their group", why.empty() ? "" : ", ",
                       int(held_without_keeper));
    if (held_as_same_file > 0)
      why += StrFormat("%s%d the same file as an unmarked one under another name", why.empty() ? "" : ", ",
                       int(held_as_same_file));
    question += StrFormat("\n%d more marked files stay where they are (%s); the error protocol names them.",
                          int(held_as_same_file + held_without_keeper + held_as_reference), why.c_str());
  }
  question += "\nDo you really want to proceed with this operation?";
  if (!confirm || !confirm(question)) return 0;

  // The journal holds the files before the first one is touched, so that
  // an operation cut short can still be undone.
  tOperationsJournal* journal = OperationsJournal();
  tJournalOperation journaled;
  if (journal) {
    journaled.kind = mode == tFileOperationMode::Move   ? tJournalKind::Move
                     : mode == tFileOperationMode::Copy ? tJournalKind::Copy
                     : permanent                        ? tJournalKind::Delete
                                                        : tJournalKind::Trash;
    journaled.database = file_name_;
    journaled.destination = destination;
    for (const tPVItem* item : taken)
      journaled.files.push_back(JournalFileAt(item->GetFN(), item->file_size, item->crc));
    try {
      journal->Begin(journaled);
    } catch (const std::exception& e) {
      errors_.Add(StrFormat("No file %s: the operations journal cannot be written (%s)", verb, e.what()));
      return 0;
    }
  }

  // Contents that stay on disk in some file the operation does not touch.
  // A deleted file whose content is not among them is the last copy of it;
  // that content goes into the CRC repository before the file goes, so that
  // an interrupted delete never loses what it deleted.
  tCRCList* repository = mode == tFileOperationMode::Delete ? CRCRepository() : nullptr;
  std::unordered_set<uint64_t> staying;
  if (repository) {
    const std::unordered_set<const tPVItem*> taking(taken.begin(), taken.end());
    for (const auto& item : items_)
      if (item->exists && !taking.count(item.get())) staying.insert(ContentKey(*item));
  }
  std::unordered_set<uint64_t> remembered_now;

  // The contents of the next files are remembered together, one sync for
  // a run of files: a kill leaves at most a run's worth of contents
  // remembered whose files are still there (and were going anyway).
  constexpr size_t kRememberedAhead = 64;
  size_t remembered_upto = 0;
  auto remember_from = [&](size_t first) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<uint64_t> keys;
    const size_t end = std::min(taken.size(), first + kRememberedAhead);
    for (size_t i = first; i < end; ++i) {
      const tPVItem* item = taken[i];
      if (staying.count(ContentKey(*item)) || repository->CheckCRCExists(item->crc, item->file_size)) continue;
      pairs.emplace_back(item->crc, item->file_size);
      keys.push_back(ContentKey(*item));
    }
    repository->AddCRCs(pairs);
    remembered_now.insert(keys.begin(), keys.end());
    remembered_upto = end;
  };

  // Each file is checked right before it goes: a file that is no longer
  // what its record says (another picture copied over it, cut, grown) is
  // not the copy the user marked; it stays, unmarked, with a line.
  std::unordered_map<std::string, size_t> position_of_path;
  for (size_t i = 0; i < taken.size(); ++i) position_of_path.emplace(taken[i]->GetFN(), i);
  std::unordered_set<const tPVItem*> changed;
  const tFileGuard guard = [&](const std::string& file) -> std::string {
    const auto found = position_of_path.find(file);
    if (found == position_of_path.end()) return {};
    tPVItem* item = taken[found->second];
    if (const std::string why = WhyNotIntact(*item); !why.empty()) {
      item->deletion_mark = false;
      changed.insert(item);
      return StrFormat("\"%s\" not %s: changed since the scan (the file %s)", file.c_str(), verb, why.c_str());
    }
    if (repository && found->second >= remembered_upto) {
      try {
        remember_from(found->second);
      } catch (const std::exception& e) {
        return StrFormat("\"%s\" not %s: its content cannot be remembered (%s)", file.c_str(), verb, e.what());
      }
    }
    return {};
  };

  // The files go to the file operations in batches.
  const char* title_format = mode == tFileOperationMode::Delete ? "Deleting Files (%s MB) ..."
                             : mode == tFileOperationMode::Move ? "Moving Files (%s MB) ..."
                                                                : "Copying Files (%s MB) ...";
  std::vector<std::string> batch;
  size_t batch_chars = 1;
  double batch_kb = 0;
  bool go_on = true;
  // Copies leave no trace at the source: a copy counts as made when its
  // batch ran through and reported no error line for it.
  int32_t copied = 0;
  auto run_batch = [&] {
    if (batch.empty() || !go_on) return;
    const size_t errors_before = errors_.Count();
    go_on = ops.Run(mode, batch, destination, permanent,
                    StrFormat(title_format, FormatNumber(batch_kb / 1024.0).c_str()), errors_, guard);
    const size_t failed = errors_.Count() - errors_before;
    if (go_on && failed < batch.size()) copied += int32_t(batch.size() - failed);
    batch.clear();
    batch_chars = 1;
    batch_kb = 0;
  };
  const int64_t n = int64_t(taken.size());
  for (int64_t i = 0; i < n && go_on; ++i) {
    std::string path = taken[size_t(i)]->GetFN();
    if (batch_chars + path.size() + 1 > kBatchChars) run_batch();
    if (!go_on) break;
    batch_chars += path.size() + 1;
    batch_kb += taken[size_t(i)]->file_size / 1024.0;
    batch.push_back(std::move(path));
    if (i % 128 == 0 || i == n - 1) Report(kind, i + 1, n + 1);
  }
  run_batch();

  // Re-check every taken record against the disk. A content remembered
  // ahead for a file that did not go (its delete failed, it had changed, the
  // user cancelled), or that another taken file still holds, is forgotten
  // again.
  std::unordered_set<uint64_t> deleted, still_there;
  int32_t gone = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (i % 16 == 0) Report(tPVIProgressKind::CrcCheck, i + 1, n + 1);
    tPVItem* item = taken[size_t(i)];
    if (changed.count(item)) continue;
    const bool exists = FileExists(item->GetFN());
    item->exists = exists && item->HoldsPicture();
    item->deletion_mark = exists;
    if (exists) {
      still_there.insert(ContentKey(*item));
    } else {
      ++gone;
      deleted.insert(ContentKey(*item));
    }
    if (journal) journaled.files[size_t(i)].done = mode == tFileOperationMode::Copy || !exists;
  }
  Report(kind, 0, 0);
  if (done) *done = mode == tFileOperationMode::Copy ? copied : gone;
  if (journal) {
    for (const uint64_t key : remembered_now)
      if (deleted.count(key) && !still_there.count(key))
        journaled.blacklisted.emplace_back(uint32_t(key), uint32_t(key >> 32));
    try {
      journal->Complete(journaled);
    } catch (const std::exception& e) {
      errors_.Add(StrFormat("The operations journal cannot be completed (%s)", e.what()));
    }
  }
  for (const uint64_t key : remembered_now)
    if (!deleted.count(key) || still_there.count(key)) repository->DeleteCRC(uint32_t(key), uint32_t(key >> 32));
  return files + held_as_same_file + held_without_keeper;
}

// ---- orphans and directory lists ----

int32_t tPVI::UnMarkLuecken() {
  int32_t orphans = 0;
  for (auto& item : items_) {
    // A record of a file that stopped being a picture has nothing to offer.
    if (!item->HoldsPicture()) continue;
    if (!item->exists) ++orphans;
    item->exists = true;
  }
  return orphans;
}

namespace {

/// The file system `dir` is on: that of its nearest existing ancestor.
dev_t DeviceOf(std::string dir) {
  struct stat st {};
  for (;;) {
    if (::stat(dir.empty() ? "/" : dir.c_str(), &st) == 0) return st.st_dev;
    if (dir.size() <= 1) return 0;
    if (dir.back() == '/') dir.pop_back();
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return 0;
    dir.resize(slash + 1);
  }
}

/// The longest common prefix of two directory paths, cut back to its last '/'.
std::string CommonDirectory(const std::string& a, const std::string& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  const size_t slash = a.rfind('/', n == 0 ? 0 : n - 1);
  return slash == std::string::npos ? std::string() : a.substr(0, slash + 1);
}

}  // namespace

void tPVI::ExtractPathsFromPicDb(std::vector<std::string>& list, bool merge) {
  if (items_.empty()) return;
  std::vector<int32_t> ids;
  for (int32_t id = 0; id < dirs_->Count(); ++id)
    if (!dirs_->GetPath(id).empty()) ids.push_back(id);
  std::sort(ids.begin(), ids.end(),
            [this](int32_t a, int32_t b) { return dirs_->GetSortIndex(a) < dirs_->GetSortIndex(b); });
  if (!merge) {
    for (int32_t id : ids) list.push_back(dirs_->GetPath(id));
    return;
  }
  // One running common directory per mounted file system, in the order in
  // which the file systems first appear.
  std::vector<std::string> merged;
  std::map<dev_t, size_t> slot;
  for (int32_t id : ids) {
    const std::string& path = dirs_->GetPath(id);
    const auto [it, added] = slot.emplace(DeviceOf(path), merged.size());
    if (added)
      merged.push_back(path);
    else
      merged[it->second] = CommonDirectory(merged[it->second], path);
  }
  list.insert(list.end(), merged.begin(), merged.end());
}

std::vector<std::string> tPVI::ExtractSubPathsTo(std::string_view text) {
  std::vector<std::string> out;
  for (int32_t id = 0; id < dirs_->Count(); ++id)
    if (ContainsTextCI(dirs_->GetPath(id), text)) out.push_back(dirs_->GetPath(id));
  return out;
}

// ---- linking ----

int32_t tPVI::LinkDB(std::unique_ptr<tPVI> other) {
  int32_t already = 0;
  auto& theirs = other->items_;
  const int64_t n = int64_t(theirs.size());
  items_.reserve(items_.size() + theirs.size());
  for (int64_t i = 0; i < n; ++i) {
    if (i % 128 == 0) Report(tPVIProgressKind::Combining, i + 1, n);
    tPVItem* item = theirs[size_t(i)].get();
    if (dirs_->FileNameIndex().Find(item->GetFN())) {
      ++already;
      continue;
    }
    item->AssignNewDirList(dirs_.get());
    item->index = GetCount();
    items_.push_back(std::move(theirs[size_t(i)]));
  }
  theirs.erase(std::remove(theirs.begin(), theirs.end(), nullptr), theirs.end());
  other.reset();
  SetRO(true);
  needs_sort_ = true;
  Report(tPVIProgressKind::Combining, 0, 0);
  return already;
}

}  // namespace paravis
