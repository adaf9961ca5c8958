// zoomwell: the scaling engine's program. The role is chosen before any
// application object exists: the server roles and the commands (one row each
// in the table below) need no display; without a switch or command the
// program is the desktop tool.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "args/args.h"
#include "engine/rpc/engine_server.h"
#include "engine/rpc/server_roles.h"
#include "engine/thread_zoomwell.h"
#include "scaler/ui/desktop_start.h"
#include "scaler/zoomwell_commands.h"
#include "support/needful_things.h"
#include "support/source_units.h"
#include "widgets/application.h"

namespace {

void PrintOverview(FILE* to) { std::fputs(paravis::OverviewText(paravis::zoomwell::ZoomwellLine()).c_str(), to); }

}  // namespace

int main(int argc, char** argv) {
  paravis::SetProgramName("Zoomwell");
  paravis::KeepHeapMemoryForJobs();
  // A server role asked for help (zoomwell -listen --help) gets the overview,
  // which describes the roles, instead of starting.
  const std::vector<std::string> all(argv + 1, argv + argc);
  if (argc > 2 && (argv[1][0] == '-' || argv[1][0] == '/') &&
      std::any_of(all.begin() + 1, all.end(), [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    PrintOverview(stdout);
    return 0;
  }
  // The engine server's switches (/REGSERVER, /AUTOMATION, -listen ...).
  if (auto code = paravis::zoomwell::RunZoomwellServerRole({argv + 1, argv + argc})) return *code;
  if (argc < 2) {
    // The desktop tool needs a display; the platform is the environment's choice.
    if (!paravis::DisplayAvailable()) {
      std::fprintf(stderr,
                   "zoomwell: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set);\n"
                   "the commands and server roles run without one: see 'zoomwell --help'\n");
      return 1;
    }
    return paravis::scaler_ui::RunDesktopScaler(argc, argv);
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintOverview(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("%s\n", paravis::ProgramVersionLine("zoomwell").c_str());
    return 0;
  }
  const std::pair<const paravis::tCommandLine&, int (*)(const std::vector<std::string>&)> commands[] = {
      {paravis::zoomwell::ThumbLine(), paravis::zoomwell::RunThumb},
      {paravis::zoomwell::ScaleLine(), paravis::zoomwell::RunScale},
  };
  for (const auto& [c, run] : commands) {
    if (name != c.name) continue;
    const std::string usage = paravis::HelpText("zoomwell", c);
    const std::vector<std::string> args(argv + 2, argv + argc);
    return paravis::RunCommand("zoomwell", c.name.c_str(), usage.c_str(), [&] { return run(args); });
  }
  std::fprintf(stderr, "zoomwell: unknown command '%s'\n\n", name.c_str());
  PrintOverview(stderr);
  return 2;
}
