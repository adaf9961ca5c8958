#pragma once
/// The directory walk of a scan (PfadEinlesen): every file is recognised by
/// its content, and files of the selected types go into addition mode.
///
/// Rules: only regular files are opened (with O_NONBLOCK, so a FIFO never
/// blocks); symbolic links to files are followed, links to directories are
/// not; proc, sysfs and devtmpfs mounts are never entered. Entries come in
/// the order the file system returns them.

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/graphic_types.h"

namespace paravis {

class tAdditions;

struct tWalkState {
  TGraphicTypes types = 0;
  /// Checked before every entry; true stops the walk.
  std::function<bool()> stop_requested;
  /// The directory being walked (empty at the end), for a status display.
  std::function<void(const std::string& directory)> on_directory;
  /// Files seen, of any type ("Scanned :").
  int32_t files_found = 0;
};

/// The default scan filters: all fourteen but xMF and Icon.
TGraphicTypes DefaultScanTypes();

/// PfadEinlesen ("read a folder"): walks `directory` (and its subdirectories
/// with `recurse`) into `add`, which must be in addition mode. A directory or
/// file that cannot be read gets an error-list entry naming it; the walk goes
/// on.
void PfadEinlesen(tAdditions& add, const std::string& directory, bool recurse, tWalkState& state);

}  // namespace paravis
