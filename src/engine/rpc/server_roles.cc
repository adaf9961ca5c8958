/*
 * Parses the server switches and runs the chosen role: writing or removing the registration,
 * serving on the local socket with an AnyFile read policy and an idle exit, or serving over TCP
 * with folder-limited reads, a token and optional TLS. RunZoomwellServerRole fills tRoleArgs,
 * applies the memory budget, registers quietly, raises the descriptor limit and then calls
 * ServeLocally or ServeRemote. Both serving paths block the stop signals before the server is
 * built so gRPC's threads inherit the mask; a detached thread then waits for one of the signals
 * and calls Stop, which lets Wait return. ParseHostPort, IsLoopbackHost and the token-file helpers
 * are shared with the client side.
 */
#include "engine/rpc/server_roles.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grpcpp/grpcpp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/memory_budget.h"
#include "engine/rpc/engine_server.h"
#include "engine/rpc/local_activation.h"
#include "engine/rpc/tls_files.h"
#include "support/einfmsg.h"

namespace paravis::zoomwell {
namespace {

// How long a locally activated server stays after its last object is released.
constexpr std::chrono::seconds kIdleExit{3};
// The longest time a time switch takes (a day; gRPC counts in 32-bit milliseconds).
constexpr long long kLongestTime = 86400;

// Holds the parsed switches; each field keeps its default unless its switch is given.
struct tRoleArgs {
  bool regserver = false, unregserver = false, automation = false, listen = false;
  std::string listen_address;
  std::string token_file, tls_cert, tls_key;
  bool no_token = false;
  int64_t max_upload = kDefaultMaxUpload;
  int64_t memory_budget = 0;  // 0: ZOOMWELL_MEMORY_BUDGET, else the default
  int max_sessions = kDefaultMaxSessions;
  int64_t idle_session_s = kDefaultIdleSession.count();
  int64_t handshake_timeout_s = kDefaultHandshakeTimeout.count();
  int64_t idle_connection_s = kDefaultIdleConnection.count();
  int connections_per_address = kDefaultConnectionsPerAddress;
  std::vector<std::string> allow_read;  // -listen: folders whose files the host opens itself
};

// The options both serving roles share.
tEngineServerOptions ServerOptions(const tRoleArgs& a) {
  tEngineServerOptions options;
  options.max_upload = a.max_upload;
  options.max_sessions = a.max_sessions;
  options.idle_session = std::chrono::seconds(a.idle_session_s);
  options.handshake_timeout = std::chrono::seconds(a.handshake_timeout_s);
  options.idle_connection = std::chrono::seconds(a.idle_connection_s);
  options.connection_limits.per_address = a.connections_per_address;
  return options;
}

// A positive number of bytes (or sessions) given to `option`.
long long PositiveNumber(const std::string& option, const std::string& text, const char* what) {
  char* end = nullptr;
  errno = 0;
  // strtoll reports overflow only through errno, so errno is cleared first.
  long long n = std::strtoll(text.c_str(), &end, 10);
  // This refuses empty text, trailing characters ("12k"), zero, negatives and values too large for
  // long long.
  if (text.empty() || *end != 0 || n <= 0 || errno == ERANGE)
    throw EInfMsg::Fmt("%s takes a positive number of %s, not \"%s\"", option.c_str(), what, text.c_str());
  return n;
}

// The switch name of `arg` in lower case, or empty when it is no switch.
std::string SwitchName(const std::string& arg) {
  // "--Listen" and "/REGSERVER" give "listen" and "regserver". A lone "-" or "/" gives empty, so
  // it counts as no switch.
  size_t skip = 0;
  if (arg.rfind("--", 0) == 0)
    skip = 2;
  else if (!arg.empty() && (arg[0] == '-' || arg[0] == '/'))
    skip = 1;
  else
    return {};
  std::string name = arg.substr(skip);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

bool IsSwitch(const std::string& arg) { return !SwitchName(arg).empty(); }

// A further folder of --allow-read: switches may be written with '/' too, so
// an absolute path is a folder unless it names one of this program's switches.
bool IsFurtherFolder(const std::string& arg) {
  static const char* const kSwitches[] = {"regserver",
                                          "unregserver",
                                          "automation",
                                          "embedding",
                                          "listen",
                                          "token-file",
                                          "no-token",
                                          "tls-cert",
                                          "tls-key",
                                          "allow-read",
                                          "max-upload",
                                          "memory-budget",
                                          "max-sessions",
                                          "idle-session",
                                          "handshake-timeout",
                                          "idle-connection",
                                          "max-connections-per-address"};
  // A leading '-' always means a switch. Any other argument counts as a folder unless it names a
  // known switch: "/data" and "data" are folders, while "/Listen" is a switch.
  if (arg.empty() || arg[0] == '-') return false;
  const std::string name = SwitchName(arg);
  return std::none_of(std::begin(kSwitches), std::end(kSwitches), [&](const char* s) { return name == s; });
}

std::string ReadFile(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInfMsg::Fmt("Cannot read the %s \"%s\": %s", what, path.c_str(), std::strerror(errno));
  std::ostringstream s;
  // Reads the whole file in binary.
  s << in.rdbuf();
  return s.str();
}

// Blocks the stop signals; threads started later (gRPC starts its own as soon
// as a server is built) inherit the mask, so that no thread dies of them.
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return set;
}

// Lets one thread turn the stop signals (blocked by BlockStopSignals) into Stop.
void StopOnSignals(tEngineServer& server, const sigset_t& set) {
  // The thread handles the first stop signal only: it calls Stop once and ends.
  std::thread([set, &server] {
    int sig = 0;
    sigwait(&set, &sig);
    server.Stop();
  }).detach();
}

int ServeLocally(const tRoleArgs& a) {
  std::string socket = LocalSocketPath();
  // A server that already answers means this one is not needed; the exit code is 0.
  if (ServerAnswers(socket)) {
    std::fprintf(stderr, "zoomwell: an engine server already answers on \"%s\"\n", socket.c_str());
    return 0;
  }
  ::unlink(socket.c_str());
  tEngineServerOptions options = ServerOptions(a);
  // Only the local server ends when idle.
  options.idle_exit = kIdleExit;
  // Its clients are this user on this computer: their files are ours to read.
  options.read_policy = tReadPolicy::AnyFile();
  // Must come before the server is built, since gRPC starts its threads then.
  const sigset_t stop_signals = BlockStopSignals();
  tEngineServer server(options);
  server.AddListener(UnixAddress(socket), grpc::InsecureServerCredentials());
  StopOnSignals(server, stop_signals);
  server.Start();
  struct stat bound {};
  ::stat(socket.c_str(), &bound);
  // The socket goes first, so that a client that comes now starts a new server
  // instead of reaching this one while it ends; the start lock is held until
  // this process has ended (the file descriptor closes with it), so that the new
  // server binds only after this one has let go of the socket.
  std::string lock_path = socket + ".lock";
  server.SetClosingHandler([socket, lock_path, bound] {
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // If the lock file cannot be opened, the socket is still removed, just without the lock.
    if (fd >= 0) ::flock(fd, LOCK_EX);
    struct stat now {};
    // The socket is removed only while it is still the one bound here, never one that a newer
    // server bound at the same path.
    if (::stat(socket.c_str(), &now) == 0 && now.st_ino == bound.st_ino && now.st_dev == bound.st_dev)
      ::unlink(socket.c_str());
  });
  server.Wait();
  return 0;
}

int ServeRemote(const tRoleArgs& a) {
  const sigset_t stop_signals = BlockStopSignals();
  tHostPort hp = ParseHostPort(a.listen_address, "127.0.0.1");
  tEngineServerOptions options = ServerOptions(a);
  // With no --allow-read the list is empty, and the policy reads no files.
  options.read_policy = tReadPolicy::Below(a.allow_read);
  if (!a.token_file.empty()) {
    options.token = ReadTokenFile(a.token_file);
    if (const std::string warning = TokenFileExposure(a.token_file); !warning.empty())
      std::fprintf(stderr, "zoomwell: warning: %s\n", warning.c_str());
  } else if (!(a.no_token && IsLoopbackHost(hp.host))) {
    std::fprintf(stderr,
                 "zoomwell: -listen needs --token-file FILE; only a loopback address may be served without a "
                 "token, and only with --no-token\n");
    return 2;
  }
  std::shared_ptr<grpc::ServerCredentials> credentials;
  if (!a.tls_cert.empty() || !a.tls_key.empty()) {
    if (a.tls_cert.empty() || a.tls_key.empty()) {
      std::fprintf(stderr, "zoomwell: --tls-cert and --tls-key go together\n");
      return 2;
    }
    grpc::SslServerCredentialsOptions ssl;
    // Both PEM files are read and checked here, so a wrong file is named before gRPC fails to
    // listen.
    const std::string key = ReadFile(a.tls_key, "TLS key"), cert = ReadFile(a.tls_cert, "TLS certificate");
    CheckTlsKeyPair(a.tls_cert, cert, a.tls_key, key);
    ssl.pem_key_cert_pairs.push_back({key, cert});
    credentials = grpc::SslServerCredentials(ssl);
  } else {
    credentials = grpc::InsecureServerCredentials();
  }
  tEngineServer server(options);
  int port = 0;
  // port receives the bound port once Start has run, so the printed address shows the port
  // actually bound; 0 means binding failed.
  server.AddListener(hp.Address(), credentials, &port);
  StopOnSignals(server, stop_signals);
  server.Start();
  if (port == 0) throw EInfMsg::Fmt("Cannot listen on %s", hp.Address().c_str());
  hp.port = port;
  std::printf("zoomwell: engine host listening on %s\n", hp.Address().c_str());
  // stdout may be buffered when it is not a terminal; flushing shows the line before the long
  // Wait.
  std::fflush(stdout);
  server.Wait();
  return 0;
}

}  // namespace

std::string tHostPort::Address() const {
  // An IPv6 host gets brackets: "::1" becomes "[::1]:47020".
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return h + ":" + std::to_string(port);
}

tHostPort ParseHostPort(const std::string& text, const std::string& default_host) {
  tHostPort hp;
  hp.host = default_host;
  std::string port;
  // Empty text keeps the default host and port.
  if (text.empty()) return hp;
  // "[::1]:80" gives "::1" and 80, and "[::1]" keeps the default port, while "[::1]x" is
  // malformed.
  if (text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) throw EInfMsg::Fmt("Malformed engine address \"%s\"", text.c_str());
    hp.host = text.substr(1, close - 1);
    std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') throw EInfMsg::Fmt("Malformed engine address \"%s\"", text.c_str());
      port = rest.substr(1);
    }
  } else if (std::count(text.begin(), text.end(), ':') > 1) {
    hp.host = text;  // a bare IPv6 address
  } else {
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
      hp.host = text;
    } else {
      // ":9000" keeps the default host.
      if (colon > 0) hp.host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
  }
  // "host:" leaves the port text empty, so the default port stays.
  if (!port.empty()) {
    char* end = nullptr;
    long p = std::strtol(port.c_str(), &end, 10);
    // "80x" fails the end check; 70000 is out of range.
    if (*end != 0 || p < 0 || p > 65535) throw EInfMsg::Fmt("Malformed port in engine address \"%s\"", text.c_str());
    hp.port = static_cast<int>(p);
  }
  // "[]" leaves the host empty, which is refused.
  if (hp.host.empty()) throw EInfMsg::Fmt("Malformed engine address \"%s\"", text.c_str());
  return hp;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  // IN6_IS_ADDR_LOOPBACK accepts only ::1.
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::string ReadTokenFile(const std::string& path) {
  std::string token = ReadFile(path, "token file");
  const char* space = " \t\r\n";
  size_t first = token.find_first_not_of(space);
  if (first == std::string::npos) throw EInfMsg::Fmt("The token file \"%s\" is empty", path.c_str());
  // "  abc \n" gives "abc"; text that is all white space was already refused above.
  token = token.substr(first, token.find_last_not_of(space) - first + 1);
  return token;
}

std::string TokenFileExposure(const std::string& path) {
  struct stat st {};
  // A stat failure gives no warning. Any group or other bit gives one, even an execute bit: mode
  // 0640 warns with "0640".
  if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {};
  return StrFormat(
      "the token file \"%s\" can be read by other users (mode %04o); anyone who reads it may use the engine "
      "host: make it private (chmod 600)",
      path.c_str(), static_cast<unsigned>(st.st_mode & 07777));
}

void RegisterQuietly() {
  try {
    WriteRegistration(OwnExecutable());
  } catch (const std::exception&) {
  }
}

std::optional<int> RunZoomwellServerRole(const std::vector<std::string>& args) {
  // Without a leading switch, the arguments belong to a subcommand or the desktop role.
  if (args.empty() || !IsSwitch(args[0])) return std::nullopt;
  tRoleArgs a;
  bool any_role = false;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      std::string name = SwitchName(args[i]);
      // The value is always the next argument, even one that looks like a switch: "--token-file
      // --no-token" takes "--no-token" as the file.
      auto value = [&]() -> std::string {
        if (i + 1 >= args.size()) throw EInfMsg::Fmt("%s needs a value", args[i].c_str());
        return args[++i];
      };
      if (name == "regserver")
        a.regserver = any_role = true;
      else if (name == "unregserver")
        a.unregserver = any_role = true;
      else if (name == "automation" || name == "embedding")
        a.automation = any_role = true;
      else if (name == "listen") {
        a.listen = any_role = true;
        // The address is optional and is taken only when the next argument is no switch; "-listen
        // --token-file f" keeps the default address.
        if (i + 1 < args.size() && !IsSwitch(args[i + 1])) a.listen_address = args[++i];
      } else if (name == "token-file")
        a.token_file = value();
      else if (name == "no-token")
        a.no_token = true;
      else if (name == "tls-cert")
        a.tls_cert = value();
      else if (name == "tls-key")
        a.tls_key = value();
      else if (name == "allow-read") {
        // One folder or more, up to the next switch.
        a.allow_read.push_back(value());
        while (i + 1 < args.size() && IsFurtherFolder(args[i + 1])) a.allow_read.push_back(args[++i]);
      } else if (name == "max-upload")
        a.max_upload = PositiveNumber("--max-upload", value(), "bytes");
      else if (name == "memory-budget")
        a.memory_budget = PositiveNumber("--memory-budget", value(), "bytes");
      else if (name == "max-sessions") {
        // Clamped before the cast so the count fits in an int.
        a.max_sessions = static_cast<int>(std::min(PositiveNumber("--max-sessions", value(), "sessions"), 1000000LL));
      } else if (name == "idle-session")
        a.idle_session_s = std::min(PositiveNumber("--idle-session", value(), "seconds"), kLongestTime);
      else if (name == "handshake-timeout")
        a.handshake_timeout_s = std::min(PositiveNumber("--handshake-timeout", value(), "seconds"), kLongestTime);
      else if (name == "idle-connection")
        a.idle_connection_s = std::min(PositiveNumber("--idle-connection", value(), "seconds"), kLongestTime);
      else if (name == "max-connections-per-address") {
        a.connections_per_address = static_cast<int>(
            std::min(PositiveNumber("--max-connections-per-address", value(), "connections"), 1000000LL));
      } else if (name.empty()) {
        throw EInfMsg::Fmt("Unexpected argument \"%s\"", args[i].c_str());
      } else {
        // i is 0 here, so no role is set yet: an unknown first switch is left to another role,
        // while a later one is an error.
        if (!any_role && i == 0) return std::nullopt;  // a switch of another role
        throw EInfMsg::Fmt("Unknown switch \"%s\"", args[i].c_str());
      }
    }
  } catch (const EInfMsg& e) {
    std::fprintf(stderr, "zoomwell: %s\n", e.what());
    // Parse errors exit with 2.
    return 2;
  }
  // Tuning switches alone, such as "--max-upload 5", choose no role.
  if (!any_role) return std::nullopt;
  if (a.memory_budget == 0) {
    // A server that a client starts inherits the client's environment.
    if (const char* env = std::getenv("ZOOMWELL_MEMORY_BUDGET"); env && *env) {
      try {
        // The variable applies only when no --memory-budget was given, and a bad value is a usage
        // error too.
        a.memory_budget = PositiveNumber("ZOOMWELL_MEMORY_BUDGET", env, "bytes");
      } catch (const EInfMsg& e) {
        std::fprintf(stderr, "zoomwell: %s\n", e.what());
        return 2;
      }
    }
  }
  if (a.memory_budget > 0) SetProcessMemoryBudgetLimit(a.memory_budget);
  try {
    // /UNREGSERVER wins over /REGSERVER and any serving role given with it.
    if (a.unregserver) {
      RemoveRegistration();
      return 0;
    }
    if (a.regserver) {
      WriteRegistration(OwnExecutable());
      return 0;
    }
    RegisterQuietly();
    // Every connection, session and job takes descriptors: all we may have.
    RaiseDescriptorLimit();
    // -listen wins over /AUTOMATION when both are given.
    return a.listen ? ServeRemote(a) : ServeLocally(a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zoomwell: %s\n", e.what());
    // Failures while running exit with 1, unlike the 2 of usage errors.
    return 1;
  }
}

}  // namespace paravis::zoomwell
