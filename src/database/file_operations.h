#pragma once
/// The file operations the database asks the front end to carry out on
/// picture files: delete (to the trash, or permanently), move, copy. The
/// database itself never deletes a picture; the front ends implement this
/// interface (the QtCore one lives with the command-line front end).

#include <functional>
#include <string>
#include <vector>

namespace paravis {

class tObjectOwningStringList;

enum class tFileOperationMode { Delete, Move, Copy };

/// Asked with each file of a batch right before the file is handled: empty
/// to go ahead, else the error line for the file, which is then left as it
/// is. An empty guard lets every file go.
using tFileGuard = std::function<std::string(const std::string& file)>;

/// What the guard of `file` says (empty when there is no guard).
inline std::string GuardSays(const tFileGuard& guard, const std::string& file) {
  return guard ? guard(file) : std::string();
}

class tFileOperations {
 public:
  virtual ~tFileOperations() = default;
  /// Runs one batch. Delete: to the trash, or for good when `permanent`.
  /// Move and copy: into the folder `destination`; a name that is taken there
  /// gets a numbered new name. A file that cannot be handled stays where it
  /// is and gets one line in `errors`; the batch goes on. `title` describes
  /// the batch for a progress display. Returns false when the user cancelled
  /// or the whole batch failed: no further batch is run then. Every file is
  /// shown to `guard` right before it is handled; a file it objects to stays
  /// where it is and the guard's line goes to `errors`.
  virtual bool Run(tFileOperationMode mode, const std::vector<std::string>& files, const std::string& destination,
                   bool permanent, const std::string& title, tObjectOwningStringList& errors,
                   const tFileGuard& guard) = 0;
};

}  // namespace paravis
