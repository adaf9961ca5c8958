#pragma once
/// The subcommands of the zoomwell program. Each takes the words after its
/// name and returns the exit code: 0 success, 1 failure, 2 wrong usage
/// (paravis::tUsageError).

#include <string>
#include <vector>

namespace paravis::zoomwell {

int RunThumb(const std::vector<std::string>& args);
extern const char kThumbUsage[];

int RunScale(const std::vector<std::string>& args);
extern const char kScaleUsage[];

}  // namespace paravis::zoomwell
