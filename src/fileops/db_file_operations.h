#pragma once
/// The file operations of the front ends: delete to the freedesktop trash
/// (through GIO, any byte-string name) or for good, move (rename, or copy and remove across
/// file systems) and copy. A name taken in the target folder gets a numbered
/// new name ("a (2).jpg"); nothing is ever overwritten. A file that cannot
/// be handled stays where it is and gets one error line.

#include <cstdint>
#include <string>

#include "database/file_operations.h"

namespace paravis {

class tDbFileOperations : public tFileOperations {
 public:
  bool Run(tFileOperationMode mode, const std::vector<std::string>& files, const std::string& destination,
           bool permanent, const std::string& title, tObjectOwningStringList& errors, const tFileGuard& guard) override;

  /// Copies `from` into the folder `folder` under its own name or the first
  /// free numbered one; returns the new path. Throws naming the file.
  static std::string CopyInto(const std::string& from, const std::string& folder);
  /// Moves `from` into `folder` (rename, else copy and remove); returns the
  /// new path. Throws naming the file.
  static std::string MoveInto(const std::string& from, const std::string& folder);
};

/// What a delete, move or copy of `done` files did: "14 files moved to the
/// trash", "1 file deleted permanently", "3 files moved to "DIR"", "3 files
/// copied to "DIR"" (move and copy: `destination` given).
std::string FileOperationSummary(int32_t done, bool copy, const std::string& destination, bool permanent);

}  // namespace paravis
