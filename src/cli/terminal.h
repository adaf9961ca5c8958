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

}  // namespace paravis::cli
