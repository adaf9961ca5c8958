#pragma once
/// Byte streams as the imaging core, the CRC and the database see them: a
/// position, a size, reads and writes. Memory streams expose their whole
/// memory (the CRC hashes it directly); handle streams wrap a file
/// descriptor (the CRC maps the file).

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace paravis {

/// Raised when a stream cannot deliver or take the bytes asked for.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SeekOrigin { Begin, Current, End };

class tStream {
 public:
  virtual ~tStream() = default;
  /// Reads up to `n` bytes; returns how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t n) = 0;
  /// Writes `n` bytes or throws EStreamError.
  virtual void Write(const void* buffer, size_t n) = 0;
  /// Moves the position and returns the new one.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size() = 0;

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Begin); }
  /// Reads exactly `n` bytes or throws EStreamError.
  void ReadExact(void* buffer, size_t n);
  /// Reads at most `n` bytes from absolute `offset`; the position ends behind them.
  size_t ReadAt(int64_t offset, void* buffer, size_t n);
};

/// Restores a stream's position when it goes out of scope, whatever happens.
class tStreamPositionGuard {
 public:
  explicit tStreamPositionGuard(tStream& s, int64_t restore_to) : s_(s), pos_(restore_to) {}
  explicit tStreamPositionGuard(tStream& s) : s_(s), pos_(s.Position()) {}
  ~tStreamPositionGuard() {
    try {
      s_.SetPosition(pos_);
    } catch (...) {
    }
  }
  tStreamPositionGuard(const tStreamPositionGuard&) = delete;
  tStreamPositionGuard& operator=(const tStreamPositionGuard&) = delete;

 private:
  tStream& s_;
  int64_t pos_;
};

/// A stream over a block of memory.
class tCustomMemoryStream : public tStream {
 public:
  size_t Read(void* buffer, size_t n) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(size()); }
  /// The whole memory, independent of the position.
  virtual std::span<const uint8_t> Memory() const = 0;

 protected:
  size_t size() const { return Memory().size(); }
  size_t pos_ = 0;
};

/// Owns its memory; writable and growing.
class tMemoryStream : public tCustomMemoryStream {
 public:
  tMemoryStream() = default;
  explicit tMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
  explicit tMemoryStream(std::string_view data) : data_(data.begin(), data.end()) {}
  void Write(const void* buffer, size_t n) override;
  std::span<const uint8_t> Memory() const override { return data_; }
  std::vector<uint8_t>& data() { return data_; }

 private:
  std::vector<uint8_t> data_;
};

/// A read-only view of memory the caller keeps alive.
class tMemoryView : public tCustomMemoryStream {
 public:
  explicit tMemoryView(std::span<const uint8_t> data) : data_(data) {}
  tMemoryView(const void* data, size_t n) : data_(static_cast<const uint8_t*>(data), n) {}
  void Write(const void*, size_t) override;
  std::span<const uint8_t> Memory() const override { return data_; }

 private:
  std::span<const uint8_t> data_;
};

/// A stream over a file descriptor. Owns the descriptor when asked to.
class tHandleStream : public tStream {
 public:
  explicit tHandleStream(int fd, bool owns = true) : fd_(fd), owns_(owns) {}
  ~tHandleStream() override;
  tHandleStream(const tHandleStream&) = delete;
  tHandleStream& operator=(const tHandleStream&) = delete;

  size_t Read(void* buffer, size_t n) override;
  void Write(const void* buffer, size_t n) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  int Handle() const { return fd_; }

 protected:
  tHandleStream() = default;
  int fd_ = -1;
  bool owns_ = true;
};

enum class tFileMode {
  Read,       ///< read only; others may read and write
  ReadWrite,  ///< existing file, read and write
  Create,     ///< create or truncate, read and write
};

/// A file stream that keeps the name it was asked to open. The name is stored
/// before opening, so it is known even when opening fails; the error names the
/// file and the system's reason.
class TFileStreamWithStoredFileName : public tHandleStream {
 public:
  TFileStreamWithStoredFileName(std::string file_name, tFileMode mode);
  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
};

/// Raised when a file cannot be opened; the message names the file.
class EFOpenError : public EStreamError {
 public:
  EFOpenError(const std::string& file_name, int err);
  int error_code() const { return err_; }

 private:
  int err_;
};

}  // namespace paravis
