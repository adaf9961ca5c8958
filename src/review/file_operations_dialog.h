#pragma once
/// The file operations of the windows: the files of a batch go one by one to
/// an inner implementation (the real work) while a window-modal progress
/// dialog shows "n of m" and the current file, appearing only when the batch
/// takes longer than about half a second. Cancel stops before the next file;
/// files handled before stay handled.

#include <string>
#include <vector>

#include "database/file_operations.h"

class QWidget;

namespace paravis {

/// Runs the file operations of the windows with a cancellable progress dialog.
class tFileOperationsWithProgress : public tFileOperations {
 public:
  tFileOperationsWithProgress(tFileOperations& inner, QWidget* parent);
  /// Hands the files to the inner operations one at a time. Returns false
  /// when the user cancelled (or the parent window went away), or when the
  /// inner operations refused to go on; errors of the inner operations pass
  /// through unchanged.
  bool Run(tFileOperationMode mode, const std::vector<std::string>& files, const std::string& destination,
           bool permanent, const std::string& title, tObjectOwningStringList& errors, const tFileGuard& guard) override;
  /// Files really handled by the last Run (handed over without an error line).
  int Done() const;

 private:
  tFileOperations& inner_;
  QWidget* parent_;
  int done_ = 0;
};

}  // namespace paravis
