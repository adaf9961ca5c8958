#include "support/exception_stack_frame_logging.h"

#include <dlfcn.h>

#include <array>
#include <boost/stacktrace.hpp>
#include <cinttypes>
#include <cstring>
#include <typeinfo>

#include "support/debug_log.h"
#include "support/einfmsg.h"
#include "support/error_log.h"
#include "support/source_units.h"

PARAVIS_SOURCE_UNIT()

namespace paravis {

namespace bst = boost::stacktrace;

namespace {

// The last throws of this thread: the thrown object and the raw frames.
constexpr size_t kRecords = 8;
constexpr size_t kMaxFrames = 64;

struct ThrowRecord {
  const void* object = nullptr;
  const std::type_info* type = nullptr;
  size_t frames = 0;
  void* addresses[kMaxFrames];
};

struct ThreadRecords {
  std::array<ThrowRecord, kRecords> records{};
  size_t next = 0;
  bool busy = false;
};

thread_local ThreadRecords t_throws;

std::string FrameLine(const bst::frame& f) {
  const void* address = f.address();
  Dl_info info{};
  std::string module = "?";
  uintptr_t offset = reinterpret_cast<uintptr_t>(address);
  if (::dladdr(address, &info) && info.dli_fname) {
    module = info.dli_fname;
    if (size_t slash = module.rfind('/'); slash != std::string::npos) module.erase(0, slash + 1);
    offset -= reinterpret_cast<uintptr_t>(info.dli_fbase);
  }
  std::string name = f.name();
  std::string line =
      StrFormat("(%s+0x%" PRIxPTR ") [%p] %s", module.c_str(), offset, address, name.empty() ? "?" : name.c_str());
  std::string file = f.source_file();
  if (!file.empty()) line += StrFormat(" at %s:%zu", file.c_str(), f.source_line());
  return line;
}

std::vector<std::string> Lines(const bst::stacktrace& st, size_t first = 0) {
  std::vector<std::string> lines;
  for (size_t i = first; i < st.size(); ++i) lines.push_back(FrameLine(st[i]));
  return lines;
}

// The newest record of `object`; a record of another type at the same address
// belongs to an earlier exception that lived there.
const ThrowRecord* FindRecord(const void* object, const std::type_info& type) {
  if (!object) return nullptr;
  const ThreadRecords& t = t_throws;
  for (size_t k = 1; k <= kRecords; ++k) {
    const ThrowRecord& r = t.records[(t.next + kRecords - k) % kRecords];
    if (r.object == object && r.frames > 0) return r.type && *r.type == type ? &r : nullptr;
  }
  return nullptr;
}

// The record of `e`, or of the exception being handled if it is a std::exception.
const ThrowRecord* RecordOf(const std::exception* e) {
  if (e) return FindRecord(dynamic_cast<const void*>(e), typeid(*e));
  std::exception_ptr current = std::current_exception();
  if (!current) return nullptr;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& caught) {
    return FindRecord(dynamic_cast<const void*>(&caught), typeid(caught));
  } catch (...) {
  }
  return nullptr;
}

std::string Basename(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SourceLocationAt(const void* return_address, int levels_up) {
  bst::stacktrace st;
  // Find the frame of the function that `return_address` returns into; without
  // one, count from the caller of our caller.
  size_t base = 2;
  if (return_address) {
    for (size_t i = 0; i < st.size(); ++i) {
      auto a = reinterpret_cast<uintptr_t>(st[i].address());
      auto r = reinterpret_cast<uintptr_t>(return_address);
      if (a == r || a + 1 == r) {
        base = i;
        break;
      }
    }
  }
  size_t target = base + static_cast<size_t>(levels_up < 0 ? 0 : levels_up);
  auto describe = [&](size_t i, std::string& proc, std::string& file, size_t& line) {
    proc = "?";
    file = "?";
    line = 0;
    if (i >= st.size()) return;
    if (std::string n = st[i].name(); !n.empty()) proc = n;
    if (std::string f = st[i].source_file(); !f.empty()) file = Basename(f);
    line = st[i].source_line();
  };
  std::string proc, file, caller_proc, caller_file;
  size_t line = 0, caller_line = 0;
  describe(target, proc, file, line);
  describe(target + 1, caller_proc, caller_file, caller_line);
  return StrFormat("%s (%s:%zu) (<%s:%zu.%s)", proc.c_str(), file.c_str(), line, caller_file.c_str(), caller_line,
                   caller_proc.c_str());
}

void StackFrameProvider(std::vector<std::string>& list, const std::exception* e) { GetExceptionStackFrame(list, e); }

// Installs the providers when the program starts.
struct Install {
  Install() { InstallExceptionStackFrameLogging(); }
} g_install;

}  // namespace

void InstallExceptionStackFrameLogging() {
  SetExceptionStackFrameProc(StackFrameProvider);
  SetSourceLocationProc(SourceLocationAt);
}

void stack_capture::RecordThrow(const void* object, const std::type_info* type) noexcept {
  ThreadRecords& t = t_throws;
  if (t.busy) return;  // a throw while recording one
  t.busy = true;
  // An older record at this address belongs to an exception that is gone.
  for (auto& old : t.records)
    if (old.object == object) old.frames = 0;
  ThrowRecord& r = t.records[t.next];
  t.next = (t.next + 1) % kRecords;
  r.object = object;
  r.type = type;
  // Skip this function and the throw wrapper: the first frame is the thrower.
  // The count includes a terminating null frame.
  r.frames = bst::safe_dump_to(2, r.addresses, sizeof r.addresses);
  t.busy = false;
}

namespace stack_capture {
extern const bool kThrowsRecorded;  // throw_capture.cc
}

bool stack_capture::Active() { return kThrowsRecorded; }

std::vector<std::string> ExceptionStackLines(const std::exception* e) {
  const ThrowRecord* r = RecordOf(e);
  if (!r) return {};
  bst::stacktrace st = bst::stacktrace::from_dump(r->addresses, r->frames * sizeof(r->addresses[0]));
  return Lines(st);
}

std::vector<std::string> CurrentStackLines() {
  // Frame 0 is this function.
  return Lines(bst::stacktrace(), 1);
}

namespace {

// The current stack from the first frame outside the logging machinery.
std::vector<std::string> LoggingCallStack() {
  static const char* const kInternal[] = {"GetExceptionStackFrame", "StackFrameProvider", "WriteErrorLog",
                                          "paravis::ErrorLogFile"};
  bst::stacktrace st;
  size_t first = 1;
  for (; first < st.size(); ++first) {
    std::string name = st[first].name();
    bool internal = false;
    for (const char* n : kInternal) internal = internal || name.find(n) != std::string::npos;
    if (!internal) break;
  }
  return Lines(st, first < st.size() ? first : 1);
}

}  // namespace

void GetExceptionStackFrame(std::vector<std::string>& list, const std::exception* e) {
  std::vector<std::string> frames = ExceptionStackLines(e);
  if (frames.empty()) {
    list.push_back("(no call stack was recorded for this exception; the stack of the logging call follows)");
    frames = LoggingCallStack();
  }
  list.insert(list.end(), frames.begin(), frames.end());
  list.push_back("*** OuputDebugString history ***");
  GetDebugOutputBuffer(list);
  GetSubVersionUnitList(list, "*** SVN Files ***");
}

std::string GetCurrentSourceLocation(int depth) { return SourceLocationAt(__builtin_return_address(0), depth); }

}  // namespace paravis
