/*
 * Provides process-wide helpers whose state lives in one Diagnostics object, created on first use
 * and never destroyed. That state covers a ring buffer of time-stamped debug lines, time-stamped
 * and random names, temporary file names with a delete-at-exit list, the program name, and
 * pluggable procs for stack frames, source locations and the clock. Debug lines pass through
 * EmitDebugLine into the ring. WriteErrorLog adds an error line, gathers stack text through the
 * stack-frame proc and writes an .ErrLog file by renaming a hidden sibling. A static ProgramEnd
 * object deletes the listed files at exit. Separate mutexes guard separate groups of fields, and
 * the procs are atomics.
 */
#include "support/needful_things.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

#include "support/einfmsg.h"
#include "support/exception_stack_frame_logging.h"
#include "support/source_units.h"

PARAVIS_SOURCE_UNIT()

namespace paravis {

namespace fs = std::filesystem;

namespace {

// All state lives in one object that is never destroyed, so that it can be
// used from static constructors and destructors of any unit.
struct Diagnostics {
  // Output lock: ring buffer, time stamps, error-log writing. Recursive,
  // because an error-log write adds a debug line while it holds the lock.
  std::recursive_mutex output_lock;
  // Holds the last 1000 lines until ResetOutputDebugStrRingBuffer resizes it; a size of 0 turns
  // buffering off.
  std::vector<std::string> ring = std::vector<std::string>(1000);
  // ring_next is the slot the next line overwrites; ring_filled counts the lines held, up to
  // ring.size().
  size_t ring_next = 0;
  size_t ring_filled = 0;
  // The millisecond of the last suffixed stamp and how many stamps it has already given, used for
  // the A..Z and Z<n> suffixes.
  int64_t last_stamp_ms = -1;
  int stamp_count = 0;

  // File-name lock: temporary names and the delete-at-exit list.
  std::mutex file_name_lock;
  std::vector<std::string> delete_at_end;
  std::string temp_dir;

  std::mutex random_lock;
  // Seeded from the steady clock mixed with the process id shifted up 16 bits, so processes
  // started at the same tick still get seeds that differ by pid.
  std::mt19937 random{
      static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                            (static_cast<uint64_t>(::getpid()) << 16))};

  std::mutex name_lock;
  std::string program_name = "Paravis";

  // Never null, because SetExceptionStackFrameProc replaces null with the default.
  std::atomic<ExceptionStackFrameProc> stack_frame_proc{DefaultExceptionStackFrameProc};
  std::atomic<SourceLocationProc> location_proc{nullptr};
  std::atomic<diagnostics_testing::ClockProc> clock{nullptr};
};

Diagnostics& D() {
  // Created with new and never deleted, so it outlives every static destructor, g_program_end's
  // included; the static initializer runs only once even when threads race.
  static Diagnostics* d = [] {
    // Keeps the stack-trace unit (and its providers) in every program that
    // uses this one, also when linked from a static library.
    stack_capture::Active();
    return new Diagnostics;
  }();
  return *d;
}

int64_t NowMs() {
  // A clock set through diagnostics_testing::SetClock takes the place of wall time.
  if (auto clock = D().clock.load()) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string FormatStamp(int64_t ms) {
  // Splits ms into whole seconds for gmtime_r, which gives UTC, and a remainder of milliseconds:
  // 1500 gives second 1 and ";500".
  time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm t {};
  gmtime_r(&seconds, &t);
  return StrFormat("%04d_%02d_%02d %02d,%02d,%02d;%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                   t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ms % 1000));
}

bool DebugToStderr() {
  const char* v = std::getenv("PARAVIS_DEBUG");
  return v && std::strcmp(v, "1") == 0;
}

void EmitDebugLine(int level, const std::string& text, bool to_buffer,
                   const std::string& location) {
  static const char kLetters[] = {'D', 'W', 'E'};
  // Levels below 0 clamp to D and levels above 2 clamp to E, so any int picks a letter.
  const char letter = kLetters[level < 0 ? 0 : level > 2 ? 2 : level];
  std::string line = std::string(1, letter) + "| " + text;
  if (!location.empty()) line += "     @" + location;
  // stderr gets warnings and errors only when PARAVIS_DEBUG is exactly "1".
  if (level >= 1 && DebugToStderr()) std::fprintf(stderr, "%s\n", line.c_str());
  // Warnings and errors are always kept: without a debugger attached, stderr
  // shows them only on request, and the buffer is what error logs carry.
  if (!to_buffer && level < 1) return;
  Diagnostics& d = D();
  std::lock_guard lock(d.output_lock);
  // A ring resized to 0 keeps nothing; returning here also avoids the modulo by zero below.
  if (d.ring.empty()) return;
  // The stamp is taken without a suffix, so buffering never moves the stamp counter.
  d.ring[d.ring_next] = GetTimeStampFileName(true) + ": " + line;
  d.ring_next = (d.ring_next + 1) % d.ring.size();
  if (d.ring_filled < d.ring.size()) ++d.ring_filled;
}

// `return_address` lies in the caller of a public entry; depth 1 names that
// caller, 2 its caller and so on.
std::string Location(const void* return_address, int depth) {
  auto proc = D().location_proc.load();
  // Without a location proc, or for a depth below 1, no location is attached; the proc receives
  // the depth counted from 0.
  if (depth < 1 || !proc) return {};
  return proc(return_address, depth - 1);
}

// Runs the delete-at-exit list when the program ends.
struct ProgramEnd {
  // Runs while static objects are destroyed; D() stays usable because its object is never deleted.
  ~ProgramEnd() {
    Diagnostics& d = D();
    try {
      std::vector<std::string> files;
      {
        std::lock_guard lock(d.file_name_lock);
        // Swapping the list out under the lock lets removal run without holding it, and leaves an
        // empty list behind.
        files.swap(d.delete_at_end);
      }
      // Files are removed in reverse order of registration.
      for (auto it = files.rbegin(); it != files.rend(); ++it) {
        try {
          std::error_code ec;
          // symlink_status looks at the name itself, so a dangling symlink is removed too and a
          // missing file is skipped.
          if (fs::exists(fs::symlink_status(*it, ec))) fs::remove(*it);
        } catch (const std::exception& e) {
          // Logged and dropped; a log that cannot be written does not keep the
          // remaining files from being deleted.
          try {
            ErrorLogFile(&e, "NeedfulThings", "ClearFileDeleteList");
          } catch (...) {
          }
        }
      }
    } catch (const std::exception& e) {
      try {
        ErrorLogFile(&e, "NeedfulThings", "finalization");
      } catch (...) {
      }
    } catch (...) {
    }
  }
} g_program_end;

}  // namespace

// ---- tObjectOwningStringList, TFastConcatString ------------------------------

size_t tObjectOwningStringList::Add(std::string text, std::unique_ptr<tListObject> object) {
  // The returned index is the new entry's position in entries_.
  entries_.push_back({std::move(text), std::move(object)});
  return entries_.size() - 1;
}

void tObjectOwningStringList::Clear() {
  // Each entry's object is released before the entries themselves are cleared.
  for (auto& entry : entries_) entry.object.reset();
  entries_.clear();
}

void TFastConcatString::Append(std::string_view text) {
  if (text.empty()) return;
  size_t capacity = buffer_.size();
  // Capacity starts at 4096 and grows by half until the text fits. Example: appending 5000 bytes
  // to an empty buffer grows it from 4096 to 6144. used_ marks the end of the text.
  if (capacity == 0) capacity = 4096;
  // Half of a capacity of 1 is 0: grow by at least one so the loop ends.
  while (capacity < used_ + text.size()) capacity += std::max<size_t>(capacity / 2, 1);
  if (capacity != buffer_.size()) buffer_.resize(capacity);
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void TFastConcatString::AppendFmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = StrFormatV(format, args);
  va_end(args);
  Append(text);
}

void TFastConcatString::Clear(std::string_view text) {
  // Only used_ is reset; the buffer keeps its capacity for reuse.
  used_ = 0;
  Append(text);
}

std::string TFastConcatString::GetString(bool clear) {
  // Only the first used_ bytes are copied; the rest of the buffer is spare capacity.
  std::string s(buffer_.data(), used_);
  if (clear) Clear();
  return s;
}

std::string TFastConcatString::RightStr(int64_t n) const {
  if (n < 1) return {};
  // k is clamped to what is held: RightStr(10) on "abc" returns "abc".
  size_t k = std::min(static_cast<size_t>(n), used_);
  return std::string(buffer_.data() + used_ - k, k);
}

// ---- Program, user and computer ---------------------------------------------

TAppVersion AppVersion() {
  TAppVersion v;
  v.major = PARAVIS_VERSION_MAJOR;
  v.minor = PARAVIS_VERSION_MINOR;
  v.release = PARAVIS_VERSION_PATCH;
  // The build number is the commit count cast to 16 bits.
  v.build = static_cast<uint16_t>(BuildCommitCount());
  return v;
}

std::string AppVersionText(bool file_name_style) {
  TAppVersion v = AppVersion();
  if (!file_name_style) return StrFormat("%d.%d.%d.%d", v.major, v.minor, v.release, v.build);
  return StrFormat("%s_%s_%s;%s", IntToStr(4, '0', v.major).c_str(),
                   IntToStr(2, '0', v.minor).c_str(), IntToStr(2, '0', v.release).c_str(),
                   IntToStr(5, '0', v.build).c_str());
}

namespace {

std::string SplitPath(const std::string& full, std::string* name) {
  size_t slash = full.rfind('/');
  // The folder keeps its trailing slash, or is "./" when there is none. The name stops at the
  // first dot: "/opt/p/app.bin.x" gives "/opt/p/" and "app".
  std::string dir = slash == std::string::npos ? std::string("./") : full.substr(0, slash + 1);
  if (name) {
    std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
    *name = file.substr(0, file.find('.'));
  }
  return dir;
}

}  // namespace

std::string AppPath(std::string* program_name) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the path of the module that holds this function is used
  // instead.
  if (ec) return SplitPath(ModulePath(reinterpret_cast<const void*>(&AppPath)), program_name);
  return SplitPath(exe.string(), program_name);
}

std::string ModulePath(const void* address, std::string* module_name) {
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) {
    // An unknown module gets the name "?" and an empty path.
    if (module_name) module_name->assign(1, '?');
    return {};
  }
  std::error_code ec;
  // weakly_canonical resolves as much of the path as exists; on error the raw name from dladdr is
  // kept.
  std::string full = fs::weakly_canonical(info.dli_fname, ec).string();
  if (ec) full = info.dli_fname;
  return SplitPath(full, module_name);
}

void SetProgramName(const std::string& name) {
  std::lock_guard lock(D().name_lock);
  D().program_name = name;
}

std::string ProgramName() {
  std::lock_guard lock(D().name_lock);
  return D().program_name;
}

std::string IntToStr(int width, char pad, int64_t value) {
  std::string s = std::to_string(value);
  // Pads on the left only: IntToStr(5, '0', 45) gives "00045", and a number longer than width is
  // kept whole.
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), pad);
  return s;
}

std::string GetRandomId(int length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string id;
  if (length <= 0) return id;
  id.reserve(static_cast<size_t>(length));
  Diagnostics& d = D();
  std::lock_guard lock(d.random_lock);
  // sizeof counts the terminating zero, so the 62 characters map to indices 0..61.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  for (int i = 0; i < length; ++i) id += kAlphabet[pick(d.random)];
  return id;
}

std::string GenerateTempFileName(const std::string& directory, const std::string& extension) {
  std::string ext = extension;
  // Adds a leading dot if it is missing, so "tmp" becomes ".tmp"; an empty extension stays empty.
  if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
  std::string dir = directory;
  if (dir.empty() || dir.back() != '/') dir += '/';
  // The lock is held across the existence check, so two callers in this process do not both pick
  // the same free name.
  std::lock_guard lock(D().file_name_lock);
  for (;;) {
    std::string candidate = dir + GetRandomId(8) + ext;
    std::error_code ec;
    // Loops until it finds a name with no entry, checked without following symlinks.
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

std::string GetTemporaryFileName(const std::string& extension, bool delete_at_end) {
  std::string dir;
  {
    Diagnostics& d = D();
    std::lock_guard lock(d.file_name_lock);
    // The temp folder is looked up once and cached with a trailing slash; if the lookup fails,
    // /tmp/ is used.
    if (d.temp_dir.empty()) {
      std::error_code ec;
      fs::path tmp = fs::temp_directory_path(ec);
      d.temp_dir = ec ? std::string("/tmp/") : tmp.string();
      if (d.temp_dir.back() != '/') d.temp_dir += '/';
    }
    dir = d.temp_dir;
  }
  std::string path = GenerateTempFileName(dir, extension);
  if (delete_at_end) DeleteFileOnApplicationTerminate(path);
  return path;
}

void DeleteFileOnApplicationTerminate(const std::string& path) {
  std::lock_guard lock(D().file_name_lock);
  D().delete_at_end.push_back(path);
}

std::string GetTimeStampFileName(bool no_suffix) {
  const int64_t ms = NowMs();
  std::string stamp = FormatStamp(ms);
  if (no_suffix) return stamp;
  Diagnostics& d = D();
  std::lock_guard lock(d.output_lock);
  // Calls within one millisecond count up: the first gets ";A", the 26th ";Z", and the 27th
  // ";Z26".
  d.stamp_count = ms == d.last_stamp_ms ? d.stamp_count + 1 : 0;
  d.last_stamp_ms = ms;
  if (d.stamp_count < 26) return stamp + ";" + static_cast<char>('A' + d.stamp_count);
  return stamp + ";Z" + std::to_string(d.stamp_count);
}

std::string GetComputerName() {
  char name[256] = {};
  // gethostname gets one byte less than the buffer, so the zeroed last byte always ends the name.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
    throw std::runtime_error("Error when determining the computer name!");
  return name;
}

std::string GetUserNameAsString() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // Falls back from the passwd entry to $USER, and then to the numeric effective uid.
  if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name)
    return found->pw_name;
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return std::to_string(::geteuid());
}

// ---- Debug lines ------------------------------------------------------------

void OutputDebugStr(int level, const std::string& text, bool to_buffer, int depth) {
  // Returns before the location lookup when the line would be dropped anyway.
  if (!to_buffer && level < 1) return;
  // __builtin_return_address(0) lies in the caller, so depth 1 names whoever called
  // OutputDebugStr.
  EmitDebugLine(level, text, to_buffer, Location(__builtin_return_address(0), depth));
}

void OutputDebugStrF(int level, bool to_buffer, int depth, const char* format, ...) {
  if (!to_buffer && level < 1) return;
  va_list args;
  va_start(args, format);
  std::string text = StrFormatV(format, args);
  va_end(args);
  EmitDebugLine(level, text, to_buffer, Location(__builtin_return_address(0), depth));
}

void ResetOutputDebugStrRingBuffer(size_t size) {
  Diagnostics& d = D();
  std::lock_guard lock(d.output_lock);
  // Resizing with assign also clears every line held.
  d.ring.assign(size, std::string());
  d.ring_next = 0;
  d.ring_filled = 0;
}

void GetDebugOutputBuffer(std::vector<std::string>& list) {
  Diagnostics& d = D();
  std::lock_guard lock(d.output_lock);
  const size_t size = d.ring.size();
  for (size_t k = 0; k < d.ring_filled; ++k) {
    // Walks backward from the newest line, numbering down so the oldest line held is 0001.
    // Example: ring_next 3 with 3 lines filled reads slots 2, 1 and 0 as 0003, 0002 and 0001.
    size_t slot = (d.ring_next + size - 1 - k) % size;
    list.push_back(IntToStr(4, '0', static_cast<int64_t>(d.ring_filled - k)) + ": " + d.ring[slot]);
  }
}

// ---- Error log files -----------------------------------------------------------

std::string ClassName(const std::type_info& type) {
  int status = 0;
  // The demangled name is malloc'd and freed here; if demangling fails, the raw type name is kept.
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  std::free(readable);
  return name;
}

namespace {

fs::path ErrorLogFolder() {
  fs::path base;
  // XDG_STATE_HOME counts only when it is absolute. Otherwise ~/.local/state is used, and failing
  // that the temp folder, each with the program name appended.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "state";
  } else {
    base = fs::temp_directory_path();
  }
  return base / ProgramName();
}

}  // namespace

namespace {

std::string WriteErrorLog(const void* return_address, const std::exception* e,
                          const std::string& unit, const std::string& method,
                          const std::vector<std::string>* extra_lines,
                          const std::string& subdirectory) {
  // A null exception still writes a log, with "fake" as both class and message.
  const std::string class_name = e ? ClassName(typeid(*e)) : "fake";
  const std::string message = e ? e->what() : "fake";
  // The location of the handler that logs: the caller of ErrorLogFile.
  const std::string location = Location(return_address, 1);

  Diagnostics& d = D();
  // The recursive output lock is held through EmitDebugLine and the stack-frame proc, whose
  // default re-locks it to copy the ring, so no other line can come between the heading and that
  // copy.
  std::lock_guard lock(d.output_lock);
  const std::string heading = StrFormat("%s-Exception \"%s\" in %s.%s", class_name.c_str(),
                                        message.c_str(), unit.c_str(), method.c_str());
  EmitDebugLine(kErrorLevel, "!! " + heading, true, location);

  std::vector<std::string> lines = {heading, "----- logged by NeedfulThings.ErrorLogFile -----"};
  if (extra_lines) {
    lines.insert(lines.end(), extra_lines->begin(), extra_lines->end());
    lines.push_back("---");
  }
  // The default proc appends the ring buffer, which now ends with this heading.
  d.stack_frame_proc.load()(lines, e);

  fs::path folder = ErrorLogFolder();
  if (!subdirectory.empty()) folder /= subdirectory;
  fs::create_directories(folder);
  const fs::path path = folder / (GetTimeStampFileName(false) + ".ErrLog");
  // Written beside the target and renamed over it, so that a log is whole or absent.
  const fs::path partial = folder / ("." + path.filename().string() + "." + GetRandomId(6));
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    // Every line ends in CRLF.
    for (const auto& line : lines) out << line << "\r\n";
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(partial, ec);
      throw std::runtime_error(StrFormat("Cannot write the error log \"%s\"", path.c_str()));
    }
  }
  // fs::rename throws on failure; the path is returned only once the log has its final name.
  fs::rename(partial, path);
  return path.string();
}

}  // namespace

std::string ErrorLogFile(const std::exception* e, const std::string& unit,
                         const std::string& method, const std::vector<std::string>* extra_lines,
                         const std::string& subdirectory) {
  // Taking the return address here makes depth 1 in Location name the handler that called
  // ErrorLogFile.
  return WriteErrorLog(__builtin_return_address(0), e, unit, method, extra_lines, subdirectory);
}

std::string ErrorLogFile(const std::exception* e, const std::type_info& object_class,
                         const std::string& method, const std::vector<std::string>* extra_lines,
                         const std::string& subdirectory) {
  return WriteErrorLog(__builtin_return_address(0), e, ClassName(object_class), method, extra_lines,
                       subdirectory);
}

void SetExceptionStackFrameProc(ExceptionStackFrameProc proc) {
  // Null restores the default, so the stored proc is never null.
  D().stack_frame_proc = proc ? proc : DefaultExceptionStackFrameProc;
}

void SetSourceLocationProc(SourceLocationProc proc) { D().location_proc = proc; }

void ExceptionStackFrame(std::vector<std::string>& list, const std::exception* e) {
  D().stack_frame_proc.load()(list, e);
}

void DefaultExceptionStackFrameProc(std::vector<std::string>& list, const std::exception*) {
  list.push_back(
      "!! no ExceptionStackFrameProc assigned in NeedfulThings (Unit ExceptionStackFrameLogging is "
      "not part of the "
      "project! !!");
  GetDebugOutputBuffer(list);
}

void diagnostics_testing::SetClock(ClockProc clock) { D().clock = clock; }

}  // namespace paravis
