#pragma once
/// A read-only mapping of a whole file, so that the CRC runs over the file's
/// bytes without copying them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "support/streams.h"

namespace paravis {

/// Raised when a file cannot be mapped or unmapped. `Code()` is one of
/// "SInvalidParams", "SCreateHandleError", "SMapViewError", "SUnmapViewError";
/// the message adds the file (when known) and the system's reason.
class EFileMappingError : public std::runtime_error {
 public:
  EFileMappingError(std::string code, const std::string& detail);
  const std::string& Code() const { return code_; }

 private:
  std::string code_;
};

/// Maps the whole file behind `stream` read-only and privately. An empty file
/// maps nothing and has an empty view. The view stays valid until Close() or
/// destruction; the stream may be closed earlier.
class TFileMapping {
 public:
  /// Throws "SInvalidParams" for a stream without a valid descriptor,
  /// "SCreateHandleError" when the file's size cannot be determined or does not
  /// fit into the address space, and "SMapViewError" when mapping fails.
  /// The pages are read ahead as the view is read front to back.
  explicit TFileMapping(tHandleStream& stream);
  ~TFileMapping();
  TFileMapping(const TFileMapping&) = delete;
  TFileMapping& operator=(const TFileMapping&) = delete;

  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  std::span<const uint8_t> View() const { return {data_, size_}; }

  /// Unmaps the view now; throws "SUnmapViewError" on failure. The destructor
  /// does the same without throwing.
  void Close();

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

/// Runs `fn(context)` so that touching a page of a mapped file that has
/// vanished (the file shrank while mapped: SIGBUS) returns false instead of
/// killing the process; true when `fn` ran to its end. `fn` is left by a jump
/// when that happens, so it must only read and write plain memory: no
/// allocation, no locks, no objects with destructors. Any thread may use it;
/// a SIGBUS outside such a call goes to the handler that was there before.
bool RunMappedAccess(void (*fn)(void*), void* context);

/// memcpy from a mapped file under that guard.
bool CopyFromMapping(void* target, const void* source, size_t n);

/// Guards a mapped view for code that cannot be left by a jump (a decoder
/// that allocates and takes locks): while the guard lives, a page of the view
/// that has vanished (the file shrank) or cannot be read (an I/O error)
/// reads as zeros instead of raising SIGBUS, in any thread, and Vanished()
/// turns true. The owner then discards
/// everything made from the view. Up to kMaxGuards views are guarded at a
/// time; Active() is false when all are taken (the view is not guarded then).
class tZeroFillGuard {
 public:
  static constexpr size_t kMaxGuards = 256;
  tZeroFillGuard(const void* data, size_t size);
  ~tZeroFillGuard();
  tZeroFillGuard(const tZeroFillGuard&) = delete;
  tZeroFillGuard& operator=(const tZeroFillGuard&) = delete;

  bool Active() const { return slot_ != kMaxGuards; }
  bool Vanished() const;

 private:
  size_t slot_ = kMaxGuards;
};

}  // namespace paravis
