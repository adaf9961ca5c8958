#include "cli/commands.h"

namespace paravis::cli {

const std::vector<tCommand>& Commands() {
  static const std::vector<tCommand> commands = {
      {"identify", "show the picture type and dimensions of files", kIdentifyUsage, RunIdentify},
      {"crc", "show the CRC-32 and size of files", kCrcUsage, RunCrc},
      {"create", "create an empty picture database", kCreateUsage, RunCreate},
      {"info", "show the statistics of a picture database", kInfoUsage, RunInfo},
      {"list", "list the records of a picture database", kListUsage, RunList},
      {"reorganize", "rewrite a picture database without missing pictures", kReorganizeUsage, RunReorganize},
      {"use-orphans", "count and unlock the records of missing pictures", kUseOrphansUsage, RunUseOrphans},
      {"remove-dirs", "remove directories from a picture database", kRemoveDirsUsage, RunRemoveDirs},
      {"repair", "recover the records of a damaged picture database", kRepairUsage, RunRepair},
      {"dirs", "list the directories of a picture database", kDirsUsage, RunDirs},
      {"delete", "delete, move or copy pictures of a database", kDeleteUsage, RunDelete},
      {"undo", "list the file operations done and undo one", kUndoUsage, RunUndo},
      {"combine", "write a combination of picture databases", kCombineUsage, RunCombine},
      {"blacklist", "list or edit the CRC blacklist", kBlacklistUsage, RunBlacklist},
      {"render", "load a picture and write it as a 24-bit BMP file", kRenderUsage, RunRender},
      {"search", "find similar pictures or exact copies in a database", kSearchUsage, RunSearch},
      {"ignore", "declare pictures not to be duplicates of each other", kIgnoreUsage, RunIgnore},
      {"scan", "scan folders of pictures into a database", kScanUsage, RunScan},
      {"engines", "list, set or test the Zoomwell engine hosts", kEnginesUsage, RunEngines},
      {"apply-esp", "remove records below the minimum picture size", kApplyEspUsage, RunApplyEsp},
  };
  return commands;
}

}  // namespace paravis::cli
