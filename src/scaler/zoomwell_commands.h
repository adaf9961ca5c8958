#pragma once
/// The subcommands of the zoomwell program. Each takes the words after its
/// name and returns the exit code: 0 success, 1 failure, 2 wrong usage
/// (paravis::tUsageError).

#include <string>
#include <vector>

#include "args/command_line.h"

namespace paravis::zoomwell {

int RunThumb(const std::vector<std::string>& args);
const tCommandLine& ThumbLine();

int RunScale(const std::vector<std::string>& args);
const tCommandLine& ScaleLine();

/// The whole command line of zoomwell: the commands above and the server
/// roles with their options. Its overview, manual page and completions are
/// made from it.
const tProgramLine& ZoomwellLine();

}  // namespace paravis::zoomwell
