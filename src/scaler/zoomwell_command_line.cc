// The table of zoomwell's command line: its commands and the engine server's
// roles with their switches (which the server-role parser reads).
#include <string>

#include "engine/rpc/connection_guard.h"
#include "engine/rpc/engine_server.h"
#include "engine/rpc/server_roles.h"
#include "scaler/zoomwell_commands.h"

namespace paravis::zoomwell {
namespace {

// Default gives the help suffix for a number, e.g. Default(300) gives " (default 300)"; the
// duration defaults pass their .count(), so the help shows their seconds.
std::string Default(long long value) { return " (default " + std::to_string(value) + ")"; }

/// The switches both serving roles take.
std::vector<tOptionSpec> ServingOptions() {
  // Every entry below carries this same group text, so the help lists the shared switches under
  // one heading whichever role includes them.
  const char* group = "Options of either server role";
  // ServingOptions builds a new vector on each call, and each role below takes its own copy:
  // -automation, -embedding and -listen (appended to its own switches) all describe the same
  // switches.
  return {
      {"max-upload",
       tValueKind::kNumber,
       false,
       "the largest file an engine object accepts, in bytes" + Default(kDefaultMaxUpload),
       "BYTES",
       {},
       group},
      {"memory-budget",
       tValueKind::kNumber,
       false,
       "memory all uploads and scaling jobs share, in bytes; jobs wait for their share (default "
       "$ZOOMWELL_MEMORY_BUDGET, else half the memory)",
       "BYTES",
       {},
       group},
      {"max-sessions",
       tValueKind::kNumber,
       false,
       "engine objects served at once" + Default(kDefaultMaxSessions),
       "N",
       {},
       group},
      {"idle-session",
       tValueKind::kNumber,
       false,
       "the host ends a session without a call for this long" + Default(kDefaultIdleSession.count()),
       "SECONDS",
       {},
       group},
      {"handshake-timeout",
       tValueKind::kNumber,
       false,
       "a connection that has not begun to talk (or finished its TLS handshake) by then is closed" +
           Default(kDefaultHandshakeTimeout.count()),
       "SECONDS",
       {},
       group},
      {"idle-connection",
       tValueKind::kNumber,
       false,
       "a connection without a session is closed after this time" + Default(kDefaultIdleConnection.count()),
       "SECONDS",
       {},
       group},
      {"max-connections-per-address",
       tValueKind::kNumber,
       false,
       "TCP connections one address may hold open at once" + Default(kDefaultConnectionsPerAddress) +
           "; further ones are closed",
       "N",
       {},
       group},
  };
}

const tCommandLine& AutomationRole() {
  // The function-local static is built on the first call only. The reference stays valid for the
  // whole run, which ZoomwellLine needs because its groups keep pointers to these objects.
  static const tCommandLine role{"-automation",
                                 "engine server for this user on the local socket",
                                 {"[OPTIONS]"},
                                 "engine server for this user on the local socket; Paravis starts it\n"
                                 "when it needs an engine. Ends a few seconds after the last engine\n"
                                 "object was released. -embedding is the same.\n",
                                 ServingOptions(),
                                 {}};
  return role;
}

const tCommandLine& EmbeddingRole() {
  // This role has no long description of its own; its one-line summary points to -automation, and
  // it takes the same switches.
  static const tCommandLine role{"-embedding", "the same as -automation", {"[OPTIONS]"}, "", ServingOptions(), {}};
  return role;
}

const tCommandLine& ListenRole() {
  // The long description is built once from kDefaultEnginePort, so the help shows the port number
  // in force when the program starts.
  static const tCommandLine role{
      "-listen",
      "engine server for other computers over TCP",
      {"[ADDR][:PORT] --token-file FILE [--tls-cert FILE --tls-key FILE] [OPTIONS]"},
      "engine server for other computers over TCP (port " + std::to_string(kDefaultEnginePort) +
          " unless given;\n"
          "loopback unless an address is given). Prints the address it listens\n"
          "on and runs until it is stopped.\n",
      [] {
        const char* group = "Options of -listen";
        // The switches of -listen come first; the shared serving switches are appended after them.
        // In the help, for example, --token-file is listed before --max-upload.
        std::vector<tOptionSpec> options = {
            {"token-file",
             tValueKind::kFile,
             false,
             "the shared token every call must carry (the file's content without surrounding blanks)",
             "",
             {},
             group},
            {"no-token", tValueKind::kNone, false, "serve without a token (loopback addresses only)", "", {}, group},
            {"tls-cert", tValueKind::kFile, false, "TLS certificate (PEM), together with --tls-key", "", {}, group},
            {"tls-key", tValueKind::kFile, false, "TLS private key (PEM)", "", {}, group},
            {"allow-read",
             tValueKind::kFolder,
             true,
             "clients with a path map may have the host read their pictures below these folders itself "
             "(shared storage) instead of sending them; regular files only, never a path that leads out of "
             "the folders (one or more folders; repeatable)",
             "DIR...",
             {},
             group},
        };
        for (const tOptionSpec& o : ServingOptions()) options.push_back(o);
        return options;
      }(),
      {{"[ADDR][:PORT]", tValueKind::kWord}}};
  return role;
}

const tCommandLine& RegserverRole() {
  // The synopsis is a single empty string and there are no options or arguments, so the help shows
  // the bare switch only.
  static const tCommandLine role{
      "/REGSERVER", "write the registration file naming this program, and end", {""}, "", {}, {}};
  return role;
}

const tCommandLine& UnregserverRole() {
  static const tCommandLine role{"/UNREGSERVER", "remove the registration file, and end", {""}, "", {}, {}};
  return role;
}

}  // namespace

const tProgramLine& ZoomwellLine() {
  // The immediately invoked lambda fills the program line once, on the first call; every caller
  // then shares the same object.
  static const tProgramLine program = [] {
    tProgramLine p;
    p.name = "zoomwell";
    p.summary = "picture scaling engine and bulk picture scaler";
    // The empty first form stands for starting with no arguments at all. In main that case, with
    // argc below 2, runs the desktop tool.
    p.synopsis = {"", "COMMAND [OPTIONS] [ARGS...]", "SERVER-ROLE [OPTIONS]", "--help | --version"};
    p.description =
        "Without a command or a server role zoomwell is the desktop tool (the bulk\n"
        "scaler's window), which needs a display.\n";
    // --version is the only option at the top level; main answers it itself before looking for a
    // command.
    p.options = {{"version", tValueKind::kNone, false, "show the program's version"}};
    // The groups hold addresses of the function-local statics above, so the pointers stay valid
    // for the whole run.
    p.groups = {
        {"Commands", {&ThumbLine(), &ScaleLine()}, false},
        {"Server roles (switches written with \"/\", \"-\" or \"--\", in any letter case)",
         {&AutomationRole(), &EmbeddingRole(), &ListenRole(), &RegserverRole(), &UnregserverRole()},
         true},
    };
    p.footer =
        "Every start with a server role except /UNREGSERVER writes the registration\n"
        "file ($XDG_DATA_HOME/zoomwell/engine.registration).\n"
        "\n"
        "'zoomwell COMMAND --help' describes a command.\n";
    return p;
  }();
  return program;
}

}  // namespace paravis::zoomwell
