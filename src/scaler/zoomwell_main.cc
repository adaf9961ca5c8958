// zoomwell: the scaling engine's program. For now the command-line roles;
// every subcommand is one row of the table below.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/args.h"
#include "engine/rpc/server_roles.h"
#include "engine/thread_zoomwell.h"
#include "scaler/zoomwell_commands.h"
#include "support/einfmsg.h"
#include "support/needful_things.h"

namespace {

struct tSubcommand {
  const char* name;
  const char* summary;
  const char* usage;
  int (*run)(const std::vector<std::string>& args);
};

const std::vector<tSubcommand>& Subcommands() {
  static const std::vector<tSubcommand> table = {
      {"thumb", "make the thumb of one picture file", paravis::zoomwell::kThumbUsage, paravis::zoomwell::RunThumb},
      {"scale", "scale pictures into JPEG and BMP files", paravis::zoomwell::kScaleUsage, paravis::zoomwell::RunScale},
  };
  return table;
}

void PrintOverview(FILE* to) {
  std::fprintf(to, "Usage: zoomwell COMMAND [OPTIONS] [ARGS...]\n\nCommands:\n");
  for (const auto& c : Subcommands()) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(to, "\n'zoomwell COMMAND --help' describes a command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  paravis::SetProgramName("Zoomwell");
  paravis::KeepHeapMemoryForJobs();
  // The engine server's switches (/REGSERVER, /AUTOMATION, -listen ...).
  if (auto code = paravis::zoomwell::RunZoomwellServerRole({argv + 1, argv + argc})) return *code;
  if (argc < 2) {
    PrintOverview(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintOverview(stdout);
    return 0;
  }
  for (const auto& c : Subcommands()) {
    if (name != c.name) continue;
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
      return c.run(args);
    } catch (const paravis::cli::UsageError& e) {
      std::fprintf(stderr, "zoomwell %s: %s\n\n%s", c.name, e.what(), c.usage);
      return 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zoomwell %s: %s\n", c.name, e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "zoomwell: unknown command '%s'\n\n", name.c_str());
  PrintOverview(stderr);
  return 2;
}
