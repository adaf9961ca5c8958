/*
 * Helpers for tests: temporary folders and files, an isolated HOME and XDG environment, and child
 * processes. RunProgram merges the isolated set, the caller's additions and the inherited
 * variables not overridden. It then spawns the program with piped stdin, stdout and stderr, pumps
 * them with poll until both outputs end, and waits for the exit status. tListeningZoomwell spawns
 * the server and reads its port from the first line it prints. tLockingProcess forks a child that
 * holds an flock until it is killed.
 */
#include "testsupport/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace paravis::testing {

std::string MessageOf(const std::function<void()>& f) {
  try {
    // Only std::exception is caught, and its what() text is the result.
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so it is closed and flushed at the end of the statement.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void SetMTime(const std::filesystem::path& file, time_t when) {
  struct utimbuf times {
    when, when
  };
  // Access and modification time both become `when`. In this void function the ASSERT only returns
  // early and marks the test failed.
  ASSERT_EQ(::utime(file.c_str(), &times), 0) << file;
}
namespace fs = std::filesystem;

tTempDir::tTempDir() {
  // mkdtemp replaces the six X's in place, which is why the pattern's own buffer becomes the path.
  std::string pattern = (fs::temp_directory_path() / "paravis-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

tTempDir::~tTempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

fs::path tTempDir::WriteFile(const std::string& name, std::string_view content) const {
  fs::path p = path_ / name;
  // `name` may hold subfolders, so its parent folders are made first.
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

fs::path BuiltProgram(const std::string& relative) { return fs::path(PARAVIS_BINARY_DIR) / relative; }

void AddIsolatedEnvironment(const fs::path& root, std::vector<std::pair<std::string, std::string>>& env) {
  const std::pair<const char*, const char*> dirs[] = {{"HOME", "home"},
                                                      {"XDG_CONFIG_HOME", "config"},
                                                      {"XDG_DATA_HOME", "data"},
                                                      {"XDG_STATE_HOME", "state"},
                                                      {"XDG_CACHE_HOME", "cache"},
                                                      {"XDG_RUNTIME_DIR", "runtime"}};
  for (const auto& [var, sub] : dirs) {
    fs::path p = root / sub;
    fs::create_directories(p);
    // The XDG base-directory rules ask for the runtime folder to be accessible by its owner only.
    if (std::strcmp(var, "XDG_RUNTIME_DIR") == 0) ::chmod(p.c_str(), 0700);
    env.emplace_back(var, p.string());
  }
  // GIO (the trash) works on local files without the desktop's file-system
  // daemons; tests never reach the user's session bus through them.
  env.emplace_back("GIO_USE_VFS", "local");
}

namespace {

// Reads everything from the child's stdout and stderr while feeding its stdin.
void Pump(int in_fd, std::string_view input, int out_fd, int err_fd, tProgramResult& r) {
  size_t written = 0;
  // With no input, stdin is closed at once so the child sees end of input instead of waiting.
  if (input.empty() && in_fd >= 0) {
    ::close(in_fd);
    in_fd = -1;
  }
  char buf[65536];
  // The loop ends only when both output pipes have hit end or an error. A stdin still open then is
  // closed after the loop.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    // A signal interrupting poll retries it, while any other poll error stops pumping.
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = ::write(in_fd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A partial write just advances `written`. Once all input is written, or the write fails,
        // stdin is closed.
        if (w < 0 || written == input.size()) {
          ::close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      // A read of 0 (end) or an error closes that pipe and marks it -1, which removes it from the
      // next poll.
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      std::string& sink = fds[i].fd == out_fd ? r.out : r.err;
      if (got > 0) {
        sink.append(buf, static_cast<size_t>(got));
      } else {
        ::close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
}

}  // namespace

tProgramResult RunProgram(const std::vector<std::string>& argv, const tProgramOptions& options) {
  std::vector<std::pair<std::string, std::string>> env;
  // own_root is made even when home_root is given, and its folder is removed when the call
  // returns.
  tTempDir own_root;
  AddIsolatedEnvironment(options.home_root.empty() ? own_root.path() : options.home_root, env);
  for (const auto& kv : options.env) env.push_back(kv);

  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    std::string_view key = entry.substr(0, entry.find('='));
    bool overridden = false;
    // A key set by the isolated set or by the options drops the inherited entry. For example, the
    // inherited HOME is replaced by the isolated one.
    for (const auto& kv : env) overridden |= (kv.first == key);
    if (!overridden) env_strings.emplace_back(entry);
  }
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // posix_spawn takes non-const char pointers, hence the copy of the arguments.
  std::vector<std::string> args_copy = argv;
  std::vector<char*> args;
  for (auto& s : args_copy) args.push_back(s.data());
  args.push_back(nullptr);

  int in_pipe[2], out_pipe[2], err_pipe[2];
  // With O_CLOEXEC the child keeps only descriptors 0, 1 and 2, because dup2 clears the flag on
  // the new descriptor.
  if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path, for example from BuiltProgram.
  int rc = ::posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  tProgramResult r;
  if (rc != 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // All parent-side pipe ends are closed before throwing.
    throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(rc));
  }
  Pump(in_pipe[1], options.stdin_data, out_pipe[0], err_pipe[0], r);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by SIGKILL (9) gives 137.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

tListeningZoomwell::tListeningZoomwell(std::vector<std::string> args, int nofile) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  args.insert(args.begin(), BuiltProgram("src/scaler/zoomwell").string());
  if (nofile > 0)
    args.insert(args.begin(), {"/bin/sh", "-c", "ulimit -n " + std::to_string(nofile) + " && exec \"$0\" \"$@\""});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    throw std::runtime_error(std::string("cannot start zoomwell: ") + std::strerror(spawned));
  }
  pid_ = pid;
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  const auto colon = line.rfind(':');
  // The port is the number after the last colon. A line without a colon leaves port_ at 0.
  if (colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
}

int tListeningZoomwell::Kill(int signal) {
  // After the first Kill pid_ is -1, so the destructor's Kill then returns -1 without signalling.
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

tLockingProcess::tLockingProcess(const std::string& file) {
  int ready[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  // The child opens the file, takes the exclusive lock, reports through the pipe, then sleeps
  // until killed.
  if (pid_ == 0) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    // On failure the child exits without writing. Once its write end closes, the parent's read
    // gets end of file.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)!::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // A failed fork (pid_ -1) also counts as not locked.
  const bool locked = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!locked) throw std::runtime_error("the locking process did not start");
}

tLockingProcess::~tLockingProcess() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace paravis::testing
