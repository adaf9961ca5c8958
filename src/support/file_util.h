#pragma once
/// File helpers: whole-file writes through a temporary file, the write loop
/// every writer goes through, and errors that name the file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "support/streams.h"

namespace paravis {

/// A failed file operation, "<what> "<file>": <strerror(err)>". The parts
/// stay available for callers that word the failure their own way.
class EFileError : public EStreamError {
 public:
  EFileError(const std::string& file, const char* what, int err);
  /// The operation as the message names it, e.g. "Cannot write".
  const std::string& what_failed() const { return what_; }
  int err() const { return err_; }

 private:
  std::string what_;
  int err_;
};

/// Throws EFileError "<what> "<file>": <strerror(err)>".
[[noreturn]] void ThrowFileError(const std::string& file, const char* what, int err);

/// Writes all `n` bytes, at `offset` or, when `offset` is negative, at the
/// file position; goes on after short writes and signals. Returns 0, or the
/// errno of the failure (ENOSPC when the file takes no more bytes).
int TryWriteFully(int fd, const void* data, size_t n, int64_t offset = -1);

/// Writes all `n` bytes at `offset`; throws naming `file` on failure.
void WriteFullyAt(int fd, const void* data, size_t n, int64_t offset, const std::string& file);

/// Reads the open file `in` from its position to its end and hands each
/// piece to `write`; throws naming `from` when a read fails.
void CopyFileContents(int in, const std::string& from, const std::function<void(const char* data, size_t n)>& write);

/// The permission bits a newly created file gets: 0666 less the umask.
unsigned NewFileMode();

/// A replacement of `target`, written beside it. Writes are buffered and
/// sequential. Commit() syncs the temporary file, optionally takes an
/// exclusive flock on it (so that the new file is locked from the moment it
/// carries the name), renames it over `target` and syncs the folder; it
/// returns the open descriptor of the new file, which the caller then owns.
/// CommitNew() gives a new file its name only while that name is free.
/// Without a commit the destructor removes the temporary file: the target is
/// never left half-written. Failures throw EFileError; those of the
/// temporary file name it, a failed rename names `target`.
class tReplacementFile {
 public:
  /// `mode` is the new file's permission bits (the old file's mode).
  tReplacementFile(std::string target, unsigned mode);
  ~tReplacementFile();
  tReplacementFile(const tReplacementFile&) = delete;
  tReplacementFile& operator=(const tReplacementFile&) = delete;

  void Write(const void* data, size_t n);
  int64_t Position() const { return written_ + int64_t(buffer_.size()); }
  /// Overwrites bytes already written (e.g. a header); flushes first.
  void WriteAt(int64_t offset, const void* data, size_t n);
  /// Writes out what is buffered.
  void Flush();
  int Commit(bool lock);
  /// Syncs the temporary file and renames it to `target` unless a file of
  /// that name exists; then it returns false and removes the temporary file.
  /// The new file is closed; the folder is not synced (a bulk writer of many
  /// files would pay for it with every file).
  bool CommitNew();
  const std::string& TempName() const { return temp_; }

 private:
  void Sync();
  std::string target_, temp_;
  int fd_ = -1;
  int64_t written_ = 0;
  std::string buffer_;
};

/// Removes the temporary files that replacements of `target` left behind
/// when their process died. Only the holder of `target`'s lock may call it.
void RemoveStaleReplacementFiles(const std::string& target);

/// The permission bits of an open file, for its replacement.
unsigned FileModeOf(int fd);

/// Opens `file` for reading without ever blocking on it (a FIFO or a device
/// put in its place) and checks that it is a regular file of at most
/// `max_bytes`. Returns the descriptor (reads block as usual from then on)
/// and the file's size in `size`, or -1 when the file does not exist.
/// Throws EStreamError ""<file>" is not a regular file" or ""<file>" is too
/// large (N bytes)", EFileError when it cannot be opened.
int OpenRegularFile(const std::string& file, int64_t max_bytes, int64_t& size);

}  // namespace paravis
