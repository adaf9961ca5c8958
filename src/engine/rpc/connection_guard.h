#pragma once
/// The door of a TCP engine host: it listens and accepts the connections
/// itself and hands those it admits to the gRPC server (its external
/// connection acceptor), so that no client, with or without the token, can
/// make the host stop accepting:
///
/// - At most `per_address` connections from one address are open at once; a
///   further one is closed as soon as it is accepted.
/// - At most `total` connections are open at once (by default what the
///   descriptor limit leaves after a reserve for the host's own files,
///   pipes and gRPC's internals); a further one is closed at once too.
/// - When the process runs out of descriptors all the same, a descriptor kept
///   in reserve is given up to accept the waiting connection and close it,
///   then taken again: the queue never fills with connections nobody takes.
///
/// A connection counts until the gRPC server has shut it down or closed it
/// (its descriptor no longer refers to the socket that was handed over), or
/// its client has hung up. How long connections
/// that send nothing, or no call, are kept is the gRPC server's part (its
/// handshake and idle time-outs, set by tEngineServer).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace grpc::experimental {
class ExternalConnectionAcceptor;
}

namespace paravis::zoomwell {

/// Default number of connections one address may hold open at once.
inline constexpr int kDefaultConnectionsPerAddress = 32;

struct tConnectionLimits {
  int per_address = kDefaultConnectionsPerAddress;
  /// Connections open at once; 0: from the descriptor limit (TotalFromDescriptorLimit).
  int total = 0;
};

/// Connections a process with the descriptor limit `nofile` may hold: the
/// limit less a reserve of an eighth (at least 64) for everything else.
int TotalFromDescriptorLimit(uint64_t nofile);

/// Raises the soft descriptor limit of this process to its hard limit.
void RaiseDescriptorLimit();

class tConnectionGuard {
 public:
  explicit tConnectionGuard(tConnectionLimits limits);
  ~tConnectionGuard();
  tConnectionGuard(const tConnectionGuard&) = delete;
  tConnectionGuard& operator=(const tConnectionGuard&) = delete;

  /// Binds "host:port" (every address the host name resolves to; port 0
  /// picks a free port) and returns the port bound. Throws EInfMsg "Cannot
  /// listen on ADDRESS: REASON". The port is never shared with another
  /// process.
  int Listen(const std::string& address);
  /// Starts accepting in a thread of its own; admitted connections go to
  /// `acceptor`, whose server must have been started.
  void Start(std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor);
  /// Stops accepting and closes the listening sockets (before the server
  /// shuts down: it must not be handed connections afterwards).
  void Stop();

  /// Connections closed at once because of a limit, since the start.
  int64_t refused();

 private:
  struct tOpen {
    int fd;
    uint64_t dev, ino;
  };
  void AcceptLoop();
  void Accepted(int fd, const std::string& peer);
  bool Admit(const std::string& peer);
  static bool StillOpen(const tOpen& c);

  tConnectionLimits limits_;
  std::vector<int> listeners_;
  int wake_fd_ = -1;     // eventfd that ends the accept loop
  int reserve_fd_ = -1;  // given up to accept and close when descriptors run out
  std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor_;
  std::thread thread_;

  std::mutex mu_;
  std::map<std::string, std::vector<tOpen>> open_;  // by peer address
  int total_open_ = 0;
  int64_t refused_ = 0;
};

}  // namespace paravis::zoomwell
