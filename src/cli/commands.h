#pragma once
/// The commands of paravis-cli. Each takes the words after its name and
/// returns the exit code: 0 success, 1 failure, 2 wrong usage (tUsageError).

#include <string>
#include <vector>

#include "args/command_line.h"

namespace paravis::cli {

struct tCommand {
  /// The command's table: its name, options and help.
  const tCommandLine& (*line)();
  int (*run)(const std::vector<std::string>& args);
};

/// All commands, in the order `paravis-cli --help` lists them.
const std::vector<tCommand>& Commands();
/// The whole command line of paravis-cli: its overview, manual page and
/// completions are made from it.
const tProgramLine& ParavisCliLine();

int RunIdentify(const std::vector<std::string>& args);
const tCommandLine& IdentifyLine();
int RunCrc(const std::vector<std::string>& args);
const tCommandLine& CrcLine();
int RunCreate(const std::vector<std::string>& args);
const tCommandLine& CreateLine();
int RunInfo(const std::vector<std::string>& args);
const tCommandLine& InfoLine();
int RunList(const std::vector<std::string>& args);
const tCommandLine& ListLine();
int RunReorganize(const std::vector<std::string>& args);
const tCommandLine& ReorganizeLine();
int RunUseOrphans(const std::vector<std::string>& args);
const tCommandLine& UseOrphansLine();
int RunRemoveDirs(const std::vector<std::string>& args);
const tCommandLine& RemoveDirsLine();
int RunRepair(const std::vector<std::string>& args);
const tCommandLine& RepairLine();
int RunDirs(const std::vector<std::string>& args);
const tCommandLine& DirsLine();
int RunDelete(const std::vector<std::string>& args);
const tCommandLine& DeleteLine();
int RunUndo(const std::vector<std::string>& args);
const tCommandLine& UndoLine();
int RunCombine(const std::vector<std::string>& args);
const tCommandLine& CombineLine();
int RunBlacklist(const std::vector<std::string>& args);
const tCommandLine& BlacklistLine();
int RunRender(const std::vector<std::string>& args);
const tCommandLine& RenderLine();
int RunSearch(const std::vector<std::string>& args);
const tCommandLine& SearchLine();
int RunIgnore(const std::vector<std::string>& args);
const tCommandLine& IgnoreLine();
int RunScan(const std::vector<std::string>& args);
const tCommandLine& ScanLine();
int RunEngines(const std::vector<std::string>& args);
const tCommandLine& EnginesLine();
int RunApplyEsp(const std::vector<std::string>& args);
const tCommandLine& ApplyEspLine();

}  // namespace paravis::cli
