/*
 * Wraps POSIX file calls in helpers that finish short writes, copy a descriptor into a callback,
 * check a file before it is read, and throw EFileError naming the file and errno. tReplacementFile
 * writes a new version of a file to a randomly named sibling ending in ".rewrite". It buffers
 * sequential writes up to 4 MiB and writes them with pwrite at an offset it tracks itself, then
 * moves the sibling onto the target in Commit or CommitNew. RemoveStaleReplacementFiles deletes
 * siblings of that name shape. Buffered bytes are always flushed before any direct write, so bytes
 * reach the file in order.
 */
#include "support/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/einfmsg.h"
#include "support/needful_things.h"
#include "support/streams.h"

namespace paravis {

namespace {
// 4 MiB (4 << 20 = 4194304). A Write that would push the buffer past this flushes it, and a write
// of at least this size goes straight to the file.
constexpr size_t kBufferSize = 4 << 20;
constexpr char kTempSuffix[] = ".rewrite";

// Returns the folder part used by opendir and by the folder sync: "a/b/c" gives "a/b", "/c" gives
// "/" so the root is not lost, and "c" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

EFileError::EFileError(const std::string& file, const char* what, int err)
    : EStreamError(StrFormat("%s \"%s\": %s", what, file.c_str(), std::strerror(err))), what_(what), err_(err) {}

void ThrowFileError(const std::string& file, const char* what, int err) { throw EFileError(file, what, err); }

int TryWriteFully(int fd, const void* data, size_t n, int64_t offset) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // A negative offset writes at the file position; otherwise pwrite leaves the file position
    // alone, so offset is advanced here by hand.
    const ssize_t w = offset < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, offset);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that reports zero bytes would loop forever, so it counts as a full disk.
    if (w == 0) return ENOSPC;
    p += w;
    n -= size_t(w);
    if (offset >= 0) offset += w;
  }
  return 0;
}

void WriteFullyAt(int fd, const void* data, size_t n, int64_t offset, const std::string& file) {
  if (const int err = TryWriteFully(fd, data, n, offset)) ThrowFileError(file, "Cannot write", err);
}

void CopyFileContents(int in, const std::string& from, const std::function<void(const char* data, size_t n)>& write) {
  // One 1 MiB buffer is reused for every read; write sees only the bytes each read returned.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(from, "Cannot read", errno);
    }
    // Zero bytes read marks the end of the file.
    if (got == 0) return;
    write(buffer.data(), size_t(got));
  }
}

unsigned NewFileMode() {
  // The umask can only be read by setting it: once, and then kept.
  static const unsigned mode = [] {
    // Example: a mask of 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return unsigned(0666 & ~mask);
  }();
  return mode;
}

void RemoveStaleReplacementFiles(const std::string& target) {
  const std::string folder = FolderOf(target);
  const size_t slash = target.rfind('/');
  // For target "dir/db" the folder is "dir" and the prefix is "db.". A match needs the prefix,
  // exactly eight more characters and ".rewrite", the shape the tReplacementFile constructor gives
  // its temporary files.
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened leaves nothing to remove and is not an error.
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    // <target>.<8 random characters>.rewrite
    if (name.size() == prefix.size() + 8 + std::strlen(kTempSuffix) && name.substr(0, prefix.size()) == prefix &&
        name.substr(prefix.size() + 8) == kTempSuffix)
      ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

int OpenRegularFile(const std::string& file, int64_t max_bytes, int64_t& size) {
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; the flag is cleared again
  // once the file is known to be regular.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is reported by the -1 return rather than thrown; every other open failure
    // throws.
    if (errno == ENOENT) return -1;
    ThrowFileError(file, "Cannot open", errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // errno is saved first because close may overwrite it.
    const int err = errno;
    ::close(fd);
    ThrowFileError(file, "Cannot read", err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EStreamError(StrFormat("\"%s\" is not a regular file", file.c_str()));
  }
  if (st.st_size > max_bytes) {
    ::close(fd);
    throw EStreamError(StrFormat("\"%s\" is too large (%lld bytes)", file.c_str(), (long long)st.st_size));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = st.st_size;
  return fd;
}

unsigned FileModeOf(int fd) {
  struct stat st {};
  // When fstat fails, the replacement falls back to 0644.
  if (::fstat(fd, &st) != 0) return 0644;
  // 07777 keeps the permission bits together with setuid, setgid and sticky, and drops the
  // file-type bits.
  return unsigned(st.st_mode & 07777);
}

tReplacementFile::tReplacementFile(std::string target, unsigned mode) : target_(std::move(target)) {
  // Up to 100 random names are tried. O_EXCL makes a taken name fail with EEXIST, which only moves
  // on to the next name; any other error throws at once.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = target_ + "." + GetRandomId(8) + kTempSuffix;
    // Created as 0600 so the partial content stays private until fchmod applies mode.
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EEXIST) ThrowFileError(temp_, "Cannot create", errno);
  }
  // All 100 names were taken: this is reported as EEXIST, naming the last name tried.
  if (fd_ < 0) ThrowFileError(temp_, "Cannot create", EEXIST);
  // The umask does not apply to fchmod: the new file gets the old one's mode.
  if (::fchmod(fd_, mode) != 0) {
    // Keep the owner-only mode; the content is still correct.
  }
}

tReplacementFile::~tReplacementFile() {
  // After a successful commit fd_ is -1, so only an uncommitted temporary file is closed and
  // unlinked here.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

void tReplacementFile::Flush() {
  if (buffer_.empty()) return;
  // Buffered bytes go at written_, the count of bytes already in the file, so the file position is
  // never relied on.
  WriteFullyAt(fd_, buffer_.data(), buffer_.size(), written_, temp_);
  written_ += int64_t(buffer_.size());
  buffer_.clear();
}

void tReplacementFile::Write(const void* data, size_t n) {
  const auto* p = static_cast<const char*>(data);
  // The buffer grows with what is written: a small file costs no more.
  if (buffer_.size() + n > kBufferSize) {
    Flush();
    // Example: with 1 MiB buffered, a 5 MiB write flushes that 1 MiB at offset 0 and then goes
    // directly at offset 1 MiB. A 3.5 MiB write in the same state flushes and is then buffered.
    if (n >= kBufferSize) {
      WriteFullyAt(fd_, p, n, written_, temp_);
      written_ += int64_t(n);
      return;
    }
  }
  buffer_.append(p, n);
}

void tReplacementFile::WriteAt(int64_t offset, const void* data, size_t n) {
  // Flushing first puts buffered bytes in the file, so offset may point into them; written_ is not
  // changed.
  Flush();
  WriteFullyAt(fd_, data, n, offset, temp_);
}

void tReplacementFile::Sync() {
  Flush();
  // The content reaches the disk before the rename, so the target name never points at unsynced
  // data.
  if (::fsync(fd_) != 0) ThrowFileError(temp_, "Cannot write", errno);
}

int tReplacementFile::Commit(bool lock) {
  Sync();
  // LOCK_NB makes a lock held elsewhere throw instead of wait.
  if (lock && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) ThrowFileError(temp_, "Cannot lock", errno);
  // rename swaps the name in one step. If it fails, fd_ is still set and the destructor removes
  // the temporary file.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) ThrowFileError(target_, "Cannot replace", errno);
  const int fd = fd_;
  // From here the caller owns the descriptor, and the destructor neither closes it nor unlinks the
  // file, which now carries target_'s name.
  fd_ = -1;
  // The rename reaches the disk with the folder.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened only skips the sync; the rename has already happened.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return fd;
}

bool tReplacementFile::CommitNew() {
  Sync();
  int err = 0;
  // RENAME_NOREPLACE fails with EEXIST instead of overwriting an existing target_.
  if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
    err = errno;
    if (err == EINVAL || err == ENOSYS) {  // file systems without the flag
      // link also fails with EEXIST on a taken name. On success both names point at the file, so
      // the temporary name is removed.
      err = ::link(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
      if (err == 0) ::unlink(temp_.c_str());
    }
  }
  // Only EEXIST returns false; any other error throws. In both cases fd_ is still set.
  if (err != 0) {
    // The destructor removes the temporary file.
    if (err == EEXIST) return false;
    ThrowFileError(target_, "Cannot replace", err);
  }
  ::close(fd_);
  fd_ = -1;
  return true;
}

}  // namespace paravis
