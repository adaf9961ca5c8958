#include "widgets/run_once.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace paravis {
namespace {

std::string MarkerFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && *runtime == '/' ? runtime : "/tmp/kelm-runtime-" + std::to_string(::getuid());
  ::mkdir(base.c_str(), 0700);
  base += "/KELM";
  ::mkdir(base.c_str(), 0700);
  return base + "/";
}

std::string FileName(const std::string& name) {
  std::string file;
  for (unsigned char c : name) file.push_back(c == '/' || c == '\0' ? '_' : static_cast<char>(std::toupper(c)));
  return file.empty() ? "_" : file;
}

int OpenLockFile(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

int Flock(int fd, int operation) {
  int r;
  do r = ::flock(fd, operation);
  while (r != 0 && errno == EINTR);
  return r;
}

// The marker descriptors stay open (and their locks held) until the process ends.
std::mutex g_lock;
std::vector<int> g_markers;

}  // namespace

bool IsAlreadyRunning(const std::string& name) {
  std::lock_guard lock(g_lock);
  const std::string folder = MarkerFolder();
  const std::string file = FileName(name);
  const int guard = OpenLockFile(folder + "." + file + ".guard");
  if (guard < 0) return false;
  bool running = false;
  if (Flock(guard, LOCK_EX) == 0) {
    const int marker = OpenLockFile(folder + file + ".lock");
    if (marker >= 0) {
      if (Flock(marker, LOCK_EX | LOCK_NB) != 0) running = errno == EWOULDBLOCK;
      // Held exclusively only for the test above, under the guard that is
      // ours now: the shared lock (or the conversion to it) comes at once.
      if (Flock(marker, LOCK_SH) == 0)
        g_markers.push_back(marker);
      else
        ::close(marker);
    }
  }
  ::close(guard);
  return running;
}

}  // namespace paravis
