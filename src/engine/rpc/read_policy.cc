/*
 * Decides which picture files the engine host may open itself, and opens them. With AnyFile any
 * absolute path is accepted; with Below, each folder is opened once as an O_PATH descriptor and
 * later paths are resolved by openat2 beneath it. Every accepted path first yields an O_PATH
 * descriptor, which ReopenRegular checks with fstat and turns into a read descriptor through
 * /proc/self/fd. SeenFile, SameFile and CheckUnchanged compare a later stat with the recorded size
 * and modification time, and with device and inode when asked. IsReadFailure sorts error messages
 * by the two message constants.
 */
#include "engine/rpc/read_policy.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/einfmsg.h"

namespace paravis::zoomwell {
namespace {

// "/a//b/" -> "/a/b"; empty when `path` is not absolute or has a "." or ".."
// part (refused as they are, never resolved).
std::string PlainAbsolute(const std::string& path) {
  // An empty or relative path yields empty, and callers treat empty as a refusal.
  if (path.empty() || path[0] != '/') return {};
  std::string plain;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const size_t end = std::min(path.find('/', i), path.size());
    // Only a trailing slash leaves i at the end here. For "/a//b/" the parts are "a" and "b", then
    // i reaches 6 and the loop stops with "/a/b".
    if (end == i) break;
    const std::string part = path.substr(i, end - i);
    // "." and ".." refuse the whole path, while a name such as "..." is kept.
    if (part == "." || part == "..") return {};
    plain += '/' + part;
    i = end;
  }
  // "/" or "///" collects no part and comes back as "/".
  return plain.empty() ? "/" : plain;
}

// A descriptor opened with O_PATH becomes one for reading through its
// /proc entry, so that nothing but a regular file is ever opened for reading
// (opening a device may have effects of its own).
int ReopenRegular(int path_fd, const std::string& path) {
  // fstat works on an O_PATH descriptor, so the type is known before anything is opened for
  // reading.
  struct stat st {};
  if (::fstat(path_fd, &st) != 0) {
    // errno is saved before close can overwrite it.
    const int err = errno;
    ::close(path_fd);
    throw EInfMsg::Fmt("The engine host cannot open \"%s\": %s", path.c_str(), std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(path_fd);
    throw EInfMsg::Fmt("The engine host does not read \"%s\": not a regular file", path.c_str());
  }
  // Opening the /proc entry reopens the very file the descriptor refers to instead of resolving
  // the path again, so the file checked above is the one returned.
  const std::string proc = "/proc/self/fd/" + std::to_string(path_fd);
  const int fd = ::open(proc.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // Saved before close, for the same reason as above.
  const int err = errno;
  ::close(path_fd);
  if (fd < 0) throw EInfMsg::Fmt("The engine host cannot open \"%s\": %s", path.c_str(), std::strerror(err));
  return fd;
}

}  // namespace

bool IsReadFailure(const std::string& message) {
  // rfind at position 0 is a prefix test; the second text may appear anywhere in the message.
  return message.rfind(kHostCannotRead, 0) == 0 || message.find(kChangedWhileRead) != std::string::npos;
}

tSeenFile SeenFile(const std::string& path, const struct stat& st) {
  tSeenFile seen;
  seen.path = path;
  seen.size = st.st_size;
  // For example, 2 s and 5 ns give 2000000005.
  seen.mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  seen.device = st.st_dev;
  seen.inode = st.st_ino;
  return seen;
}

tReadPolicy tReadPolicy::AnyFile() {
  tReadPolicy p;
  p.any_ = true;
  return p;
}

tReadPolicy tReadPolicy::Below(const std::vector<std::string>& folders) {
  tReadPolicy p;
  for (const std::string& folder : folders) {
    const std::string plain = PlainAbsolute(folder);
    if (plain.empty())
      throw EInfMsg::Fmt("The folder to read from \"%s\" must be an absolute path without \".\" or \"..\"",
                         folder.c_str());
    // O_DIRECTORY makes a folder that is not a directory fail here, at start-up.
    const int fd = ::open(plain.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      throw EInfMsg::Fmt("Cannot open the folder to read from \"%s\": %s", folder.c_str(), std::strerror(errno));
    // Copies of the policy share this one descriptor, which the deleter closes when the last copy
    // goes.
    auto owned = std::shared_ptr<const int>(new int(fd), [](const int* f) {
      ::close(*f);
      delete f;
    });
    // "/" is stored as empty so the prefix test in Open still works. For "/x", the test sees
    // plain[0] == '/', and "x" is opened beneath "/".
    p.folders_.push_back({plain == "/" ? std::string() : plain, std::move(owned)});
  }
  return p;
}

int tReadPolicy::Open(const std::string& path) const {
  if (any_) {
    if (path.empty() || path[0] != '/')
      throw EInfMsg::Fmt("The engine host reads only absolute paths, not \"%s\"", path.c_str());
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) throw EInfMsg::Fmt("The engine host cannot open \"%s\": %s", path.c_str(), std::strerror(errno));
    return ReopenRegular(fd, path);
  }
  if (folders_.empty()) throw EInfMsg("The engine host reads no picture files: send the picture instead");
  // An invalid path gives empty here, matches no folder, and reaches the final refusal.
  const std::string plain = PlainAbsolute(path);
  for (const tFolder& folder : folders_) {
    // This needs a '/' after the folder and at least one more character. With folder "/data", both
    // "/database/x" and "/data" itself are skipped.
    if (plain.size() <= folder.path.size() + 1 || plain.compare(0, folder.path.size(), folder.path) != 0 ||
        plain[folder.path.size()] != '/')
      continue;
    const std::string below = plain.substr(folder.path.size() + 1);
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    // RESOLVE_BENEATH refuses any escape from the folder, and RESOLVE_NO_MAGICLINKS refuses
    // /proc-style links.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, *folder.fd, below.c_str(), &how, sizeof how);
    if (fd < 0) {
      const int err = errno;
      // openat2 reports these two refusals as EXDEV and ELOOP.
      if (err == EXDEV || err == ELOOP)
        throw EInfMsg::Fmt("The engine host may not read \"%s\": its path leads out of the folders it may read",
                           path.c_str());
      throw EInfMsg::Fmt("The engine host cannot open \"%s\": %s", path.c_str(), std::strerror(err));
    }
    // The first folder that matches decides: a failure under it throws, and later folders are not
    // tried.
    return ReopenRegular(static_cast<int>(fd), path);
  }
  throw EInfMsg::Fmt("The engine host may not read \"%s\": it is not below the folders it may read", path.c_str());
}

bool SameFile(const tSeenFile& seen, const struct stat& st, bool identity) {
  // Both sides are compared in the same tSeenFile form.
  const tSeenFile now = SeenFile(seen.path, st);
  return now.size == seen.size && now.mtime_ns == seen.mtime_ns &&
         (!identity || (now.device == seen.device && now.inode == seen.inode));
}

void CheckUnchanged(const tSeenFile& seen, const struct stat& st, bool identity, const char* when) {
  if (SameFile(seen, st, identity)) return;
  // Rebuilt only on failure, for the numbers in the message.
  const tSeenFile now = SeenFile(seen.path, st);
  throw EInfMsg::Fmt("\"%s\" changed %s (now %lld bytes, modified at %lld ns; seen %lld bytes, %lld ns)",
                     seen.path.c_str(), when, static_cast<long long>(now.size), static_cast<long long>(now.mtime_ns),
                     static_cast<long long>(seen.size), static_cast<long long>(seen.mtime_ns));
}

}  // namespace paravis::zoomwell
