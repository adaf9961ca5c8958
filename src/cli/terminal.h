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

}  // namespace paravis::cli
