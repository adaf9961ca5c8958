/*
 * Listens on TCP addresses itself and runs one accept thread that polls an eventfd beside the
 * listening sockets, drains each ready listener, and hands every accepted socket that passes Admit
 * to gRPC's external connection acceptor. Admitted connections are recorded per peer address by
 * descriptor, device and inode under mu_, and records are pruned lazily, only when a limit is
 * reached, by checking whether the descriptor still names the same socket and whether the peer
 * hung up. Listen must come before Start, since the loop reads listeners_ once when it begins;
 * Stop joins the thread before the listeners are closed.
 */
#include "engine/rpc/connection_guard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grpcpp/server_builder.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/rpc/server_roles.h"
#include "support/debug_log.h"
#include "support/einfmsg.h"

namespace paravis::zoomwell {
namespace {

// The address of a peer without its port; an IPv4 address reached over an
// IPv6 socket is written as IPv4, so that it counts as one address.
std::string PeerAddress(const sockaddr_storage& ss) {
  // Stays "?" for an address family other than IPv4 or IPv6.
  char text[INET6_ADDRSTRLEN] = "?";
  if (ss.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(ss).sin_addr, text, sizeof text);
  } else if (ss.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(ss).sin6_addr;
    // A v4-mapped address keeps the IPv4 address in its last four bytes, so a client counts once
    // whether it arrives over an IPv4 or an IPv6 socket.
    if (IN6_IS_ADDR_V4MAPPED(&a))
      inet_ntop(AF_INET, a.s6_addr + 12, text, sizeof text);
    else
      inet_ntop(AF_INET6, &a, text, sizeof text);
  }
  return text;
}

// Holds a descriptor slot so that one can be freed when the process runs out; -1 when the open
// fails.
int OpenReserve() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

}  // namespace

// Example: nofile 1024 gives a reserve of max(64, 128) = 128 and 896 connections; nofile 256 gives
// 256 - 64 = 192; nofile 65 or less gives 1. The result is capped at 2^20.
int TotalFromDescriptorLimit(uint64_t nofile) {
  const uint64_t reserve = std::max<uint64_t>(64, nofile / 8);
  if (nofile <= reserve + 1) return 1;
  return static_cast<int>(std::min<uint64_t>(nofile - reserve, 1 << 20));
}

void RaiseDescriptorLimit() {
  rlimit r{};
  // Only raises the soft limit when it is below the hard one; a failing setrlimit is ignored.
  if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
}

tConnectionGuard::tConnectionGuard(tConnectionLimits limits) : limits_(limits) {
  if (limits_.total <= 0) {
    rlimit r{};
    // Assumes 1024 descriptors when the limit cannot be read.
    const uint64_t nofile = ::getrlimit(RLIMIT_NOFILE, &r) == 0 ? r.rlim_cur : 1024;
    limits_.total = TotalFromDescriptorLimit(nofile);
  }
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  reserve_fd_ = OpenReserve();
}

tConnectionGuard::~tConnectionGuard() {
  Stop();
  for (int fd : listeners_) ::close(fd);
  if (wake_fd_ >= 0) ::close(wake_fd_);
  if (reserve_fd_ >= 0) ::close(reserve_fd_);
}

int tConnectionGuard::Listen(const std::string& address) {
  const tHostPort hp = ParseHostPort(address, "127.0.0.1");
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // AI_PASSIVE asks for addresses to bind to, and AI_NUMERICSERV keeps the port from being looked
  // up as a service name.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(hp.host.c_str(), std::to_string(hp.port).c_str(), &hints, &found); rc != 0)
    throw EInfMsg::Fmt("Cannot listen on %s: %s", address.c_str(), ::gai_strerror(rc));
  std::vector<int> bound;
  int port = hp.port;
  std::string why;
  // Decides below whether an IPv6 socket also takes IPv4 connections.
  const bool one_address = found && !found->ai_next;
  for (const addrinfo* ai = found; ai && why.empty(); ai = ai->ai_next) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      why = std::strerror(errno);
      break;
    }
    // Recorded before bind so that it is closed if this or a later address fails.
    bound.push_back(fd);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (ai->ai_family == AF_INET6) {
      // "::" alone serves IPv4 too; beside an IPv4 address of its own, IPv6 only.
      const int v6only = one_address ? 0 : 1;
      ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    sockaddr_storage ss{};
    std::memcpy(&ss, ai->ai_addr, ai->ai_addrlen);
    // With port 0 every address gets the port the first one was given.
    if (ss.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(ss).sin_port = htons(static_cast<uint16_t>(port));
    if (ss.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(ss).sin6_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), ai->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      why = errno == EADDRINUSE ? "address already in use" : std::strerror(errno);
      break;
    }
    socklen_t len = sizeof ss;
    // With port 0, the port the kernel chose is read back from the first socket.
    if (port == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0)
      port = ntohs(ss.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(ss).sin_port
                                           : reinterpret_cast<sockaddr_in6&>(ss).sin6_port);
  }
  ::freeaddrinfo(found);
  if (why.empty() && bound.empty()) why = "no address";
  if (!why.empty()) {
    for (int fd : bound) ::close(fd);
    throw EInfMsg::Fmt("Cannot listen on %s: %s", address.c_str(), why.c_str());
  }
  // Only a complete success is kept; on any failure every socket bound by this call was closed
  // above.
  listeners_.insert(listeners_.end(), bound.begin(), bound.end());
  return port;
}

void tConnectionGuard::Start(std::unique_ptr<grpc::experimental::ExternalConnectionAcceptor> acceptor) {
  acceptor_ = std::move(acceptor);
  thread_ = std::thread([this] { AcceptLoop(); });
}

void tConnectionGuard::Stop() {
  // Returns at once when Start was never called or Stop already ran, so the destructor may call it
  // again.
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  // Makes the eventfd readable, which wakes the poll and ends the loop.
  [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
  thread_.join();
  // Closed only after the join, so the loop never polls a closed descriptor.
  for (int fd : listeners_) ::close(fd);
  listeners_.clear();
}

int64_t tConnectionGuard::refused() {
  std::lock_guard lock(mu_);
  return refused_;
}

void tConnectionGuard::AcceptLoop() {
  std::vector<pollfd> fds;
  fds.push_back({wake_fd_, POLLIN, 0});
  for (int fd : listeners_) fds.push_back({fd, POLLIN, 0});
  for (;;) {
    // No timeout: the loop sleeps until a listener or the eventfd is ready; other poll errors are
    // logged and retried after 100 ms.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      OutputDebugStrF(kErrorLevel, true, 0, "tConnectionGuard: poll failed: %s", std::strerror(errno));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    if (fds[0].revents) return;
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // Everything waiting, so that the queue never fills.
      for (;;) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        // The listeners are non-blocking, so this inner loop ends with EAGAIN once the queue is
        // empty.
        const int fd = ::accept4(fds[i].fd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
          Accepted(fd, PeerAddress(ss));
          continue;
        }
        // ECONNABORTED means the client left before it was taken; the next one is tried.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE) {
          // Out of descriptors: let the waiting client go instead of leaving
          // it in the queue, where it would keep the queue full.
          if (reserve_fd_ >= 0) ::close(reserve_fd_);
          const int drop = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
          if (drop >= 0) ::close(drop);
          reserve_fd_ = OpenReserve();
          {
            std::lock_guard lock(mu_);
            ++refused_;
          }
          OutputDebugStrF(kWarningLevel, true, 0, "tConnectionGuard: out of descriptors, a connection was closed");
          // Sleeps when no slot was freed or the reserve could not be taken back, instead of
          // spinning on EMFILE.
          if (drop < 0 || reserve_fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
          OutputDebugStrF(kWarningLevel, true, 0, "tConnectionGuard: accept failed: %s", std::strerror(errno));
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        break;
      }
    }
  }
}

bool tConnectionGuard::StillOpen(const tOpen& c) {
  struct stat st {};
  // A descriptor number may be reused once gRPC closes it, so only a match of device and inode
  // shows it is still the socket that was handed over.
  if (::fstat(c.fd, &st) != 0 || st.st_dev != c.dev || st.st_ino != c.ino) return false;
  // The server shuts a connection down before it closes the descriptor, at
  // times much later; a connection shut down, or whose client has hung up,
  // is on its way out and no longer holds a place.
  pollfd p{c.fd, POLLRDHUP, 0};
  // Polls without waiting; POLLHUP is reported even though only POLLRDHUP is asked for.
  return !(::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP)) != 0);
}

// Whether a connection from `peer` may be opened now; forgets the connections
// the server has closed meanwhile when a limit is reached.
bool tConnectionGuard::Admit(const std::string& peer) {
  auto forget_closed = [this](std::vector<tOpen>& list) {
    const size_t before = list.size();
    std::erase_if(list, [](const tOpen& c) { return !StillOpen(c); });
    total_open_ -= static_cast<int>(before - list.size());
  };
  std::vector<tOpen>& mine = open_[peer];
  // Closed connections of this address are forgotten only when it is at its limit, e.g. with
  // per_address 2 a third connection prunes the two records and is refused if both are still open.
  if (static_cast<int>(mine.size()) >= limits_.per_address) forget_closed(mine);
  if (static_cast<int>(mine.size()) >= limits_.per_address) return false;
  if (total_open_ >= limits_.total) {
    for (auto it = open_.begin(); it != open_.end();) {
      forget_closed(it->second);
      // Entries left empty are erased, keeping the map to addresses with open connections, except
      // the caller's own.
      if (it->second.empty() && &it->second != &mine)
        it = open_.erase(it);
      else
        ++it;
    }
  }
  return total_open_ < limits_.total;
}

void tConnectionGuard::Accepted(int fd, const std::string& peer) {
  struct stat st {};
  bool admitted;
  {
    std::lock_guard lock(mu_);
    // A socket that cannot be fstat'ed is refused, since it could not be recorded for StillOpen.
    admitted = ::fstat(fd, &st) == 0 && Admit(peer);
    if (admitted) {
      open_[peer].push_back({fd, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
      ++total_open_;
    } else {
      ++refused_;
    }
  }
  // Closed outside the lock, after the count has been kept.
  if (!admitted) {
    OutputDebugStrF(kDebugLevel, true, 0, "tConnectionGuard: connection from %s closed: limit reached", peer.c_str());
    ::close(fd);
    return;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  grpc::experimental::ExternalConnectionAcceptor::NewConnectionParameters p;
  p.fd = fd;
  // From here gRPC owns the descriptor; the guard keeps only its record and never closes it.
  acceptor_->HandleNewConnection(&p);
}

}  // namespace paravis::zoomwell
