#include <cstdio>

#include "cli/args.h"
#include "cli/commands.h"

namespace paravis::cli {

const char kIdentifyUsage[] = "Usage: paravis-cli identify ...\n";

int RunIdentify(const std::vector<std::string>& args) {
  Args a(args, {});
  if (a.WantsHelp()) {
    std::fputs(kIdentifyUsage, stdout);
    return 0;
  }
  throw UsageError("not yet available");
}

}  // namespace paravis::cli
