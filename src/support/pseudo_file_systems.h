#pragma once
/// Folder walks never enter proc, sysfs or devtmpfs mounts: reading their
/// files can block, never ends, or has side effects.

#include <sys/stat.h>

#include <string>
#include <vector>

namespace paravis {

/// True when the open folder or file `fd`, whose status is `st`, lies on a
/// proc, sysfs or devtmpfs mount. The mounts are read once per process.
bool IsPseudoFileSystem(int fd, const struct stat& st);

struct tFolderEntry {
  std::string name;
  bool is_folder = false;
};

struct tFolderListing {
  std::vector<tFolderEntry> entries;
  /// The folder lies on a pseudo file system and was not read.
  bool pseudo = false;
  /// errno of a failed open or read (0: none); what was read before stays.
  int error = 0;
};

/// The regular files and folders in `dir`, in the order the system gives
/// them, "." and ".." left out. A symbolic link counts as the regular file
/// it leads to; links to folders (folder walks never follow them) and to
/// anything else are left out.
tFolderListing ListFolder(const std::string& dir);

}  // namespace paravis
