#include "database/undo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "database/crc_repository.h"
#include "database/numbered_target.h"
#include "database/pvi.h"
#include "imaging/crc32.h"
#include "support/einfmsg.h"
#include "support/file_util.h"
#include "support/needful_things.h"

namespace paravis {

namespace {

/// Seconds of slack around an operation's time when matching trash entries:
/// the trash records whole seconds of local time.
constexpr int64_t kTrashSlack = 2;

/// Whether a regular file is at `path` with the content (size, CRC-32).
bool HoldsContent(const std::string& path, uint32_t size, uint32_t crc) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint32_t(st.st_size) != size) return false;
  try {
    return CalcCRC(path) == crc;
  } catch (const std::exception&) {
    return false;
  }
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

/// Creates the folders above `path` that are missing (a restored file goes
/// back also when its folder went with it).
void MakeFolderOf(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(Folder(path), ec);
}

/// The files of a move's or copy's folder by the name of the file each was
/// made from: "a.jpg" leads to "a.jpg", "a (2).jpg", "a (3).jpg" ... as far as
/// they are there (`NumberedTarget`). The folder is listed once per undo; a
/// look-up per file and number would stop at the first number missing, and
/// the files an undo has taken back leave such gaps.
class tDestinationIndex {
 public:
  /// The files of `folder` that a move or copy of `from` may have made, by
  /// their number (1: the name itself).
  const std::map<int, std::string>& Candidates(const std::string& from, const std::string& folder) {
    if (!listed_ || folder != folder_) List(folder);
    static const std::map<int, std::string> kNone;
    const auto found = by_name_.find(from.substr(from.rfind('/') + 1));
    return found == by_name_.end() ? kNone : found->second;
  }

 private:
  void List(const std::string& folder) {
    folder_ = folder;
    listed_ = true;
    by_name_.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = NumberedTarget("/" + name, folder, 1);
      by_name_[name][1] = path;
      // "stem (N).ext": the N-th name of "stem.ext", when NumberedTarget
      // gives that name back.
      const size_t dot = name.rfind('.');
      const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
      const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
      const size_t open = stem.rfind(" (");
      if (open == std::string::npos || stem.back() != ')') continue;
      const std::string digits = stem.substr(open + 2, stem.size() - open - 3);
      if (digits.empty() || digits.size() > 6 ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      const int n = std::stoi(digits);
      const std::string original = stem.substr(0, open) + ext;
      if (n >= 2 && NumberedTarget("/" + original, folder, n) == path) by_name_[original][n] = path;
    }
    ::closedir(dir);
  }

  bool listed_ = false;
  std::string folder_;
  std::unordered_map<std::string, std::map<int, std::string>> by_name_;
};

/// The file in `folder` that a move or copy of `f` made: its name or a
/// numbered one, with f's content.
std::optional<std::string> FindInFolder(const tJournalFile& f, const std::string& folder, tDestinationIndex& index) {
  for (const auto& [n, candidate] : index.Candidates(f.path, folder))
    if (HoldsContent(candidate, f.size, f.crc)) return candidate;
  return std::nullopt;
}

/// Copies what is left of `in` (the file `name`) into `out` and closes `in`;
/// throws EFileError.
void CopyAll(int in, const std::string& name, tReplacementFile& out) {
  std::vector<char> buf(1 << 20);
  for (ssize_t got; (got = ::read(in, buf.data(), buf.size())) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(in);
      ThrowFileError(name, "Cannot read", err);
    }
    try {
      out.Write(buf.data(), size_t(got));
    } catch (...) {
      ::close(in);
      throw;
    }
  }
  ::close(in);
}

/// Moves `from` to the free name `to`: a rename that never replaces, else
/// (another file system) a copy under a temporary name given `to` only while
/// it is free, then the removal of `from`. Returns 0 or the errno.
int MoveBack(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EXDEV && errno != EINVAL) return errno;
  if (errno == EINVAL) {  // the file system cannot refuse to replace: check first
    if (Exists(to)) return EEXIST;
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    if (errno != EXDEV) return errno;
  }
  try {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st {};
    ::fstat(in, &st);
    tReplacementFile out(to, FileModeOf(in));
    CopyAll(in, from, out);
    if (!out.CommitNew()) return EEXIST;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);  // the file keeps its date
  } catch (const EFileError& e) {
    return e.err();
  }
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

// ---- the trash ----

std::string HomeTrash() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/Trash";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  return {};
}

/// The top folder of the file system holding `path` (its nearest existing
/// folder).
std::string MountTop(const std::string& path) {
  std::filesystem::path p = std::filesystem::path(path).parent_path();
  struct stat st {};
  while (::stat(p.c_str(), &st) != 0 && p.has_parent_path() && p != p.parent_path()) p = p.parent_path();
  const dev_t dev = st.st_dev;
  while (p != p.parent_path()) {
    struct stat up {};
    if (::stat(p.parent_path().c_str(), &up) != 0 || up.st_dev != dev) break;
    p = p.parent_path();
  }
  return p.string();
}

struct tTrashEntry {
  std::string info;  ///< the .trashinfo file
  std::string file;  ///< the trashed file in files/
};

/// Local time "YYYY-MM-DDThh:mm:ss" as seconds since 1970.
std::optional<int64_t> ParseDeletionDate(const std::string& text) {
  std::tm tm{};
  const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (!end) return std::nullopt;
  tm.tm_isdst = -1;
  return int64_t(std::mktime(&tm));
}

/// The entries of the trash folders by the paths their files had, each
/// folder read once per undo: an operation of many files would otherwise
/// read every entry of the trash once per file.
class tTrashIndex {
 public:
  /// The entries of `trash` for the original path `path` deleted between
  /// `from` and `to`, in the order the folder lists them.
  std::vector<tTrashEntry> Entries(const std::string& trash, const std::string& top, const std::string& path,
                                   int64_t from, int64_t to) {
    auto folder = folders_.find(trash);
    if (folder == folders_.end()) folder = folders_.emplace(trash, Read(trash, top)).first;
    std::vector<tTrashEntry> out;
    if (const auto found = folder->second.find(path); found != folder->second.end())
      for (const tIndexed& e : found->second)
        if (e.when >= from && e.when <= to) out.push_back(e.entry);
    return out;
  }

 private:
  struct tIndexed {
    tTrashEntry entry;
    int64_t when = 0;
  };
  using tFolder = std::unordered_map<std::string, std::vector<tIndexed>>;

  static tFolder Read(const std::string& trash, const std::string& top) {
    tFolder out;
    const std::string info_folder = trash + "/info";
    DIR* dir = ::opendir(info_folder.c_str());
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      constexpr std::string_view kExt = ".trashinfo";
      if (name.size() <= kExt.size() || !name.ends_with(kExt)) continue;
      std::ifstream in(info_folder + "/" + name, std::ios::binary);
      std::string line, original;
      std::optional<int64_t> when;
      while (std::getline(in, line)) {
        if (line.starts_with("Path=")) original = PercentDecode(line.substr(5));
        if (line.starts_with("DeletionDate=")) when = ParseDeletionDate(line.substr(13));
      }
      // Trash folders at the top of a file system may hold paths relative to it.
      if (!original.empty() && original[0] != '/') original = (top == "/" ? "" : top) + "/" + original;
      if (original.empty() || !when) continue;
      out[original].push_back(
          {{info_folder + "/" + name, trash + "/files/" + name.substr(0, name.size() - kExt.size())}, *when});
    }
    ::closedir(dir);
    return out;
  }

  std::unordered_map<std::string, tFolder> folders_;
};

std::vector<std::string> TrashFolders(const tUndoOptions& options, const std::string& path) {
  if (!options.trash_folders.empty()) return options.trash_folders;
  std::vector<std::string> out;
  if (std::string home = HomeTrash(); !home.empty()) out.push_back(home);
  const std::string top = MountTop(path);
  const std::string base = top == "/" ? "" : top;
  const std::string uid = std::to_string(::getuid());
  for (const std::string& t : {base + "/.Trash/" + uid, base + "/.Trash-" + uid})
    if (out.empty() || t != out.front()) out.push_back(t);
  return out;
}

// ---- one file ----

tUndoFile Outcome(const tJournalFile& f, tUndoOutcome outcome, std::string message = {}) {
  return {f.path, outcome, std::move(message)};
}

tUndoFile InTheWay(const tJournalFile& f, const char* where_it_stays) {
  return Outcome(f, tUndoOutcome::InTheWay,
                 StrFormat("\"%s\" not restored: another file has its name (%s)", f.path.c_str(), where_it_stays));
}

tUndoFile FromTrash(const tJournalFile& f, const tJournalOperation& op, const tUndoOptions& options,
                    tTrashIndex& index) {
  if (HoldsContent(f.path, f.size, f.crc)) return Outcome(f, tUndoOutcome::InPlace);
  const int64_t from = op.started - kTrashSlack;
  const int64_t to = (op.ended ? op.ended : int64_t(std::time(nullptr))) + kTrashSlack;
  std::optional<tTrashEntry> chosen;
  for (const std::string& trash : TrashFolders(options, f.path)) {
    const std::string top = trash.substr(0, trash.rfind("/.Trash"));
    for (tTrashEntry& entry : index.Entries(trash, top.empty() ? "/" : top, f.path, from, to))
      if (HoldsContent(entry.file, f.size, f.crc)) {
        chosen = std::move(entry);
        break;
      }
    if (chosen) break;
  }
  if (!chosen)
    return Outcome(f, tUndoOutcome::Gone,
                   StrFormat("\"%s\" not restored: it is no longer in the trash", f.path.c_str()));
  if (Exists(f.path)) return InTheWay(f, "the deleted one stays in the trash");
  MakeFolderOf(f.path);
  if (const int err = MoveBack(chosen->file, f.path)) {
    if (err == EEXIST) return InTheWay(f, "the deleted one stays in the trash");
    return Outcome(f, tUndoOutcome::Failed, StrFormat("\"%s\" not restored: %s", f.path.c_str(), std::strerror(err)));
  }
  ::unlink(chosen->info.c_str());
  return Outcome(f, tUndoOutcome::Restored);
}

tUndoFile FromFolder(const tJournalFile& f, const tJournalOperation& op, tDestinationIndex& index) {
  if (HoldsContent(f.path, f.size, f.crc)) return Outcome(f, tUndoOutcome::InPlace);
  const auto moved = FindInFolder(f, op.destination, index);
  if (!moved)
    return Outcome(f, tUndoOutcome::Gone,
                   StrFormat("\"%s\" not restored: it is no longer in \"%s\"", f.path.c_str(), op.destination.c_str()));
  if (Exists(f.path)) return InTheWay(f, StrFormat("the moved one stays as \"%s\"", moved->c_str()).c_str());
  MakeFolderOf(f.path);
  if (const int err = MoveBack(*moved, f.path)) {
    if (err == EEXIST) return InTheWay(f, StrFormat("the moved one stays as \"%s\"", moved->c_str()).c_str());
    return Outcome(f, tUndoOutcome::Failed, StrFormat("\"%s\" not restored: %s", f.path.c_str(), std::strerror(err)));
  }
  return Outcome(f, tUndoOutcome::Restored);
}

tUndoFile RemoveCopy(const tJournalFile& f, const tJournalOperation& op, tDestinationIndex& index) {
  const auto copy = FindInFolder(f, op.destination, index);
  if (!copy) return Outcome(f, tUndoOutcome::InPlace);  // no copy left to remove
  // The copy goes only while the original still holds the content.
  if (!HoldsContent(f.path, f.size, f.crc))
    return Outcome(f, tUndoOutcome::Failed,
                   StrFormat("\"%s\" not removed: the original \"%s\" no longer holds its content", copy->c_str(),
                             f.path.c_str()));
  if (::unlink(copy->c_str()) != 0)
    return Outcome(f, tUndoOutcome::Failed, StrFormat("\"%s\" not removed: %s", copy->c_str(), std::strerror(errno)));
  return Outcome(f, tUndoOutcome::Restored);
}

/// A link gets a file of its own with the content it leads to.
tUndoFile Unlink(const tJournalFile& f) {
  struct stat st {};
  if (::lstat(f.path.c_str(), &st) != 0)
    return Outcome(f, tUndoOutcome::Gone, StrFormat("\"%s\" not restored: it is gone", f.path.c_str()));
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) return Outcome(f, tUndoOutcome::InPlace);
  if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) return InTheWay(f, "it is not the link that was made");
  // Through the link: the content must still be the one the copy had.
  struct stat target {};
  if (::stat(f.path.c_str(), &target) != 0 || !HoldsContent(std::filesystem::canonical(f.path).string(), f.size, f.crc))
    return Outcome(f, tUndoOutcome::Failed,
                   StrFormat("\"%s\" not restored: the file it leads to no longer holds its content", f.path.c_str()));
  try {
    const int in = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) ThrowFileError(f.path, "Cannot open", errno);
    tReplacementFile out(f.path, target.st_mode & 07777);
    CopyAll(in, f.path, out);
    ::close(out.Commit(false));
    const struct timespec times[2] = {target.st_atim, target.st_mtim};
    ::utimensat(AT_FDCWD, f.path.c_str(), times, 0);
  } catch (const std::exception& e) {
    return Outcome(f, tUndoOutcome::Failed, StrFormat("\"%s\" not restored: %s", f.path.c_str(), e.what()));
  }
  return Outcome(f, tUndoOutcome::Restored);
}

}  // namespace

std::string NumberedTarget(const std::string& from, const std::string& folder, int n) {
  std::string name = from.substr(from.rfind('/') + 1);
  std::string dir = folder;
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  if (n < 2) return dir + name;
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  return dir + stem + " (" + std::to_string(n) + ")" + ext;
}

int32_t tUndoReport::Count(tUndoOutcome outcome) const {
  int32_t n = 0;
  for (const tUndoFile& f : files) n += f.outcome == outcome ? 1 : 0;
  return n;
}

bool tUndoReport::Complete() const {
  return Count(tUndoOutcome::Restored) + Count(tUndoOutcome::InPlace) == int32_t(files.size());
}

std::vector<std::string> tUndoReport::Lines() const {
  std::vector<std::string> lines;
  for (const tUndoFile& f : files)
    if (!f.message.empty()) lines.push_back(f.message);
  if (!without_record.empty())
    lines.push_back(
        StrFormat("%d restored files have no record in \"%s\" any more: a scan of their folders brings "
                  "them back",
                  int(without_record.size()), operation.database.c_str()));
  const int32_t restored = Count(tUndoOutcome::Restored);
  const char* verb = operation.kind == tJournalKind::Copy ? "copies removed" : "files restored";
  lines.push_back(StrFormat("Operation %lld (%s): %d %s, %d already in place, %d not restored",
                            (long long)operation.number, JournalKindName(operation.kind), int(restored), verb,
                            int(Count(tUndoOutcome::InPlace)),
                            int(files.size()) - restored - int(Count(tUndoOutcome::InPlace))));
  return lines;
}

tUndoReport UndoOperation(tOperationsJournal& journal, int64_t number, const tUndoOptions& options) {
  std::optional<tJournalOperation> op = journal.Find(number);
  if (!op) {
    if (number == 0) throw EInfMsg("There is no operation to undo");
    throw EInfMsg::Fmt("There is no operation %lld in the journal", (long long)number);
  }
  if (op->undone) throw EInfMsg::Fmt("Operation %lld was undone already", (long long)op->number);
  if (!op->Undoable())
    throw EInfMsg::Fmt("Operation %lld deleted its files permanently: they cannot be restored", (long long)op->number);

  tUndoReport report;
  report.operation = *op;
  tTrashIndex trash_index;
  tDestinationIndex destination_index;
  for (const tJournalFile& f : op->files) {
    switch (op->kind) {
      case tJournalKind::Trash:
        report.files.push_back(FromTrash(f, *op, options, trash_index));
        break;
      case tJournalKind::Move:
        report.files.push_back(FromFolder(f, *op, destination_index));
        break;
      case tJournalKind::Copy:
        report.files.push_back(RemoveCopy(f, *op, destination_index));
        break;
      case tJournalKind::HardLink:
      case tJournalKind::SymbolicLink:
        report.files.push_back(Unlink(f));
        break;
      case tJournalKind::Delete:
        break;
    }
  }

  // The contents on disk again are no longer deleted ones. An operation that
  // never completed did not say what it added: then every restored content.
  std::set<std::pair<uint32_t, uint32_t>> back;
  for (size_t i = 0; i < report.files.size(); ++i)
    if (report.files[i].outcome == tUndoOutcome::Restored || report.files[i].outcome == tUndoOutcome::InPlace)
      back.emplace(op->files[i].crc, op->files[i].size);
  if (options.repository && op->kind == tJournalKind::Trash) {
    std::set<std::pair<uint32_t, uint32_t>> added(op->blacklisted.begin(), op->blacklisted.end());
    for (const auto& [crc, size] : back)
      if ((op->ended == 0 || added.count({crc, size})) && options.repository->CheckCRCExists(crc, size)) {
        options.repository->DeleteCRC(crc, size);
        ++report.unblacklisted;
      }
  }

  if (options.database && op->kind != tJournalKind::Copy) {
    for (const tUndoFile& f : report.files) {
      if (f.outcome != tUndoOutcome::Restored && f.outcome != tUndoOutcome::InPlace) continue;
      const int32_t index = options.database->ItemIndexOfFileName(f.path);
      if (index < 0) {
        report.without_record.push_back(f.path);
        continue;
      }
      tPVItem& item = options.database->Item(index);
      item.exists = item.HoldsPicture();
      item.deletion_mark = false;
    }
  }
  if (report.Complete()) journal.MarkUndone(op->number);
  return report;
}

std::string LockHolder(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::fstat(fd, &st);
  ::close(fd);  // also lets go of the test lock
  if (free) return {};
  // /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:02:131 0 EOF".
  std::ifstream locks("/proc/locks");
  const std::string device =
      StrFormat("%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev), (unsigned long long)st.st_ino);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string id, type, advisory, access, pid, dev;
    if (!(words >> id >> type) || type == "->" || !(words >> advisory >> access >> pid >> dev)) continue;
    if (type != "FLOCK" || dev != device || pid == std::to_string(::getpid())) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.empty()) break;
    return name + " (process " + pid + ")";
  }
  return "another program";
}

}  // namespace paravis
