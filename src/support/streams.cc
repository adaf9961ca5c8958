/*
 * Implements the byte streams. ReadExact and ReadAt loop over the virtual Read because one call
 * may return fewer bytes than asked. Memory streams keep their position in pos_ over the span
 * returned by Memory(). Handle streams turn reads, writes, seeks and sizes into POSIX calls on a
 * descriptor and throw EStreamError with the strerror text. The named file stream opens its
 * descriptor itself and reports failure as EFOpenError.
 */
#include "support/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/einfmsg.h"
#include "support/file_util.h"

namespace paravis {

void tStream::ReadExact(void* buffer, size_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < n) {
    size_t got = Read(p + done, n - done);
    // A zero count means end of data, so a short stream throws here instead of returning partial
    // data.
    if (got == 0) throw EStreamError("Stream read error");
    done += got;
  }
}

size_t tStream::ReadAt(int64_t offset, void* buffer, size_t n) {
  SetPosition(offset);
  auto* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < n) {
    size_t got = Read(p + done, n - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

size_t tCustomMemoryStream::Read(void* buffer, size_t n) {
  auto mem = Memory();
  // Seek may leave pos_ past the end, and such reads return 0. With size 11, pos_ 9 and n 5, two
  // bytes are copied.
  if (pos_ >= mem.size()) return 0;
  size_t k = std::min(n, mem.size() - pos_);
  std::memcpy(buffer, mem.data() + pos_, k);
  pos_ += k;
  return k;
}

int64_t tCustomMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::Begin     ? 0
                 : origin == SeekOrigin::Current ? static_cast<int64_t>(pos_)
                                                 : static_cast<int64_t>(size());
  int64_t target = base + offset;
  if (target < 0) throw EStreamError("Stream seek error");
  pos_ = static_cast<size_t>(target);
  return target;
}

void tMemoryStream::Write(const void* buffer, size_t n) {
  if (n == 0) return;
  // Growing by resize zero-fills any gap left by seeking past the end before writing.
  if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  std::memcpy(data_.data() + pos_, buffer, n);
  pos_ += n;
}

void tMemoryView::Write(const void*, size_t) { throw EStreamError("Stream write error: read-only memory"); }

tHandleStream::~tHandleStream() {
  if (owns_ && fd_ >= 0) ::close(fd_);
}

size_t tHandleStream::Read(void* buffer, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    // On a non-blocking descriptor with no data available yet, 0 is returned as if at end.
    if (errno == EAGAIN) return 0;
    throw EStreamError(StrFormat("Stream read error: %s", std::strerror(errno)));
  }
}

void tHandleStream::Write(const void* buffer, size_t n) {
  if (const int err = TryWriteFully(fd_, buffer, n))
    throw EStreamError(StrFormat("Stream write error: %s", std::strerror(err)));
}

int64_t tHandleStream::Seek(int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd_, offset, whence);
  if (r < 0) throw EStreamError(StrFormat("Stream seek error: %s", std::strerror(errno)));
  return r;
}

int64_t tHandleStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw EStreamError(StrFormat("Stream error: %s", std::strerror(errno)));
  return st.st_size;
}

EFOpenError::EFOpenError(const std::string& file_name, int err)
    : EStreamError(StrFormat("Cannot open file \"%s\". %s", file_name.c_str(), std::strerror(err))), err_(err) {}

TFileStreamWithStoredFileName::TFileStreamWithStoredFileName(std::string file_name, tFileMode mode)
    : file_name_(std::move(file_name)) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case tFileMode::Read:
      // Non-blocking open so that a FIFO or device met by accident never hangs us.
      flags |= O_RDONLY | O_NONBLOCK;
      break;
    case tFileMode::ReadWrite:
      flags |= O_RDWR;
      break;
    case tFileMode::Create:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  fd_ = ::open(file_name_.c_str(), flags, 0666);
  // fd_ is negative here, so the base destructor, which runs for the already built base when this
  // constructor throws, closes nothing.
  if (fd_ < 0) throw EFOpenError(file_name_, errno);
  if (mode == tFileMode::Read) {
    struct stat st {};
    // Opening a directory read-only succeeds, so it is rejected here with EISDIR. fd_ is reset to
    // -1 after closing so the base destructor does not close it again.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      throw EFOpenError(file_name_, EISDIR);
    }
    // Regular reads from here on block as usual.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
}

}  // namespace paravis
