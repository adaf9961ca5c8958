#include "imaging/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "support/einfmsg.h"

namespace paravis {

namespace {

std::string Describe(tHandleStream& stream) {
  if (auto* named = dynamic_cast<TFileStreamWithStoredFileName*>(&stream))
    return StrFormat("\"%s\"", named->FileName().c_str());
  return StrFormat("file descriptor %d", stream.Handle());
}

}  // namespace

EFileMappingError::EFileMappingError(std::string code, const std::string& detail)
    : std::runtime_error(detail.empty() ? code : code + ": " + detail), code_(std::move(code)) {}

TFileMapping::TFileMapping(tHandleStream& stream) {
  const int fd = stream.Handle();
  if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) throw EFileMappingError("SInvalidParams", "no open file");
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw EFileMappingError("SCreateHandleError", Describe(stream) + ": " + std::strerror(errno));
  if (st.st_size <= 0) return;
  if (static_cast<uint64_t>(st.st_size) > std::numeric_limits<size_t>::max())
    throw EFileMappingError("SCreateHandleError",
                            Describe(stream) + ": the file is too large to be mapped");
  size_ = static_cast<size_t>(st.st_size);
  void* view = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  if (view == MAP_FAILED) {
    int err = errno;
    size_ = 0;
    throw EFileMappingError("SMapViewError", Describe(stream) + ": " + std::strerror(err));
  }
  data_ = static_cast<const uint8_t*>(view);
  // The view is read once from front to back.
  ::madvise(view, size_, MADV_SEQUENTIAL);
}

TFileMapping::~TFileMapping() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

void TFileMapping::Close() {
  if (!data_) return;
  void* view = const_cast<uint8_t*>(data_);
  size_t size = size_;
  data_ = nullptr;
  size_ = 0;
  if (::munmap(view, size) != 0) throw EFileMappingError("SUnmapViewError", std::strerror(errno));
}

}  // namespace paravis
