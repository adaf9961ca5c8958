#include "support/pseudo_file_systems.h"

#include <sys/statfs.h>
#include <sys/sysmacros.h>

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
  static const std::set<dev_t> devices = [] {
    std::set<dev_t> found;
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
      // "id parent major:minor root mount-point options [optional...] - fstype source ..."
      std::istringstream in(line);
      std::string id, parent, numbers;
      in >> id >> parent >> numbers;
      const size_t sep = line.find(" - ");
      if (sep == std::string::npos) continue;
      std::istringstream tail(line.substr(sep + 3));
      std::string fstype;
      tail >> fstype;
      unsigned major = 0, minor = 0;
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

}  // namespace paravis
