#pragma once
/// Debug lines with their ring buffer in memory, and the time stamps that
/// debug lines and file names carry.
///
/// Any thread may use these. Debug lines, suffixed time stamps and the ring
/// buffer serialise on the output lock, which error-log writing also holds for
/// the whole of a write.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace paravis {

enum : int { kDebugLevel = 0, kWarningLevel = 1, kErrorLevel = 2 };

/// Writes the debug line "<letter>| <text>" (letters D, W, E for levels 0, 1,
/// 2). Levels 1 and 2 also go to stderr when PARAVIS_DEBUG=1. The time-stamped
/// line is kept in the ring buffer with `to_buffer`, and always for levels 1 and
/// 2; a level-0 line without `to_buffer` is dropped. With `depth` >= 1 the source location of that
/// call level follows (1: the caller of OutputDebugStr, 2: its caller ...).
void OutputDebugStr(int level, const std::string& text, bool to_buffer = true, int depth = 0);
/// The same with printf-style formatted text.
[[gnu::format(printf, 4, 5)]] void OutputDebugStrF(int level, bool to_buffer, int depth, const char* format, ...);

/// Gives the ring buffer `size` empty slots (1000 at start).
void ResetOutputDebugStrRingBuffer(size_t size);
/// Appends the buffered lines, newest first, numbered from the filled count
/// down to 1 with at least 4 digits: "0017: 2007_03_14 10,15,30;045: W| text".
void GetDebugOutputBuffer(std::vector<std::string>& list);

/// The location provider, which the stack-trace unit installs at start,
/// describes the function that contains `return_address` (0: none known) or,
/// with `levels_up` > 0, its caller that many levels up.
using SourceLocationProc = std::string (*)(const void* return_address, int levels_up);
void SetSourceLocationProc(SourceLocationProc proc);

/// The current UTC time as "2007_03_14 10,15,30;045". Without `no_suffix` a
/// ";" and a letter follow: "A" for the first call in a millisecond, "B", "C"
/// ... for further calls in the same millisecond (after "Z": "Z26", "Z27" ...),
/// so that names made from it never collide.
std::string GetTimeStampFileName(bool no_suffix = false);

namespace diagnostics_testing {
/// Replaces the clock behind the time stamps (null: the system clock).
using tClockProc = int64_t (*)();  // milliseconds since 1970 (UTC)
void SetClock(tClockProc clock);
}  // namespace diagnostics_testing

/// For the error logs, which write their heading as a debug line.
namespace debug_log_internal {
/// The output lock. Recursive, because an error-log write adds a debug line
/// while it holds the lock.
std::recursive_mutex& OutputLock();
/// Writes a debug line followed by `location` (none when empty).
void EmitDebugLine(int level, const std::string& text, bool to_buffer, const std::string& location);
/// `return_address` lies in the caller of a public entry; depth 1 names that
/// caller, 2 its caller and so on. Empty below 1 or without a location provider.
std::string Location(const void* return_address, int depth);
}  // namespace debug_log_internal

}  // namespace paravis
