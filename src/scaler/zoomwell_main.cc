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
  std::fprintf(to,
               "Usage: zoomwell                  (the desktop tool)\n"
               "       zoomwell COMMAND [OPTIONS] [ARGS...]\n"
               "       zoomwell SERVER-ROLE [OPTIONS]\n"
               "       zoomwell --help | --version\n\nCommands:\n");
  for (const auto& c : Subcommands()) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(to,
               "\n"
               "Server roles (switches written with \"/\", \"-\" or \"--\", in any letter case):\n"
               "  -automation, -embedding\n"
               "      engine server for this user on the local socket; Paravis starts it\n"
               "      when it needs an engine. Ends a few seconds after the last engine\n"
               "      object was released.\n"
               "  -listen [ADDR][:PORT] --token-file FILE [--tls-cert FILE --tls-key FILE]\n"
               "      engine server for other computers over TCP (port %d unless given;\n"
               "      loopback unless an address is given). Prints the address it listens\n"
               "      on and runs until it is stopped.\n"
               "      --token-file FILE   the shared token every call must carry (the\n"
               "                          file's content without surrounding blanks)\n"
               "      --no-token          serve without a token (loopback addresses only)\n"
               "      --tls-cert FILE     TLS certificate (PEM), together with --tls-key\n"
               "      --tls-key FILE      TLS private key (PEM)\n"
               "  With either server role:\n"
               "      --max-upload BYTES     the largest file an engine object accepts\n"
               "                             (default %lld bytes)\n"
               "      --memory-budget BYTES  memory all uploads and scaling jobs share;\n"
               "                             jobs wait for their share (default\n"
               "                             $ZOOMWELL_MEMORY_BUDGET, else half the memory)\n"
               "      --max-sessions N       engine objects served at once (default %d)\n"
               "      --idle-session SECONDS the host ends a session without a call for\n"
               "                             this long (default %lld)\n"
               "      --handshake-timeout SECONDS\n"
               "                             a connection that has not begun to talk (or\n"
               "                             finished its TLS handshake) by then is closed\n"
               "                             (default %lld)\n"
               "      --idle-connection SECONDS\n"
               "                             a connection without a session is closed\n"
               "                             after this time (default %lld)\n"
               "      --max-connections-per-address N\n"
               "                             TCP connections one address may hold open at\n"
               "                             once (default %d; further ones are closed)\n"
               "  /REGSERVER    write the registration file naming this program, and end\n"
               "  /UNREGSERVER  remove the registration file, and end\n"
               "Every start with a server role except /UNREGSERVER writes the registration\n"
               "file ($XDG_DATA_HOME/zoomwell/engine.registration).\n"
               "\n'zoomwell COMMAND --help' describes a command.\n",
               paravis::zoomwell::kDefaultEnginePort, static_cast<long long>(paravis::zoomwell::kDefaultMaxUpload),
               paravis::zoomwell::kDefaultMaxSessions,
               static_cast<long long>(paravis::zoomwell::kDefaultIdleSession.count()),
               static_cast<long long>(paravis::zoomwell::kDefaultHandshakeTimeout.count()),
               static_cast<long long>(paravis::zoomwell::kDefaultIdleConnection.count()),
               paravis::zoomwell::kDefaultConnectionsPerAddress);
}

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
  for (const auto& c : Subcommands()) {
    if (name != c.name) continue;
    const std::vector<std::string> args(argv + 2, argv + argc);
    return paravis::RunCommand("zoomwell", c.name, c.usage, [&] { return c.run(args); });
  }
  std::fprintf(stderr, "zoomwell: unknown command '%s'\n\n", name.c_str());
  PrintOverview(stderr);
  return 2;
}
