#include <cstdio>

#include "cli/args.h"
#include "cli/commands.h"

namespace paravis::cli {

const char kCrcUsage[] = "Usage: paravis-cli crc ...\n";

int RunCrc(const std::vector<std::string>& args) {
  Args a(args, {});
  if (a.WantsHelp()) {
    std::fputs(kCrcUsage, stdout);
    return 0;
  }
  throw UsageError("not yet available");
}

}  // namespace paravis::cli
