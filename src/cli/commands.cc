/*
 * Lists the paravis-cli commands as pairs of functions, a table and a runner, and builds the
 * program's whole command line from those tables. Both are function-local statics built on first
 * use, so the program line's single group can hold pointers into the command tables without
 * copying them.
 */
#include "cli/commands.h"

namespace paravis::cli {

const std::vector<tCommand>& Commands() {
  static const std::vector<tCommand> commands = {
      {IdentifyLine, RunIdentify},
      {CrcLine, RunCrc},
      {CreateLine, RunCreate},
      {InfoLine, RunInfo},
      {ListLine, RunList},
      {ReorganizeLine, RunReorganize},
      {UseOrphansLine, RunUseOrphans},
      {RemoveDirsLine, RunRemoveDirs},
      {RepairLine, RunRepair},
      {DirsLine, RunDirs},
      {DeleteLine, RunDelete},
      {UndoLine, RunUndo},
      {CombineLine, RunCombine},
      {BlacklistLine, RunBlacklist},
      {RenderLine, RunRender},
      {SearchLine, RunSearch},
      {IgnoreLine, RunIgnore},
      {ScanLine, RunScan},
      {EnginesLine, RunEngines},
      {ApplyEspLine, RunApplyEsp},
  };
  return commands;
}

const tProgramLine& ParavisCliLine() {
  static const tProgramLine program = [] {
    tProgramLine p;
    p.name = "paravis-cli";
    p.summary = "find pictures that look alike, on the command line";
    p.synopsis = {"COMMAND [OPTIONS] [ARGS...]", "--help | --version"};
    p.options = {{"version", tValueKind::kNone, false, "show the program's version"}};
    tCommandGroup commands{"Commands", {}, false};
    // Stores the address each line function returns, so every table must outlive the program line,
    // as the function-local statics shown in these commands do.
    for (const tCommand& c : Commands()) commands.commands.push_back(&c.line());
    // With only one group, the docs generator writes a commands section and no roles section for
    // this program.
    p.groups = {commands};
    p.footer = "'paravis-cli COMMAND --help' describes a command.\n";
    return p;
  }();
  return program;
}

}  // namespace paravis::cli
