#pragma once
/// The file operations the database asks the front end to carry out on
/// picture files: delete (to the trash, or permanently), move, copy. The
/// database itself never deletes a picture; the front ends implement this
/// interface (the QtCore one lives with the command-line front end).

#include <string>
#include <vector>

namespace paravis {

class tObjectOwningStringList;

enum class tFileOperationMode { Delete, Move, Copy };

class tFileOperations {
 public:
  virtual ~tFileOperations() = default;
  /// Runs one batch. Delete: to the trash, or for good when `permanent`.
  /// Move and copy: into the folder `destination`; a name that is taken there
  /// gets a numbered new name. A file that cannot be handled stays where it
  /// is and gets one line in `errors`; the batch goes on. `title` describes
  /// the batch for a progress display. Returns false when the user cancelled
  /// or the whole batch failed: no further batch is run then.
  virtual bool Run(tFileOperationMode mode, const std::vector<std::string>& files, const std::string& destination,
                   bool permanent, const std::string& title, tObjectOwningStringList& errors) = 0;
};

}  // namespace paravis
