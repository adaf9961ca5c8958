#pragma once
/// The server roles of the zoomwell program, chosen by switches written with
/// "/", "-" or "--" in any letter case:
///
///   /REGSERVER      write the registration file and end
///   /UNREGSERVER    remove the registration file and end
///   /AUTOMATION, /EMBEDDING
///                   serve engine objects on the local socket; end a few
///                   seconds after the last object was released
///   -listen [ADDR][:PORT] --token-file FILE [--tls-cert FILE --tls-key FILE]
///                   serve engine objects over TCP (port 47020 by default,
///                   loopback unless an address is given); every call must
///                   carry the token. Without a token only a loopback address
///                   with --no-token is accepted.
///   --allow-read DIR...
///                   -listen: the host opens picture files below these
///                   folders itself when a client names them (shared
///                   storage); anything else is uploaded
///   --max-upload BYTES
///                   the largest upload an engine object accepts (1 GiB)
///   --memory-budget BYTES
///                   the memory the uploads and scaling jobs of all engine
///                   objects may hold at once (ZOOMWELL_MEMORY_BUDGET, else
///                   half of the machine's memory); an upload beyond it is
///                   refused, a job waits for its share
///   --max-sessions N
///                   engine objects served at once (64); a further one is
///                   refused
///   --idle-session SECONDS
///                   a session without a call for this long is ended (300)
///   --handshake-timeout SECONDS
///                   a connection must have sent its first bytes (and done
///                   its TLS handshake) within this time (5)
///   --idle-connection SECONDS
///                   a connection without a session is closed after this
///                   time (60)
///   --max-connections-per-address N
///                   TCP connections one address may hold open at once (32)
///
/// Every start except /UNREGSERVER writes the registration file (failures are
/// ignored except with /REGSERVER).

#include <optional>
#include <string>
#include <vector>

namespace paravis::zoomwell {

/// Default TCP port of a remote engine host.
inline constexpr int kDefaultEnginePort = 47020;

/// Runs the server role that `args` (the arguments without the program name)
/// ask for and returns the exit code; nullopt when they ask for none (a
/// subcommand or the desktop role).
std::optional<int> RunZoomwellServerRole(const std::vector<std::string>& args);

/// Writes the registration file for the running executable, ignoring failures
/// (the desktop role's part of "every start registers").
void RegisterQuietly();

/// Splits "host[:port]" / "[v6]:port" / ":port"; the default port fills in.
/// Throws EInfMsg on a malformed address.
struct tHostPort {
  std::string host;
  int port = kDefaultEnginePort;
  /// "host:port" as gRPC expects it (IPv6 in brackets).
  std::string Address() const;
};
tHostPort ParseHostPort(const std::string& text, const std::string& default_host);

/// True for localhost, 127.0.0.0/8 and ::1.
bool IsLoopbackHost(const std::string& host);

/// Reads a token file: its content without surrounding white space. Throws
/// EInfMsg naming the file when it cannot be read or is empty.
std::string ReadTokenFile(const std::string& path);

/// Empty when only its owner may read the token file `path`; otherwise a
/// warning that names the file and its mode.
std::string TokenFileExposure(const std::string& path);

}  // namespace paravis::zoomwell
