#include "imaging/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>

#include "support/einfmsg.h"

namespace paravis {

namespace {

std::string Describe(tHandleStream& stream) {
  if (auto* named = dynamic_cast<TFileStreamWithStoredFileName*>(&stream))
    return StrFormat("\"%s\"", named->FileName().c_str());
  return StrFormat("file descriptor %d", stream.Handle());
}

// While a guarded access runs, this thread's jump target turns SIGBUS into a
// return; other SIGBUS go to the handler that was there before.
thread_local sigjmp_buf* t_bus_jump = nullptr;
struct sigaction g_previous_bus_action;

void OnBusError(int sig, siginfo_t* info, void* context) {
  if (sigjmp_buf* jump = t_bus_jump) {
    t_bus_jump = nullptr;
    siglongjmp(*jump, 1);
  }
  const struct sigaction& prev = g_previous_bus_action;
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction) prev.sa_sigaction(sig, info, context);
  } else if (prev.sa_handler == SIG_DFL) {
    // Returning re-runs the faulting access under the default action.
    std::signal(SIGBUS, SIG_DFL);
  } else if (prev.sa_handler != SIG_IGN) {
    prev.sa_handler(sig);
  }
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // Not blocked while the handler runs, so the jump out of it needs no
    // saved signal mask (and the guard no system call).
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous_bus_action);
  });
}

}  // namespace

bool RunMappedAccess(void (*fn)(void*), void* context) {
  InstallBusHandler();
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) return false;
  t_bus_jump = &jump;
  fn(context);
  t_bus_jump = nullptr;
  return true;
}

bool CopyFromMapping(void* target, const void* source, size_t n) {
  if (n == 0) return true;  // an empty file has no mapping to copy from
  struct Copy {
    void* target;
    const void* source;
    size_t n;
  } copy{target, source, n};
  return RunMappedAccess(
      [](void* c) {
        auto* copy = static_cast<Copy*>(c);
        std::memcpy(copy->target, copy->source, copy->n);
      },
      &copy);
}

EFileMappingError::EFileMappingError(std::string code, const std::string& detail)
    : std::runtime_error(detail.empty() ? code : code + ": " + detail), code_(std::move(code)) {}

TFileMapping::TFileMapping(tHandleStream& stream) {
  const int fd = stream.Handle();
  if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) throw EFileMappingError("SInvalidParams", "no open file");
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw EFileMappingError("SCreateHandleError", Describe(stream) + ": " + std::strerror(errno));
  if (st.st_size <= 0) return;
  if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<size_t>::max())
    throw EFileMappingError("SCreateHandleError", Describe(stream) + ": the file is too large to be mapped");
  size_ = static_cast<size_t>(st.st_size);
  void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (view == MAP_FAILED) {
    int err = errno;
    size_ = 0;
    throw EFileMappingError("SMapViewError", Describe(stream) + ": " + std::strerror(err));
  }
  data_ = static_cast<const uint8_t*>(view);
  // The view is read once from front to back.
  ::madvise(view, size_, MADV_SEQUENTIAL);
}

TFileMapping::~TFileMapping() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

void TFileMapping::Close() {
  if (!data_) return;
  void* view = const_cast<uint8_t*>(data_);
  size_t size = size_;
  data_ = nullptr;
  size_ = 0;
  if (::munmap(view, size) != 0) throw EFileMappingError("SUnmapViewError", std::strerror(errno));
}

}  // namespace paravis
