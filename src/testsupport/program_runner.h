#pragma once
/// Helpers for tests: temporary folders and starting our programs in an
/// environment of their own (HOME and XDG folders below a fresh temporary folder),
/// so that no two tests share a socket, a setting or a registration.

#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace paravis::testing {

/// A temporary folder that is removed with everything below it on destruction.
class tTempDir {
 public:
  tTempDir();
  ~tTempDir();
  tTempDir(const tTempDir&) = delete;
  tTempDir& operator=(const tTempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// Writes `content` to `name` below the folder and returns the full path.
  std::filesystem::path WriteFile(const std::string& name, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

/// The bytes of `file` (none when it cannot be read), as a std::string or,
/// e.g., a std::vector<uint8_t>.
template <class Bytes = std::string>
Bytes ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The message of what `f` throws, or "(no exception)".
std::string MessageOf(const std::function<void()>& f);

/// Writes `bytes` as the whole content of `file`.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
/// Sets the access and modification time of `file` (a test failure when it
/// cannot).
void SetMTime(const std::filesystem::path& file, time_t when);

struct tProgramResult {
  int exit_code = -1;  ///< exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct tProgramOptions {
  std::string stdin_data;
  std::vector<std::pair<std::string, std::string>> env;  ///< added on top of the isolated set
  /// Folder holding HOME and the XDG folders; empty: a fresh one per call.
  std::filesystem::path home_root;
};

/// Path of a program built by this project, e.g. BuiltProgram("src/cli/paravis-cli").
std::filesystem::path BuiltProgram(const std::string& relative);

/// Runs argv[0] with the rest as arguments and waits for it.
tProgramResult RunProgram(const std::vector<std::string>& argv, const tProgramOptions& options = {});

/// A `zoomwell -listen ...` server started with `args` (what follows the
/// program's name); the port it bound is read from its first output line.
/// Ended with SIGTERM on destruction unless Kill() ended it before.
class tListeningZoomwell {
 public:
  /// `nofile` > 0: the program runs with that descriptor limit (soft and hard).
  explicit tListeningZoomwell(std::vector<std::string> args, int nofile = 0);
  ~tListeningZoomwell() { Kill(SIGTERM); }
  tListeningZoomwell(const tListeningZoomwell&) = delete;
  tListeningZoomwell& operator=(const tListeningZoomwell&) = delete;
  /// Sends `signal`, waits for the process and returns its exit status (128 +
  /// the signal number when a signal ended it; -1 when it was ended before).
  int Kill(int signal);
  int port() const { return port_; }
  /// "127.0.0.1:PORT".
  std::string loopback_host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int pid_ = -1;
  int port_ = 0;
};

/// A child process holding an exclusive flock on `file`, as a program that
/// has it open for writing does; killed on destruction.
class tLockingProcess {
 public:
  explicit tLockingProcess(const std::string& file);
  ~tLockingProcess();
  tLockingProcess(const tLockingProcess&) = delete;
  tLockingProcess& operator=(const tLockingProcess&) = delete;
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

/// Sets HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and
/// XDG_RUNTIME_DIR (mode 0700) below `root`, creating the folders, in `env`;
/// GIO_USE_VFS=local keeps GIO away from the desktop session's daemons.
void AddIsolatedEnvironment(const std::filesystem::path& root, std::vector<std::pair<std::string, std::string>>& env);

}  // namespace paravis::testing
