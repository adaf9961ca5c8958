/*
 * Keeps a set of (CRC, size) pairs in memory, backed by a file of 8-byte entries. The constructor
 * either locks and loads the file for writing, first creating it or copying the older file, or
 * loads the first of two files that opens, without a lock. AddCRCs appends new pairs at end_ and
 * syncs them before touching the set. DeleteCRC and duplicates found on load only set modified_,
 * which makes WriteBack or the destructor rewrite the whole file and take over its locked
 * descriptor.
 */
#include "database/crc_repository.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "database/byte_order.h"
#include "support/einfmsg.h"
#include "support/file_util.h"
#include "support/needful_things.h"
#include "support/streams.h"

namespace paravis {

namespace {

constexpr char kCorrupt[] = "CRC-File is corrupt, size does not match!";
constexpr int64_t kMaxRepositoryBytes = int64_t{1} << 31;  // 268 million entries

// The owner sets and clears this pointer; the destructor also clears it when it still points at
// the object being destroyed.
tCRCList* g_repository = nullptr;

/// Copies `from` to `to` through a replacement file, so that `to` is either
/// absent or complete.
void CopyFile(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) ThrowFileError(from, "Cannot open", errno);
  try {
    tReplacementFile out(to, FileModeOf(in));
    CopyFileContents(in, from, [&](const char* data, size_t n) { out.Write(data, n); });
    ::close(out.Commit(false));
  } catch (...) {
    ::close(in);
    throw;
  }
  ::close(in);
}

}  // namespace

tCRCList* CRCRepository() { return g_repository; }
void SetCRCRepository(tCRCList* repository) { g_repository = repository; }

std::string tCRCList::GetHash(uint32_t crc, uint32_t size) { return StrFormat("%X+%X", size, crc); }

tCRCList::tCRCList(std::string file_name, std::string old_file_name, Mode mode)
    : file_name_(std::move(file_name)), mode_(mode) {
  if (mode_ == Mode::Writable) {
    OpenWritable(old_file_name);
    return;
  }
  // ReadOnly tries file_name_, then old_file_name. The first that opens is loaded, and a load
  // failure is thrown rather than passed on to the next name. If neither opens, the set stays
  // empty.
  for (const std::string* name : {&file_name_, &old_file_name}) {
    if (name->empty()) continue;
    // Never blocks on a FIFO; Load names what is not a regular file.
    int64_t size = 0;
    const int fd = OpenRegularFile(*name, INT64_MAX, size);
    if (fd < 0) continue;
    try {
      Load(fd, *name);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    return;
  }
}

void tCRCList::OpenWritable(const std::string& old_file_name) {
  const std::filesystem::path folder = std::filesystem::path(file_name_).parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) ThrowFileError(folder.string(), "Cannot create the folder", ec.value());
  }
  struct stat st {};
  // The old file is copied only when the new one is missing, so once the new file exists, later
  // starts ignore the old one.
  if (::stat(file_name_.c_str(), &st) != 0 && !old_file_name.empty() && old_file_name != file_name_ &&
      ::stat(old_file_name.c_str(), &st) == 0)
    CopyFile(old_file_name, file_name_);

  // The file may be replaced by its owner's write-back between our open and
  // our lock: a lock on a file that no longer carries the name is retried.
  for (int attempt = 0;; ++attempt) {
    fd_ = ::open(file_name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) ThrowFileError(file_name_, "Cannot open", errno);
    // LOCK_NB makes a second writer fail at once instead of waiting; EWOULDBLOCK becomes
    // ECRCRepositoryInUse, which the start-up message singles out.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd_);
      fd_ = -1;
      if (err == EWOULDBLOCK)
        throw ECRCRepositoryInUse(StrFormat("The file \"%s\" is in use by another process", file_name_.c_str()));
      ThrowFileError(file_name_, "Cannot lock", err);
    }
    struct stat by_fd {
    }, by_name{};
    // The same device and inode, by descriptor and by name, mean the locked file still carries the
    // name; otherwise the loop reopens and gives up after 11 tries.
    if (::fstat(fd_, &by_fd) == 0 && ::stat(file_name_.c_str(), &by_name) == 0 && by_fd.st_dev == by_name.st_dev &&
        by_fd.st_ino == by_name.st_ino)
      break;
    ::close(fd_);
    fd_ = -1;
    if (attempt == 10) throw EStreamError(StrFormat("Cannot open \"%s\": it keeps changing", file_name_.c_str()));
  }
  RemoveStaleReplacementFiles(file_name_);
  try {
    Load(fd_, file_name_);
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
}

void tCRCList::Load(int fd, const std::string& name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowFileError(name, "Cannot read", errno);
  if (!S_ISREG(st.st_mode)) throw EStreamError(StrFormat("\"%s\" is not a regular file", name.c_str()));
  // Length is checked before the size limit; for example, a 12-byte file leaves a remainder of 4
  // and is refused as corrupt.
  if (st.st_size % 8 != 0) throw EInfMsg(kCorrupt);
  if (st.st_size > kMaxRepositoryBytes)
    throw EStreamError(StrFormat("\"%s\" is too large for a CRC repository", name.c_str()));
  std::vector<uint8_t> data(size_t(st.st_size));
  size_t got = 0;
  while (got < data.size()) {
    ssize_t r = ::pread(fd, data.data() + got, data.size() - got, off_t(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(name, "Cannot read", errno);
    }
    if (r == 0) break;
    got += size_t(r);
  }
  // The file shrank while it was read: what was read is still whole entries.
  data.resize(got - got % 8);
  set_.reserve(data.size() / 8);
  for (size_t i = 0; i < data.size(); i += 8) {
    const uint32_t crc = le::Load<uint32_t>(data.data() + i);
    const uint32_t size = le::Load<uint32_t>(data.data() + i + 4);
    // A duplicate sets modified_, so the write-back stores it once: two copies of (5, 50) load as
    // one and are rewritten as an 8-byte file.
    if (!set_.insert(Key(crc, size)).second) modified_ = true;  // duplicate dropped
  }
  // end_ is where AddCRCs appends, after the last whole entry; for example, 16 when a 24-byte file
  // shrank to 20 bytes during reading.
  end_ = int64_t(got - got % 8);
}

tCRCList::~tCRCList() {
  if (g_repository == this) g_repository = nullptr;
  try {
    WriteBack();
  } catch (const std::exception& e) {
    try {
      ErrorLogFile(&e, typeid(*this), "Destroy");
    } catch (...) {
    }
  }
  if (fd_ >= 0) ::close(fd_);
}

bool tCRCList::CheckCRCExists(uint32_t crc, uint32_t size) const { return set_.count(Key(crc, size)) != 0; }

void tCRCList::AddCRC(uint32_t crc, uint32_t size) { AddCRCs({{crc, size}}); }

void tCRCList::AddCRCs(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  std::vector<uint8_t> entries;
  std::unordered_set<uint64_t> added;
  for (const auto& [crc, size] : pairs) {
    // Pairs already stored, or repeated within this call, are dropped: {5,50},{1,10},{5,50},{6,60}
    // with (1,10) stored appends 16 bytes.
    if (CheckCRCExists(crc, size) || !added.insert(Key(crc, size)).second) continue;
    entries.resize(entries.size() + 8);
    le::Store<uint32_t>(entries.data() + entries.size() - 8, crc);
    le::Store<uint32_t>(entries.data() + entries.size() - 4, size);
  }
  if (entries.empty()) return;
  // The mode is checked only after filtering, so a read-only repository accepts pairs it already
  // holds without throwing.
  if (mode_ != Mode::Writable)
    throw EStreamError(StrFormat("The CRC repository \"%s\" is open for reading only", file_name_.c_str()));
  try {
    WriteFullyAt(fd_, entries.data(), entries.size(), end_, file_name_);
    if (::fdatasync(fd_) != 0) ThrowFileError(file_name_, "Cannot write", errno);
  } catch (...) {
    // A failed write or sync cuts the file back to end_ and leaves set_ and end_ unchanged, so
    // none of the pairs counts as added.
    if (::ftruncate(fd_, end_) != 0) {
      // The length is no multiple of 8 now; the next start reports it.
    }
    throw;
  }
  end_ += int64_t(entries.size());
  set_.insert(added.begin(), added.end());
}

void tCRCList::DeleteCRC(uint32_t crc, uint32_t size) {
  // Only an actual removal marks the set modified; deleting an absent pair causes no rewrite.
  if (set_.erase(Key(crc, size)) != 0) modified_ = true;
}

std::vector<std::pair<uint32_t, uint32_t>> tCRCList::Entries() const {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  out.reserve(set_.size());
  // The low 32 bits of a key hold the CRC and the high 32 bits the size, as Key packs them.
  for (uint64_t k : set_) out.emplace_back(uint32_t(k), uint32_t(k >> 32));
  std::sort(out.begin(), out.end());
  return out;
}

void tCRCList::WriteBack() {
  if (!modified_ || mode_ != Mode::Writable || fd_ < 0) return;
  tReplacementFile out(file_name_, FileModeOf(fd_));
  for (const auto& [crc, size] : Entries()) {
    uint8_t entry[8];
    le::Store<uint32_t>(entry, crc);
    le::Store<uint32_t>(entry + 4, size);
    out.Write(entry, sizeof entry);
  }
  const int64_t end = out.Position();
  // The new file is locked before it takes the name; the old one goes.
  const int fd = out.Commit(true);
  ::close(fd_);
  fd_ = fd;
  end_ = end;
  modified_ = false;
}

tCRCRepositoryPaths DefaultCRCRepositoryPaths() {
  tCRCRepositoryPaths p;
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string program = n > 0 ? std::string(exe, size_t(n)) : AppPath() + "Paravis";
  const size_t slash = program.rfind('/');
  const size_t dot = program.rfind('.');
  // The extension is cut only when the last dot follows the last slash: /usr/bin/paravis gives
  // /usr/bin/paravis.CRC, and a dot in a folder name is left alone.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) program.resize(dot);
  p.old_path = program + ".CRC";

  std::string data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    data = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    data = std::string(home) + "/.local/share";
  }
  p.path = data.empty() ? p.old_path : data + "/Paravis/CRCrepos.dat";
  return p;
}

std::string CRCRepositoryStartupMessage(const std::exception& error, const std::string& path) {
  // Only a lock held elsewhere is another process's doing; a damaged file
  // or a missing right is not.
  const bool in_use = dynamic_cast<const ECRCRepositoryInUse*>(&error) != nullptr;
  return std::string(error.what()) + " (" + StrFormat("Paravis needs Write-Access to \"%s\"!", path.c_str()) +
         (in_use ? " (Maybe another Paravis process is already running and using this file!)" : "") + ")";
}

}  // namespace paravis
