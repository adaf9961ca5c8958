// paravis-cli: the command-line front end of Paravis.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "args/args.h"
#include "cli/commands.h"
#include "support/source_units.h"

namespace {

// Writes the overview text built from ParavisCliLine() to the given stream.
void PrintOverview(FILE* to) { std::fputs(paravis::OverviewText(paravis::cli::ParavisCliLine()).c_str(), to); }

}  // namespace

int main(int argc, char** argv) {
  using namespace paravis::cli;
  // With no command word, the overview goes to stderr with exit code 2. When help is asked for, it
  // goes to stdout with exit code 0.
  if (argc < 2) {
    PrintOverview(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintOverview(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("%s\n", paravis::ProgramVersionLine("paravis-cli").c_str());
    return 0;
  }
  // The first command whose name equals argv[1] runs with the remaining arguments. RunCommand gets
  // its name, help text and "error: " prefix, and its return value becomes the exit code.
  for (const auto& command : Commands()) {
    const paravis::tCommandLine& c = command.line();
    if (name != c.name) continue;
    const std::string usage = paravis::HelpText("paravis-cli", c);
    const std::vector<std::string> args(argv + 2, argv + argc);
    return paravis::RunCommand(
        "paravis-cli", c.name.c_str(), usage.c_str(), [&] { return command.run(args); }, "error: ");
  }
  std::fprintf(stderr, "paravis-cli: unknown command '%s'\n\n", name.c_str());
  PrintOverview(stderr);
  return 2;
}
