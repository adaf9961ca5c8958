/*
 * Keeps debug lines in a fixed-size ring and makes the time stamps they and file names carry. All
 * state lives in one heap object that is created on first use and never freed. A line gets its
 * level letter and optional location, is echoed to stderr for warnings and errors on request, then
 * is stamped and written into the ring under the recursive output lock. Readers copy the ring
 * newest first under the same lock. Suffixed stamps count calls per millisecond under that lock
 * too, and the clock and location provider can be swapped at any time through atomics.
 */
#include "support/debug_log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/einfmsg.h"
#include "support/exception_stack_frame_logging.h"
#include "support/source_units.h"
#include "support/text_builder.h"

PARAVIS_SOURCE_UNIT()

namespace paravis {

namespace {

// Never destroyed, so that it can be used from static constructors and
// destructors of any unit.
struct DebugLogState {
  // Output lock: ring buffer, time stamps, error-log writing.
  std::recursive_mutex output_lock;
  // ring_next is the slot the next line overwrites; ring_filled grows to the ring size and stays
  // there, so after 1003 lines in 1000 slots ring_next is 3 and ring_filled is 1000.
  std::vector<std::string> ring = std::vector<std::string>(1000);
  size_t ring_next = 0;
  size_t ring_filled = 0;
  // Starts at -1 so that the first suffixed stamp of any clock value from 0 upwards gets the
  // letter A.
  int64_t last_stamp_ms = -1;
  int stamp_count = 0;

  // Atomic so that the setters and readers need not take the output lock.
  std::atomic<SourceLocationProc> location_proc{nullptr};
  std::atomic<diagnostics_testing::tClockProc> clock{nullptr};
};

DebugLogState& State() {
  // Initialised once even with concurrent first callers, and deliberately leaked so no destructor
  // order can invalidate it.
  static DebugLogState* state = [] {
    // Keeps the stack-trace unit (and its providers) in every program that
    // uses this one, also when linked from a static library.
    stack_capture::Active();
    return new DebugLogState;
  }();
  return *state;
}

int64_t NowMs() {
  if (auto clock = State().clock.load()) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Seconds and milliseconds are split by 1000: 5045 ms gives second 5 and the field ";045".
std::string FormatStamp(int64_t ms) {
  time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm t {};
  gmtime_r(&seconds, &t);
  return StrFormat("%04d_%02d_%02d %02d,%02d,%02d;%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                   t.tm_sec, static_cast<int>(ms % 1000));
}

bool DebugToStderr() {
  const char* v = std::getenv("PARAVIS_DEBUG");
  return v && std::strcmp(v, "1") == 0;
}

}  // namespace

std::recursive_mutex& debug_log_internal::OutputLock() { return State().output_lock; }

void debug_log_internal::EmitDebugLine(int level, const std::string& text, bool to_buffer,
                                       const std::string& location) {
  static const char kLetters[] = {'D', 'W', 'E'};
  // Out-of-range levels are clamped: -3 prints D, 7 prints E.
  const char letter = kLetters[level < 0 ? 0 : level > 2 ? 2 : level];
  std::string line = std::string(1, letter) + "| " + text;
  if (!location.empty()) line += "     @" + location;
  // The echo comes before the buffer checks, so warnings still reach stderr when the ring has no
  // slots.
  if (level >= 1 && DebugToStderr()) std::fprintf(stderr, "%s\n", line.c_str());
  // Warnings and errors are always kept: without a debugger attached, stderr
  // shows them only on request, and the buffer is what error logs carry.
  if (!to_buffer && level < 1) return;
  DebugLogState& d = State();
  std::lock_guard lock(d.output_lock);
  // A ring resized to zero slots stores nothing; this also keeps the modulo below from dividing by
  // zero.
  if (d.ring.empty()) return;
  // The unsuffixed stamp is used so that debug lines never advance the per-millisecond counter of
  // file-name stamps.
  d.ring[d.ring_next] = GetTimeStampFileName(true) + ": " + line;
  d.ring_next = (d.ring_next + 1) % d.ring.size();
  if (d.ring_filled < d.ring.size()) ++d.ring_filled;
}

std::string debug_log_internal::Location(const void* return_address, int depth) {
  auto proc = State().location_proc.load();
  // Depth 1 passes levels_up 0, describing the function that contains the return address, which is
  // the caller of the public entry.
  if (depth < 1 || !proc) return {};
  return proc(return_address, depth - 1);
}

void OutputDebugStr(int level, const std::string& text, bool to_buffer, int depth) {
  // Repeats the drop rule so a discarded level-0 line skips formatting and the location lookup.
  if (!to_buffer && level < 1) return;
  // Return address 0 is taken here, inside the public entry, so it lies in that entry's caller and
  // depth counts from there.
  debug_log_internal::EmitDebugLine(level, text, to_buffer,
                                    debug_log_internal::Location(__builtin_return_address(0), depth));
}

void OutputDebugStrF(int level, bool to_buffer, int depth, const char* format, ...) {
  if (!to_buffer && level < 1) return;
  va_list args;
  va_start(args, format);
  std::string text = StrFormatV(format, args);
  va_end(args);
  debug_log_internal::EmitDebugLine(level, text, to_buffer,
                                    debug_log_internal::Location(__builtin_return_address(0), depth));
}

void ResetOutputDebugStrRingBuffer(size_t size) {
  DebugLogState& d = State();
  std::lock_guard lock(d.output_lock);
  // Discards every buffered line as well as resizing.
  d.ring.assign(size, std::string());
  d.ring_next = 0;
  d.ring_filled = 0;
}

void GetDebugOutputBuffer(std::vector<std::string>& list) {
  DebugLogState& d = State();
  std::lock_guard lock(d.output_lock);
  const size_t size = d.ring.size();
  for (size_t k = 0; k < d.ring_filled; ++k) {
    // Walks back from the newest slot (ring_next - 1); adding size keeps the unsigned arithmetic
    // from wrapping. With size 1000 and ring_next 3, k 0 reads slot 2, numbered 1000, and k 999
    // reads slot 3, numbered 0001.
    size_t slot = (d.ring_next + size - 1 - k) % size;
    list.push_back(IntToStr(4, '0', static_cast<int64_t>(d.ring_filled - k)) + ": " + d.ring[slot]);
  }
}

void SetSourceLocationProc(SourceLocationProc proc) { State().location_proc = proc; }

std::string GetTimeStampFileName(bool no_suffix) {
  const int64_t ms = NowMs();
  std::string stamp = FormatStamp(ms);
  if (no_suffix) return stamp;
  DebugLogState& d = State();
  std::lock_guard lock(d.output_lock);
  // The counter restarts at 0 in a new millisecond and rises by one for each further call in the
  // same one.
  d.stamp_count = ms == d.last_stamp_ms ? d.stamp_count + 1 : 0;
  d.last_stamp_ms = ms;
  // Counts 0 to 25 map to A to Z; the 27th call in one millisecond has count 26 and gets "Z26".
  if (d.stamp_count < 26) return stamp + ";" + static_cast<char>('A' + d.stamp_count);
  return stamp + ";Z" + std::to_string(d.stamp_count);
}

// Null makes NowMs fall back to the system clock.
void diagnostics_testing::SetClock(tClockProc clock) { State().clock = clock; }

}  // namespace paravis
