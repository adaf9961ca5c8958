/*
 * Lists a folder's regular files and subfolders unless the folder lies on a proc, sysfs or
 * devtmpfs mount. A mount counts as pseudo when fstatfs reports one of the two magic numbers
 * below, or when its device number is among those that /proc/self/mountinfo lists for the three
 * types. That device set is read on first use and kept for the life of the process. Listing opens
 * the folder once and resolves each entry relative to that descriptor.
 */
#include "support/pseudo_file_systems.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace paravis {
namespace {

constexpr long kProcMagic = 0x9fa0;
constexpr long kSysfsMagic = 0x62656572;

/// Devices of the proc, sysfs and devtmpfs mounts (devtmpfs has the magic of
/// tmpfs, so it is recognised by its device only).
const std::set<dev_t>& PseudoFileSystemDevices() {
  // Built on the first call only; later mounts are never seen.
  static const std::set<dev_t> devices = [] {
    std::set<dev_t> found;
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
      // "id parent major:minor root mount-point options [optional...] - fstype source ..."
      std::istringstream in(line);
      std::string id, parent, numbers;
      in >> id >> parent >> numbers;
      // The number of optional fields varies, so the file-system type is found after the " - "
      // separator and not by its column.
      const size_t sep = line.find(" - ");
      if (sep == std::string::npos) continue;
      std::istringstream tail(line.substr(sep + 3));
      std::string fstype;
      tail >> fstype;
      unsigned major = 0, minor = 0;
      // Takes the device from the "major:minor" field; lines that do not parse are skipped.
      if ((fstype == "proc" || fstype == "sysfs" || fstype == "devtmpfs") &&
          std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) == 2)
        found.insert(makedev(major, minor));
    }
    return found;
  }();
  return devices;
}

}  // namespace

bool IsPseudoFileSystem(int fd, const struct stat& st) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) == 0 && (fs.f_type == kProcMagic || fs.f_type == kSysfsMagic)) return true;
  return PseudoFileSystemDevices().count(st.st_dev) != 0;
}

tFolderListing ListFolder(const std::string& dir) {
  tFolderListing listing;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    listing.error = errno;
    return listing;
  }
  struct stat st {};
  // A folder whose status cannot be read is treated like a pseudo one: nothing is read and the
  // error stays 0.
  if (::fstat(fd, &st) != 0 || IsPseudoFileSystem(fd, st)) {
    ::close(fd);
    listing.pseudo = true;
    return listing;
  }
  // On success the directory stream owns fd and closedir closes it, so fd is closed by hand only
  // on the failure paths.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    listing.error = errno;
    ::close(fd);
    return listing;
  }
  for (;;) {
    errno = 0;  // readdir reports its errors only through errno
    const dirent* e = ::readdir(d);
    if (!e) {
      // errno is 0 at the normal end; a read error is kept together with the entries read so far.
      listing.error = errno;
      break;
    }
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat es {};
    // An entry that vanishes between readdir and fstatat is skipped.
    if (::fstatat(fd, name.c_str(), &es, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A link is followed once more and kept under its own name only when it leads to a regular
    // file; sockets, devices and pipes are left out below as well.
    if (S_ISLNK(es.st_mode) && (::fstatat(fd, name.c_str(), &es, 0) != 0 || !S_ISREG(es.st_mode))) continue;
    if (S_ISDIR(es.st_mode) || S_ISREG(es.st_mode)) listing.entries.push_back({std::move(name), S_ISDIR(es.st_mode)});
  }
  ::closedir(d);
  return listing;
}

}  // namespace paravis
