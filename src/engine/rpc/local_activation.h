#pragma once
/// Local activation of the engine server: where it listens, how a client finds
/// or starts it, and the registration file that names the program.
///
/// One server process serves all engine objects of a user. It listens on a Unix
/// socket, `$XDG_RUNTIME_DIR/zoomwell/engine.sock` (without that variable
/// `/tmp/zoomwell-$UID/engine.sock`); the folder is created with mode 0700 and
/// must belong to the user. `ZOOMWELL_SOCKET` names another socket path.
///
/// A client that finds no server answering starts `zoomwell -automation` itself
/// (the program named by `ZOOMWELL_EXE`, else by the registration file, else the
/// `zoomwell` beside the client's own executable), detached from the client.
/// The start is serialised by an `flock` on `<socket>.lock`: under it a stale
/// socket is removed, the server started and waited for, so that two clients
/// starting at once never start two servers.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace paravis::zoomwell {

/// The socket path of the local server. Creates the socket's folder when it is
/// the default one (mode 0700) and checks that it belongs to the user and is
/// private; throws EInfMsg when it is not.
std::string LocalSocketPath();

/// gRPC address of a Unix socket path ("unix:" + path).
std::string UnixAddress(const std::string& socket_path);

/// True when a server accepts connections on the socket.
bool ServerAnswers(const std::string& socket_path);

/// Process id of the server listening on the socket, or -1.
pid_t ServerPid(const std::string& socket_path);

/// Makes sure a server answers on the socket, starting one if needed (see
/// above). Throws EInfMsg naming the program and the reason when none could be
/// started within `timeout`.
void EnsureLocalServer(const std::string& socket_path, std::chrono::milliseconds timeout = std::chrono::seconds(15));

/// The program a client starts: ZOOMWELL_EXE, else the registered one, else
/// `zoomwell` beside the running executable. Empty when none exists.
std::string ServerExecutable();

/// The registration file: `$XDG_DATA_HOME/zoomwell/engine.registration`
/// (`~/.local/share/...` without the variable).
std::string RegistrationFilePath();

/// Writes the registration file naming `executable` (replaced atomically).
/// Throws EInfMsg on failure.
void WriteRegistration(const std::string& executable);

/// Removes the registration file; true when there was one.
bool RemoveRegistration();

/// The executable named by the registration file, or empty.
std::string RegisteredExecutable();

/// Full path of the running executable.
std::string OwnExecutable();

}  // namespace paravis::zoomwell
