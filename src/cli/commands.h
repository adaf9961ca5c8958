#pragma once
/// The commands of paravis-cli. Each takes the words after its name and
/// returns the exit code: 0 success, 1 failure, 2 wrong usage (tUsageError).

#include <string>
#include <vector>

namespace paravis::cli {

struct tCommand {
  const char* name;
  const char* summary;
  const char* usage;  ///< full help text: the answer to `--help`, and after wrong usage
  int (*run)(const std::vector<std::string>& args);
};

/// All commands, in the order `paravis-cli --help` lists them.
const std::vector<tCommand>& Commands();

int RunIdentify(const std::vector<std::string>& args);
extern const char kIdentifyUsage[];
int RunCrc(const std::vector<std::string>& args);
extern const char kCrcUsage[];
int RunCreate(const std::vector<std::string>& args);
extern const char kCreateUsage[];
int RunInfo(const std::vector<std::string>& args);
extern const char kInfoUsage[];
int RunList(const std::vector<std::string>& args);
extern const char kListUsage[];
int RunReorganize(const std::vector<std::string>& args);
extern const char kReorganizeUsage[];
int RunUseOrphans(const std::vector<std::string>& args);
extern const char kUseOrphansUsage[];
int RunRemoveDirs(const std::vector<std::string>& args);
extern const char kRemoveDirsUsage[];
int RunRepair(const std::vector<std::string>& args);
extern const char kRepairUsage[];
int RunDirs(const std::vector<std::string>& args);
extern const char kDirsUsage[];
int RunDelete(const std::vector<std::string>& args);
extern const char kDeleteUsage[];
int RunUndo(const std::vector<std::string>& args);
extern const char kUndoUsage[];
int RunCombine(const std::vector<std::string>& args);
extern const char kCombineUsage[];
int RunBlacklist(const std::vector<std::string>& args);
extern const char kBlacklistUsage[];
int RunRender(const std::vector<std::string>& args);
extern const char kRenderUsage[];
int RunSearch(const std::vector<std::string>& args);
extern const char kSearchUsage[];
int RunIgnore(const std::vector<std::string>& args);
extern const char kIgnoreUsage[];
int RunScan(const std::vector<std::string>& args);
extern const char kScanUsage[];
int RunEngines(const std::vector<std::string>& args);
extern const char kEnginesUsage[];
int RunApplyEsp(const std::vector<std::string>& args);
extern const char kApplyEspUsage[];

}  // namespace paravis::cli
