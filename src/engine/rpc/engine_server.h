#pragma once
/// The engine service: one engine object per Session stream.
///
/// An engine object keeps the target size and options a client sets, receives
/// the picture file's bytes in chunks, runs one scaling job at a time on them
/// and sends the job's final result as the ProcessComplete event. The object's
/// calls are handled one at a time, in the order they arrive, on the thread of
/// its stream; the job runs in a thread of its own. The object lives exactly as
/// long as its stream: when the client ends the stream or dies, a running job
/// is stopped and everything the object holds is freed.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/rpc/connection_guard.h"
#include "engine/rpc/engine_version.h"
#include "engine/rpc/read_policy.h"

namespace grpc {
class Server;
class ServerCredentials;
}  // namespace grpc

namespace paravis {
class tMemoryBudget;
struct tZoomwellResult;
}  // namespace paravis

namespace paravis::zoomwell {

class ProcessComplete;

inline constexpr char kEngineBusy[] = "Zoomwell-Engine is already busy!";
inline constexpr char kResultAssigned[] = "ThreadResult is already assigned!";
inline constexpr char kNotAnArray[] = "Data-Block is not an OleVariant-Array!";
inline constexpr char kNoEventSink[] = "No event sink is connected to the engine!";

/// At most this many bytes travel per BulkTransfer call (127 x 1024).
inline constexpr int32_t kBulkChunkSize = 130048;
/// How long the engine's Ping waits for the client's Pong.
inline constexpr std::chrono::seconds kPingTimeout{5};
/// The metadata key that carries the access token of a remote engine host.
inline constexpr char kTokenMetadataKey[] = "zoomwell-token";
/// Default limit of one upload (announced Transfered + BytesLeft).
inline constexpr int64_t kDefaultMaxUpload = int64_t{1} << 30;
/// Default number of sessions (engine objects) a server serves at once; a
/// client keeps at most a few (ten per host) of them.
inline constexpr int kDefaultMaxSessions = 64;
/// Default time a session may go without a call before the host ends it.
inline constexpr std::chrono::seconds kDefaultIdleSession{300};
/// Default time a connection may take to send its first bytes (and finish
/// its TLS handshake).
inline constexpr std::chrono::seconds kDefaultHandshakeTimeout{5};
/// Default time a connection without any session is kept.
inline constexpr std::chrono::seconds kDefaultIdleConnection{60};

struct tEngineServerOptions {
  /// Largest upload an object accepts; a larger announced size is refused
  /// before anything is allocated.
  int64_t max_upload = kDefaultMaxUpload;
  /// End the server this long after its last object was released (and when no
  /// object is created this long after the start); zero: never.
  std::chrono::milliseconds idle_exit{0};
  /// When not empty, every Session must carry this token in its metadata.
  std::string token;
  /// The memory the uploads and jobs of all objects share (not owned);
  /// nullptr: the process's budget (ProcessMemoryBudget).
  tMemoryBudget* memory_budget = nullptr;
  /// Sessions served at once; a further one is refused with
  /// RESOURCE_EXHAUSTED.
  int max_sessions = kDefaultMaxSessions;
  /// A session without a call (and without a running job) for this long is
  /// ended by the host; zero: never.
  std::chrono::milliseconds idle_session = kDefaultIdleSession;
  /// A connection that has not sent its first bytes (finished its handshake)
  /// within this time is closed.
  std::chrono::milliseconds handshake_timeout = kDefaultHandshakeTimeout;
  /// A connection without a session for this long is closed.
  std::chrono::milliseconds idle_connection = kDefaultIdleConnection;
  /// How many TCP connections are admitted at once (per address, in all).
  tConnectionLimits connection_limits;
  /// The picture files the objects open themselves (ReadFile); none by
  /// default, so that every picture is uploaded.
  tReadPolicy read_policy;
};

/// A gRPC server hosting the engine service.
class tEngineServer {
 public:
  explicit tEngineServer(tEngineServerOptions options);
  ~tEngineServer();
  tEngineServer(const tEngineServer&) = delete;
  tEngineServer& operator=(const tEngineServer&) = delete;

  /// Adds a listening address before Start; `*selected_port` receives the port
  /// bound (useful with port 0). A TCP address ("host:port") is bound at once
  /// (throwing EInfMsg "Cannot listen on ...") and its connections are
  /// admitted through a tConnectionGuard; "unix:PATH" is left to gRPC.
  void AddListener(const std::string& address, std::shared_ptr<grpc::ServerCredentials> credentials,
                   int* selected_port = nullptr);
  /// Starts serving; throws EInfMsg when an address could not be bound
  /// (also when another process listens on it: ports are never shared).
  void Start();
  /// Called once when the server decides to end, before it stops accepting
  /// (the local server removes its socket here).
  void SetClosingHandler(std::function<void()> handler) { closing_handler_ = std::move(handler); }
  /// Blocks until Stop is called or the idle time has passed, then shuts the
  /// server down (open streams are ended after a short grace period).
  void Wait();
  /// Makes Wait return; may be called from any thread.
  void Stop();

  /// Number of engine objects alive.
  int Objects();

  // For the service.
  enum class tEntry { kEntered, kClosing, kFull };
  tEntry EnterObject();
  void LeaveObject();
  const tEngineServerOptions& options() const { return options_; }

 private:
  class tService;
  void StopAccepting();
  tEngineServerOptions options_;
  std::unique_ptr<tService> service_;
  std::unique_ptr<class tServerBuilderHolder> builder_;
  std::unique_ptr<grpc::Server> server_;
  std::function<void()> closing_handler_;
  std::vector<std::string> addresses_;
  struct tGuardedListener;
  std::vector<tGuardedListener> guarded_;

  std::mutex mu_;
  std::condition_variable cv_;
  int objects_ = 0;
  bool closing_ = false;
  bool stop_ = false;
  std::chrono::steady_clock::time_point last_release_;
};

/// The ProcessComplete event of a job's final result. The result's BMP file
/// is moved into the message, never copied: the host's memory budget counts
/// the result twice (the message, and its serialised bytes while gRPC
/// writes them), so a third copy would take memory nobody reserved.
ProcessComplete ResultMessage(tZoomwellResult&& result);

/// VersionID's values for this machine.
struct tMachineVersion {
  int32_t cpu_freq = 0;      ///< processors x clock in MHz
  int64_t ram_physical = 0;  ///< bytes
};
tMachineVersion MachineVersion();

}  // namespace paravis::zoomwell
