#include "cli/commands.h"

namespace paravis::cli {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"identify", "show the picture type and dimensions of files", kIdentifyUsage, RunIdentify},
      {"crc", "show the CRC-32 and size of files", kCrcUsage, RunCrc},
  };
  return commands;
}

}  // namespace paravis::cli
