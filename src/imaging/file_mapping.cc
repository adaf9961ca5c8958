#include "imaging/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
// return; a SIGBUS in a view of a tZeroFillGuard gets zero pages; other
// SIGBUS go to the handler that was there before.
thread_local sigjmp_buf* t_bus_jump = nullptr;
struct sigaction g_previous_bus_action;

// The views of the live tZeroFillGuards. A slot is free while `begin` is 0
// and being set up or taken down while it is kClaimed; the handler only
// looks at slots with a range.
constexpr uintptr_t kClaimed = 1;
struct tGuardSlot {
  std::atomic<uintptr_t> begin{0}, end{0};
  std::atomic<bool> vanished{false};
};
tGuardSlot g_guards[tZeroFillGuard::kMaxGuards];
uintptr_t g_page_size = 4096;  // set with the handler

// Puts zero pages over the rest of the guarded view that holds `address`, so
// that the faulting access and the ones after it read zeros. False when the
// address is in no guarded view (or the zero pages cannot be mapped). A page
// that could not be read (an I/O error) raises SIGBUS too and is filled the
// same way.
bool ZeroFillVanishedPages(uintptr_t address) {
  static_assert(std::atomic<uintptr_t>::is_always_lock_free);
  for (tGuardSlot& slot : g_guards) {
    const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (begin <= kClaimed || address < begin || address >= slot.end.load(std::memory_order_acquire)) continue;
    const uintptr_t page = g_page_size;
    const uintptr_t from = address & ~(page - 1);
    const uintptr_t to = (slot.end.load(std::memory_order_relaxed) + page - 1) & ~(page - 1);
    if (::mmap(reinterpret_cast<void*>(from), to - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
        MAP_FAILED)
      return false;
    slot.vanished.store(true, std::memory_order_release);
    return true;
  }
  return false;
}

void OnBusError(int sig, siginfo_t* info, void* context) {
  if (sigjmp_buf* jump = t_bus_jump) {
    t_bus_jump = nullptr;
    siglongjmp(*jump, 1);
  }
  // Returning re-runs the access, now on the zero pages.
  const int saved_errno = errno;
  const bool filled = ZeroFillVanishedPages(reinterpret_cast<uintptr_t>(info->si_addr));
  errno = saved_errno;
  if (filled) return;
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
    g_page_size = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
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

tZeroFillGuard::tZeroFillGuard(const void* data, size_t size) {
  if (size == 0) return;
  InstallBusHandler();
  for (size_t i = 0; i < kMaxGuards; ++i) {
    uintptr_t free = 0;
    if (!g_guards[i].begin.compare_exchange_strong(free, kClaimed, std::memory_order_acq_rel)) continue;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    g_guards[i].vanished.store(false, std::memory_order_relaxed);
    g_guards[i].end.store(begin + size, std::memory_order_release);
    g_guards[i].begin.store(begin, std::memory_order_release);
    slot_ = i;
    return;
  }
}

tZeroFillGuard::~tZeroFillGuard() {
  if (!Active()) return;
  g_guards[slot_].begin.store(kClaimed, std::memory_order_release);
  g_guards[slot_].end.store(0, std::memory_order_release);
  g_guards[slot_].begin.store(0, std::memory_order_release);
}

bool tZeroFillGuard::Vanished() const { return Active() && g_guards[slot_].vanished.load(std::memory_order_acquire); }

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
