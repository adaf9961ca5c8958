#pragma once
/// Folder walks never enter proc, sysfs or devtmpfs mounts: reading their
/// files can block, never ends, or has side effects.

#include <sys/stat.h>

namespace paravis {

/// True when the open folder or file `fd`, whose status is `st`, lies on a
/// proc, sysfs or devtmpfs mount. The mounts are read once per process.
bool IsPseudoFileSystem(int fd, const struct stat& st);

}  // namespace paravis
