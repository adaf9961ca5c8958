#pragma once
/// Small helpers both programs share: owning string lists, a string builder,
/// the program's version and folder, temporary names and the delete-at-exit
/// list, time stamps, debug lines with their ring buffer, and error log files.
///
/// Everything here may be used from any thread. Debug lines, time stamps, the
/// ring buffer and error logs serialise on the output lock (held for the whole
/// of an error-log write); temporary names and the delete-at-exit list on the
/// file-name lock.

#include <cstdarg>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace paravis {

/// Base of the objects a tObjectOwningStringList owns.
class tListObject {
 public:
  virtual ~tListObject() = default;
};

/// A list object holding lines, e.g. the call stack and context of an error.
class tStringsObject : public tListObject {
 public:
  tStringsObject() = default;
  explicit tStringsObject(std::vector<std::string> lines) : lines(std::move(lines)) {}
  std::vector<std::string> lines;
};

/// A string list whose entries may carry an object that the list owns.
/// Clearing frees every entry's object, first entry first, then removes the
/// strings; destroying the list clears it.
class tObjectOwningStringList {
 public:
  tObjectOwningStringList() = default;
  ~tObjectOwningStringList() { Clear(); }
  tObjectOwningStringList(const tObjectOwningStringList&) = delete;
  tObjectOwningStringList& operator=(const tObjectOwningStringList&) = delete;

  /// Appends an entry; returns its index.
  size_t Add(std::string text, std::unique_ptr<tListObject> object = nullptr);
  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  const std::string& Strings(size_t index) const { return entries_.at(index).text; }
  /// The entry's object, owned by the list; null when it has none.
  tListObject* Objects(size_t index) const { return entries_.at(index).object.get(); }
  void Clear();

 private:
  struct Entry {
    std::string text;
    std::unique_ptr<tListObject> object;
  };
  std::vector<Entry> entries_;
};

/// A text builder that grows its buffer by half of itself, so that long texts
/// are assembled in amortised linear time.
class TFastConcatString {
 public:
  explicit TFastConcatString(size_t capacity = 0) : buffer_(capacity, '\0') {}

  /// Empty text changes nothing. A capacity of 0 becomes 4096; while it is too
  /// small it grows by half of itself (rounded down, at least by one).
  void Append(std::string_view text);
  [[gnu::format(printf, 2, 3)]] void AppendFmt(const char* format, ...);
  /// Forgets the used part (the capacity stays), then appends `text`.
  void Clear(std::string_view text = {});
  /// A copy of the used part; with `clear` the builder is cleared afterwards.
  std::string GetString(bool clear = false);
  /// The last `n` used characters; all of them when n exceeds the used length,
  /// none when n < 1.
  std::string RightStr(int64_t n) const;

  size_t Capacity() const { return buffer_.size(); }
  size_t Length() const { return used_; }

 private:
  std::string buffer_;  // its size is the capacity
  size_t used_ = 0;
};

// ---- Program, user and computer --------------------------------------------

struct TAppVersion {
  uint16_t major = 0, minor = 0, release = 0, build = 0;
};

/// The running program's version: the project version, with the number of
/// commits of the build as build number.
TAppVersion AppVersion();
/// "%d.%d.%d.%d"; with `file_name_style` "0002_05_00;00123" (major padded to 4
/// digits, minor and release to 2, build to 5).
std::string AppVersionText(bool file_name_style = false);

/// The running program's directory with a trailing "/"; `program_name`, when
/// given, receives the program file's name up to its first ".".
std::string AppPath(std::string* program_name = nullptr);
/// The same for the program file or shared library that contains `address`.
std::string ModulePath(const void* address, std::string* module_name = nullptr);

/// Sets the program name used for the error-log folder ("Paravis" by default;
/// "Zoomwell" for the scaler). Call once at start.
void SetProgramName(const std::string& name);
std::string ProgramName();

/// Decimal text of `value` left-padded with `pad` to `width` characters.
std::string IntToStr(int width, char pad, int64_t value);

/// `length` characters drawn uniformly from A-Z, a-z and 0-9.
std::string GetRandomId(int length);

/// `directory` + "/" + 8 random characters + extension (given a leading "."
/// unless empty or already there), drawn until no such file exists. The file
/// is not created.
std::string GenerateTempFileName(const std::string& directory, const std::string& extension);
/// The same in the system's temporary folder; with `delete_at_end` the file is
/// also deleted when the program ends.
std::string GetTemporaryFileName(const std::string& extension, bool delete_at_end = false);
/// Deletes `path` (if it exists then) when the program ends normally.
void DeleteFileOnApplicationTerminate(const std::string& path);

/// The current UTC time as "2007_03_14 10,15,30;045". Without `no_suffix` a
/// ";" and a letter follow: "A" for the first call in a millisecond, "B", "C"
/// ... for further calls in the same millisecond (after "Z": "Z26", "Z27" ...),
/// so that names made from it never collide.
std::string GetTimeStampFileName(bool no_suffix = false);

/// The computer's host name; throws std::runtime_error("Error when determining
/// the computer name!") when it cannot be read.
std::string GetComputerName();
/// The name of the user the program runs as.
std::string GetUserNameAsString();

// ---- Debug lines and their ring buffer -------------------------------------

enum : int { kDebugLevel = 0, kWarningLevel = 1, kErrorLevel = 2 };

/// Writes the debug line "<letter>| <text>" (letters D, W, E for levels 0, 1,
/// 2). Levels 1 and 2 also go to stderr when PARAVIS_DEBUG=1. The time-stamped
/// line is kept in the ring buffer with `to_buffer`, and always for levels 1 and
/// 2; a level-0 line without `to_buffer` is dropped. With `depth` >= 1 the source location of that
/// call level follows (1: the caller of OutputDebugStr, 2: its caller ...).
void OutputDebugStr(int level, const std::string& text, bool to_buffer = true, int depth = 0);
/// The same with printf-style formatted text.
[[gnu::format(printf, 4, 5)]] void OutputDebugStrF(int level, bool to_buffer, int depth,
                                                   const char* format, ...);

/// Gives the ring buffer `size` empty slots (1000 at start).
void ResetOutputDebugStrRingBuffer(size_t size);
/// Appends the buffered lines, newest first, numbered from the filled count
/// down to 1 with at least 4 digits: "0017: 2007_03_14 10,15,30;045: W| text".
void GetDebugOutputBuffer(std::vector<std::string>& list);

// ---- Error log files --------------------------------------------------------

/// Writes an error log "<time stamp with suffix>.ErrLog" (CR LF lines) into
/// $XDG_STATE_HOME/<program name>/ (default ~/.local/state/...), below
/// `subdirectory` when given, and returns its path. It holds the heading
/// `<class>-Exception "<message>" in <unit>.<method>` ("fake" for class and
/// message without an exception), the extra lines, the call stack of the
/// exception and the debug history. Throws what creating the file throws.
std::string ErrorLogFile(const std::exception* e, const std::string& unit,
                         const std::string& method,
                         const std::vector<std::string>* extra_lines = nullptr,
                         const std::string& subdirectory = {});
/// The same with an object's class as unit name (pass typeid(*this)).
std::string ErrorLogFile(const std::exception* e, const std::type_info& object_class,
                         const std::string& method,
                         const std::vector<std::string>* extra_lines = nullptr,
                         const std::string& subdirectory = {});

/// The readable name of a type.
std::string ClassName(const std::type_info& type);

/// Providers that the stack-trace unit installs at start.
/// The stack-frame provider appends the lines an error log ends with; it gets
/// the exception being logged (or null).
using ExceptionStackFrameProc = void (*)(std::vector<std::string>& list, const std::exception* e);
/// The location provider describes the function that contains `return_address`
/// (0: none known) or, with `levels_up` > 0, its caller that many levels up.
using SourceLocationProc = std::string (*)(const void* return_address, int levels_up);
void SetExceptionStackFrameProc(ExceptionStackFrameProc proc);
void SetSourceLocationProc(SourceLocationProc proc);
/// Contributes the note that no stack-trace unit is present, and the debug buffer.
void DefaultExceptionStackFrameProc(std::vector<std::string>& list, const std::exception* e);
/// Runs the installed procedure: the call stack of `e` (or of the exception
/// being handled when null) and its context, for an error-list entry.
void ExceptionStackFrame(std::vector<std::string>& list, const std::exception* e);

namespace diagnostics_testing {
/// Replaces the clock behind the time stamps (null: the system clock).
using ClockProc = int64_t (*)();  // milliseconds since 1970 (UTC)
void SetClock(ClockProc clock);
}  // namespace diagnostics_testing

}  // namespace paravis
