/*
 * Keeps picture thumbnails as JPEG files named by the CRC-32 and size of the content they were
 * made from, each followed by a 12-byte trailer that is checked before decoding. MakeThumbnail
 * builds a bitmap from a picture file only after the file's size and CRC match the key. Write
 * encodes a bitmap, appends the trailer, commits the file and adds its bytes to the running count
 * bytes_. Read goes through ReadSmallFile and CheckedJpeg, which also touch the file's times as a
 * use, and unlinks any file that fails. TrimLocked recounts the folder and removes the files with
 * the oldest modification times; Write calls it when the count is unknown or above the cap, and
 * Trim calls it on demand.
 */
#include "review/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "imaging/codecs/decoders.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/crc32.h"
#include "imaging/graphic_loader.h"
#include "imaging/resize.h"
#include "support/file_util.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

// The trailer is these 4 bytes, then the JPEG length, then its CRC: 12 bytes in all, as kTrailer
// says.
constexpr char kMagic[4] = {'P', 'V', 'T', '1'};
constexpr size_t kTrailer = 12;
/// No thumbnail file comes near this; a bigger one is not ours.
constexpr int64_t kMaxCacheFile = 1 << 20;
constexpr int kQuality = 85;

void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

/// The JPEG bytes of a cache file's content, or an empty span when its
/// trailer does not vouch for them (rule 2).
tBytes CheckedJpeg(const std::vector<uint8_t>& file) {
  // A file of 12 bytes or fewer cannot hold both a trailer and any JPEG, so an empty file is
  // refused too.
  if (file.size() <= kTrailer) return {};
  const uint8_t* trailer = file.data() + file.size() - kTrailer;
  // The trailer's length field must equal the byte count before it; for example, a 5012-byte file
  // must record 5000.
  const size_t length = file.size() - kTrailer;
  if (std::memcmp(trailer, kMagic, 4) != 0 || LE32(trailer + 4) != length ||
      LE32(trailer + 8) != CalcCRC(file.data(), length))
    return {};
  return tBytes(file.data(), length);
}

/// The whole content of a small regular file; false when it cannot be read.
bool ReadSmallFile(const std::string& file, std::vector<uint8_t>& out) {
  int64_t size = 0;
  int fd = -1;
  try {
    fd = OpenRegularFile(file, kMaxCacheFile, size);
  } catch (const EStreamError&) {
    // A file over kMaxCacheFile fails here, and Read then returns without unlinking it, so a large
    // file of another program is left in place.
    return false;  // not a regular file, too large, or unreadable
  }
  if (fd < 0) return false;
  tHandleStream stream(fd);
  out.resize(size_t(size));
  try {
    stream.ReadExact(out.data(), out.size());
  } catch (const EStreamError&) {
    return false;
  }
  // Rule 3: a read is a use.
  ::futimens(fd, nullptr);
  return true;
}

}  // namespace

std::string DefaultThumbnailFolder() {
  std::string base;
  // Only absolute values count: a relative XDG_CACHE_HOME falls through to HOME, so HOME=/home/u
  // gives /home/u/.cache/Paravis/thumbnails.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.cache";
  } else {
    return {};
  }
  return base + "/Paravis/thumbnails";
}

int64_t ThumbnailCacheCap(const std::string& setting_mb) {
  char* end = nullptr;
  errno = 0;
  const long long mb = std::strtoll(setting_mb.c_str(), &end, 10);
  // Each of these falls back to the default: an empty text, an overflow (errno), a negative value,
  // more than 2^40 MB, or trailing characters. The upper bound keeps the shift below in range,
  // since 2^40 << 20 is 2^60.
  if (setting_mb.empty() || errno != 0 || mb < 0 || mb > (int64_t{1} << 40) || (end && *end != '\0'))
    return kDefaultThumbnailCacheMB << 20;
  return int64_t(mb) << 20;
}

tBitmap24 MakeThumbnail(const std::string& path, const tThumbnailKey& key) {
  try {
    int64_t size = 0;
    // key.size is 32 bits, so no larger file could match the key anyway.
    const int fd = OpenRegularFile(path, int64_t{UINT32_MAX}, size);
    if (fd < 0) return {};
    tHandleStream stream(fd);
    // The whole file is read for its CRC before decoding, so a file changed since the scan yields
    // nothing rather than a picture under the wrong record.
    if (size != int64_t{key.size} || CalcCRC(stream) != key.crc) return {};
    TGenericLoadSource loaded = LoadTurnedPreviewGraphic(stream, kThumbnailSide, kThumbnailSide);
    tBitmap24& bitmap = loaded.bitmap;
    if (loaded.load_source == 0 || bitmap.empty()) return {};
    const uint32_t longer = std::max(bitmap.width(), bitmap.height());
    if (longer > kThumbnailSide) {
      // Scales each side so that the longer one becomes kThumbnailSide: 1600 x 900 gives 192 x
      // 108. The max keeps a very thin side from rounding to 0; in a 1000 x 2 bitmap, the 2 would
      // round to 0 and becomes 1.
      const auto fit = [longer](uint32_t side) {
        return std::max<uint32_t>(1, uint32_t(std::lround(double(side) * kThumbnailSide / longer)));
      };
      ResizeBitmap(bitmap, fit(bitmap.width()), fit(bitmap.height()));
    }
    return std::move(bitmap);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return {};  // unreadable: the row keeps its placeholder
  }
}

tThumbnailCache::tThumbnailCache(std::string folder, int64_t cap_bytes)
    : folder_(std::move(folder)), cap_(std::max<int64_t>(0, cap_bytes)) {}

std::string tThumbnailCache::FileOf(const tThumbnailKey& key) const {
  char name[40];
  // crc >> 24 gives the first two hex digits as the subfolder, so {0xABCDEF01, 1234} gives
  // /AB/ABCDEF01-1234.jpg. The longest name is 27 characters, well within the buffer.
  std::snprintf(name, sizeof name, "/%02X/%08X-%u.jpg", key.crc >> 24, key.crc, key.size);
  return folder_ + name;
}

tBitmap24 tThumbnailCache::Read(const tThumbnailKey& key) {
  const std::string file = FileOf(key);
  std::vector<uint8_t> content;
  if (!ReadSmallFile(file, content)) return {};
  try {
    if (const tBytes jpeg = CheckedJpeg(content); !jpeg.empty()) {
      tPicture picture = DecodeJPEG(jpeg);
      if (!picture.bitmap.empty()) return std::move(picture.bitmap);
    }
  } catch (const EInfMsg&) {
    // Damaged: dropped below.
  }
  // Any failure above reaches this line. Bytes are subtracted only when the unlink succeeded and
  // the folder has already been counted.
  if (::unlink(file.c_str()) == 0 && bytes_ >= 0) bytes_ -= int64_t(content.size());
  return {};
}

void tThumbnailCache::Write(const tThumbnailKey& key, const tBitmap24& thumbnail) {
  // An empty folder_ is what DefaultThumbnailFolder returns when no cache home is known, and it
  // turns writing off.
  if (thumbnail.empty() || folder_.empty()) return;
  const std::string file = FileOf(key);
  try {
    std::vector<uint8_t> content = EncodeJPEGFile(thumbnail, kQuality, false);
    // The length and CRC cover the JPEG bytes alone and are taken before the trailer is appended,
    // just as CheckedJpeg recomputes them.
    const uint32_t length = uint32_t(content.size());
    const uint32_t crc = CalcCRC(content.data(), content.size());
    content.insert(content.end(), kMagic, kMagic + 4);
    PutLE32(content, length);
    PutLE32(content, crc);
    std::error_code error;
    // An error here is not checked; any failure to write then surfaces through the file writer
    // below.
    fs::create_directories(fs::path(file).parent_path(), error);
    tReplacementFile out(file, NewFileMode());
    out.Write(content.data(), content.size());
    if (!out.CommitNew()) return;  // another writer was first
    if (bytes_ >= 0) bytes_ += int64_t(content.size());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return;  // a full or read-only disk: the thumbnail is made again next time
  }
  // A count of -1 makes the first write trim, which also counts the folder. try_lock lets only one
  // thread trim while the others skip instead of waiting, and adopt_lock hands the held mutex to
  // the guard for release.
  if ((bytes_ < 0 || bytes_ > cap_) && trim_lock_.try_lock()) {
    std::lock_guard lock(trim_lock_, std::adopt_lock);
    TrimLocked();
  }
}

int64_t tThumbnailCache::Trim() {
  std::lock_guard lock(trim_lock_);
  return TrimLocked();
}

int64_t tThumbnailCache::TrimLocked() {
  struct tEntry {
    int64_t used_ns;
    int64_t bytes;
    std::string path;
  };
  std::vector<tEntry> entries;
  int64_t total = 0;
  std::error_code error;
  // The walk stops at the first error, leaving total at what was counted so far.
  for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    struct stat st {};
    // lstat does not follow symbolic links, so only regular files themselves are counted and
    // removed.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    entries.push_back(
        {int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_size), it->path().string()});
    total += st.st_size;
  }
  if (total > cap_) {
    std::sort(entries.begin(), entries.end(), [](const tEntry& a, const tEntry& b) { return a.used_ns < b.used_ns; });
    // Trimming goes below the cap so that the next few writes do not trim again; a cap of
    // 1,000,000 gives 900,000.
    const int64_t target = cap_ / 10 * 9;
    for (const tEntry& e : entries) {
      if (total <= target) break;
      // ENOENT means another process removed the file first, and its bytes have left the folder
      // all the same.
      if (::unlink(e.path.c_str()) == 0 || errno == ENOENT) total -= e.bytes;
    }
  }
  // The count replaces whatever Write and Read added since the last count.
  bytes_ = total;
  return total;
}

}  // namespace paravis
