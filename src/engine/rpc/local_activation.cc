/*
 * Finds the local engine's socket, makes its folder private, tests whether a server answers by
 * connecting to it, starts a detached server when none does, and keeps the registration file that
 * names the program. EnsureLocalServer joins these pieces: a check without the lock, then the
 * flock on "<socket>.lock", a second check, then ServerExecutable, removal of the stale socket,
 * StartDetached and polling until the socket accepts a connection. The registration file is
 * written under a temporary name and then renamed over the real one. RegisteredExecutable reads it
 * back line by line.
 */
#include "engine/rpc/local_activation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/einfmsg.h"

namespace paravis::zoomwell {
namespace {

namespace fs = std::filesystem;

// RegisteredExecutable returns the rest of the first line that begins with this prefix; "sizeof -
// 1" leaves out the terminating NUL of the array.
const char kRegistrationKey[] = "Executable=";

// An unset variable gives an empty string, so callers treat an empty value the same as an unset
// one.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Creates `dir` with mode 0700 if missing and checks that it is a folder of
// ours that nobody else can enter.
void PrepareSocketFolder(const std::string& dir) {
  // EEXIST is accepted so that an existing folder goes on to the same checks as a new one.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw EInfMsg::Fmt("Cannot create the engine socket folder \"%s\": %s", dir.c_str(), std::strerror(errno));
  struct stat st {};
  // lstat does not follow a symlink, so a link put in place of the folder fails the S_ISDIR test.
  if (::lstat(dir.c_str(), &st) != 0)
    throw EInfMsg::Fmt("Cannot examine the engine socket folder \"%s\": %s", dir.c_str(), std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) throw EInfMsg::Fmt("The engine socket folder \"%s\" is not a folder", dir.c_str());
  if (st.st_uid != ::geteuid())
    throw EInfMsg::Fmt("The engine socket folder \"%s\" belongs to another user", dir.c_str());
  // chmod runs only when group or other bits are set; for example 0755 & 077 = 055, which is not
  // zero, so the mode becomes 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    throw EInfMsg::Fmt("Cannot make the engine socket folder \"%s\" private: %s", dir.c_str(), std::strerror(errno));
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The memset has zeroed sun_path, and this test leaves at least one zero byte after the copied
  // path to end it; a path exactly as long as sun_path is refused.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// A connected socket to the server, or -1.
int ConnectTo(const std::string& socket_path) {
  sockaddr_un addr;
  if (!FillAddress(socket_path, addr)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Starts `exe -automation` in a session of its own, stdio on /dev/null, not a
// child of ours. Throws when the program cannot be executed.
void StartDetached(const std::string& exe) {
  // argv needs non-const char*, so the strings are copied before fork, and the copies outlive
  // execv in the child.
  std::string arg0 = exe, arg1 = "-automation";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  int report[2];
  // On a successful execv, O_CLOEXEC closes the write end. On a failed one, the child writes its
  // errno into the pipe, which the parent reads below.
  if (::pipe2(report, O_CLOEXEC) != 0)
    throw EInfMsg::Fmt("Cannot start the Zoomwell engine \"%s\": %s", exe.c_str(), std::strerror(errno));
  pid_t child = ::fork();
  if (child < 0) {
    int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw EInfMsg::Fmt("Cannot start the Zoomwell engine \"%s\": %s", exe.c_str(), std::strerror(err));
  }
  // The child starts a new session and forks again, then exits at once. The grandchild runs the
  // program and is never a child of this process.
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      // When open returned 0, 1 or 2, that descriptor is now a standard stream and must stay open.
      if (null_fd > 2) ::close(null_fd);
    }
    ::execv(exe.c_str(), argv);
    int err = errno;
    [[maybe_unused]] ssize_t n = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  // Only the short-lived intermediate child is reaped here, so it leaves no zombie.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  // The read ends once every write end is closed: n is 0 when the exec succeeded and sizeof err
  // when it failed.
  while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err))
    throw EInfMsg::Fmt("Cannot start the Zoomwell engine \"%s\": %s", exe.c_str(), std::strerror(err));
}

// The constructor blocks until it holds the exclusive lock, retrying when a signal interrupts it;
// closing the descriptor in the destructor releases the lock.
class tFileLock {
 public:
  explicit tFileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw EInfMsg::Fmt("Cannot open the engine start lock \"%s\": %s", path.c_str(), std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        int err = errno;
        ::close(fd_);
        throw EInfMsg::Fmt("Cannot lock \"%s\": %s", path.c_str(), std::strerror(err));
      }
    }
  }
  ~tFileLock() { ::close(fd_); }
  tFileLock(const tFileLock&) = delete;
  tFileLock& operator=(const tFileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

// A ZOOMWELL_SOCKET path is used as given, without checking its folder. Otherwise, with
// XDG_RUNTIME_DIR=/run/user/1000 the result is /run/user/1000/zoomwell/engine.sock, and without
// that variable and with uid 1000 it is /tmp/zoomwell-1000/engine.sock.
std::string LocalSocketPath() {
  std::string over = Env("ZOOMWELL_SOCKET");
  if (!over.empty()) return over;
  std::string runtime = Env("XDG_RUNTIME_DIR");
  std::string dir = runtime.empty() ? "/tmp/zoomwell-" + std::to_string(::geteuid()) : runtime + "/zoomwell";
  PrepareSocketFolder(dir);
  return dir + "/engine.sock";
}

std::string UnixAddress(const std::string& socket_path) { return "unix:" + socket_path; }

bool ServerAnswers(const std::string& socket_path) {
  int fd = ConnectTo(socket_path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

pid_t ServerPid(const std::string& socket_path) {
  int fd = ConnectTo(socket_path);
  if (fd < 0) return -1;
  ucred cred{};
  socklen_t len = sizeof cred;
  // SO_PEERCRED gives the credentials of the peer on the other end of this connection, which is
  // the listening server.
  pid_t pid = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : -1;
  ::close(fd);
  return pid;
}

std::string OwnExecutable() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string RegistrationFilePath() {
  std::string data = Env("XDG_DATA_HOME");
  // If HOME is also unset, the result is "/.local/share".
  if (data.empty()) data = Env("HOME") + "/.local/share";
  return data + "/zoomwell/engine.registration";
}

void WriteRegistration(const std::string& executable) {
  fs::path file = RegistrationFilePath();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw EInfMsg::Fmt("Cannot create the folder of \"%s\": %s", file.c_str(), ec.message().c_str());
  fs::path temp = file;
  // Each process gets its own temporary name, and the rename replaces the file in one step, so a
  // reader sees either the old file or the new one.
  temp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << "[ZWEngine]\n"
        << "Class={5D2E8C40-1A7B-4F63-9E21-3C84B0F7D615}\n"
        << "TypeLibrary={9E3B71C4-20A5-4D8E-A6F9-5B0C38E1D247}\n"
        << "Version=2.3\n"
        << kRegistrationKey << executable << "\n";
    // Write errors show up in the stream state only after the flush.
    out.flush();
    if (!out) {
      fs::remove(temp, ec);
      throw EInfMsg::Fmt("Cannot write the registration file \"%s\"", temp.c_str());
    }
  }
  fs::rename(temp, file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw EInfMsg::Fmt("Cannot write the registration file \"%s\": %s", file.c_str(), ec.message().c_str());
  }
}

bool RemoveRegistration() {
  std::error_code ec;
  return fs::remove(RegistrationFilePath(), ec);
}

std::string RegisteredExecutable() {
  std::ifstream in(RegistrationFilePath(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // rfind starting at position 0 matches only at the start of the line.
    if (line.rfind(kRegistrationKey, 0) == 0) return line.substr(sizeof kRegistrationKey - 1);
  }
  return {};
}

std::string ServerExecutable() {
  std::string exe = Env("ZOOMWELL_EXE");
  if (!exe.empty()) return exe;
  exe = RegisteredExecutable();
  // A registered program is used only if this process may execute it; otherwise the search moves
  // on to the program beside the running executable.
  if (!exe.empty() && ::access(exe.c_str(), X_OK) == 0) return exe;
  std::string own = OwnExecutable();
  if (!own.empty()) {
    fs::path beside = fs::path(own).parent_path() / "zoomwell";
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return {};
}

void EnsureLocalServer(const std::string& socket_path, std::chrono::milliseconds timeout) {
  if (ServerAnswers(socket_path)) return;
  tFileLock lock(socket_path + ".lock");
  // Another client may have started it while we waited for the lock.
  if (ServerAnswers(socket_path)) return;
  std::string exe = ServerExecutable();
  if (exe.empty())
    throw EInfMsg(
        "The Zoomwell engine is not registered and no zoomwell program was found beside this program; "
        "run \"zoomwell /REGSERVER\" once or set ZOOMWELL_EXE");
  // Nobody answers: whatever socket file is there is stale.
  ::unlink(socket_path.c_str());
  StartDetached(exe);
  // The deadline starts once the server has been launched; with the default 15 seconds and a 10 ms
  // sleep, about 1500 connection attempts are made.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ServerAnswers(socket_path)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw EInfMsg::Fmt("The Zoomwell engine \"%s\" was started but does not answer on \"%s\"", exe.c_str(),
                         socket_path.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace paravis::zoomwell
