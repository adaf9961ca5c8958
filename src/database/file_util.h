#pragma once
/// File helpers of the database: whole-file rewrites through a temporary
/// file, and positioned writes that name the file in their errors.

#include <cstddef>
#include <cstdint>
#include <string>

namespace paravis {

/// Throws EStreamError "<what> "<file>": <strerror(err)>".
[[noreturn]] void ThrowFileError(const std::string& file, const char* what, int err);

/// Writes all `n` bytes at `offset`; throws naming `file` on failure.
void WriteFullyAt(int fd, const void* data, size_t n, int64_t offset, const std::string& file);

/// A replacement of `target`, written beside it. Writes are buffered and
/// sequential. Commit() syncs the temporary file, optionally takes an
/// exclusive flock on it (so that the new file is locked from the moment it
/// carries the name), renames it over `target` and syncs the folder; it
/// returns the open descriptor of the new file, which the caller then owns.
/// Without Commit() the destructor removes the temporary file: the target is
/// never left half-written.
class tReplacementFile {
 public:
  /// `mode` is the new file's permission bits (the old file's mode).
  tReplacementFile(std::string target, unsigned mode);
  ~tReplacementFile();
  tReplacementFile(const tReplacementFile&) = delete;
  tReplacementFile& operator=(const tReplacementFile&) = delete;

  void Write(const void* data, size_t n);
  int64_t Position() const { return written_ + int64_t(used_); }
  /// Overwrites bytes already written (e.g. a header); flushes first.
  void WriteAt(int64_t offset, const void* data, size_t n);
  int Commit(bool lock);
  const std::string& TempName() const { return temp_; }

 private:
  void Flush();
  std::string target_, temp_;
  int fd_ = -1;
  int64_t written_ = 0;
  std::string buffer_;
  size_t used_ = 0;
};

/// Removes the temporary files that replacements of `target` left behind
/// when their process died. Only the holder of `target`'s lock may call it.
void RemoveStaleReplacementFiles(const std::string& target);

/// The permission bits of an open file, for its replacement.
unsigned FileModeOf(int fd);

}  // namespace paravis
