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

}  // namespace paravis
