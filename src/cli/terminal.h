#pragma once
/// Questions on the terminal, as every command asks them: `--yes` answers
/// Yes; without a terminal on stdin the answer is No.

#include <string>

#include "database/pvi.h"

namespace paravis::cli {

/// Asks `question` on stderr and reads the answer from stdin.
bool AskYesNo(bool yes, const std::string& question);

/// The same as a confirmation callback for the database services.
TPVIConfirmEvent Confirmation(bool yes);

/// A progress bar on stderr for the database services ("Loading...  42%
/// [####...]") when stderr is a terminal, redrawn at most ten times a
/// second and wiped when the work ends; without a terminal, no callback.
TPVIProgressEvent ProgressBar();

/// What a delete, move or copy of `done` files did, for stderr: "14 files
/// moved to the trash", "1 file deleted permanently", "3 files moved to
/// "DIR"", "3 files copied to "DIR"" (move and copy: `destination` given).
std::string FileOperationSummary(int32_t done, bool copy, const std::string& destination, bool permanent);

}  // namespace paravis::cli
