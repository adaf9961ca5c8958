/*
 * Serves absolute-offset reads from one cached window of the stream, refilling it whenever a
 * request falls outside it; Get and Matches build on Bytes for exact-length copies and signature
 * tests.
 */
#include "imaging/formats/head_reader.h"

#include <algorithm>
#include <cstring>

namespace paravis::formats {
namespace {
// Most headers lie in the first few kilobytes; a refill reads at least this.
constexpr size_t kMinRead = 4096;
}  // namespace

tHeadReader::tHeadReader(tStream& stream) : stream_(stream), size_(std::max<int64_t>(stream.Size(), 0)) {}

std::span<const uint8_t> tHeadReader::Bytes(int64_t offset, size_t n) {
  n = std::min(n, kMaxSpan);
  if (offset < 0 || offset >= size_ || n == 0) return {};
  const int64_t end = std::min<int64_t>(offset + static_cast<int64_t>(n), size_);
  const bool cached = offset >= window_start_ && end <= window_start_ + static_cast<int64_t>(window_.size());
  if (!cached) {
    // A miss refills from the requested offset, reading n or kMinRead bytes, whichever is larger,
    // capped at the stream's end; e.g. Bytes(100, 2) on a 10000-byte stream reads 4096 bytes
    // starting at 100.
    const size_t want = static_cast<size_t>(std::min<int64_t>(std::max(n, kMinRead), size_ - offset));
    window_.resize(want);
    window_start_ = offset;
    // A short read shrinks the window, so the returned span may be shorter than asked.
    window_.resize(stream_.ReadAt(offset, window_.data(), want));
  }
  const size_t from = static_cast<size_t>(offset - window_start_);
  if (from >= window_.size()) return {};
  return std::span<const uint8_t>(window_).subspan(from, std::min<size_t>(end - offset, window_.size() - from));
}

bool tHeadReader::Get(int64_t offset, void* out, size_t n) {
  auto b = Bytes(offset, n);
  if (b.size() != n) return false;
  std::memcpy(out, b.data(), n);
  return true;
}

bool tHeadReader::Matches(int64_t offset, std::string_view magic) {
  auto b = Bytes(offset, magic.size());
  return b.size() == magic.size() && std::memcmp(b.data(), magic.data(), magic.size()) == 0;
}

}  // namespace paravis::formats
