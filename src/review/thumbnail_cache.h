#pragma once
/// Picture thumbnails of the result rows, kept on disk by content.
///
/// A thumbnail is the picture in its proportions, turned as it is shown,
/// made through the preview loader (JPEG decoded at the coarsest DCT scale
/// that still covers kThumbnailSide, the embedded preview of camera files)
/// and reduced to fit kThumbnailSide x kThumbnailSide. It is stored under the
/// content it was made of: the CRC-32 and size of the file, as the database
/// records them. A file that changed since the scan is another content: its
/// thumbnail is made only when the file's bytes still have the record's CRC
/// and size, so no picture is ever shown under a record it does not belong
/// to.
///
/// Cache layout: `<folder>/<HH>/<CRC>-<SIZE>.jpg`, HH the CRC's first two hex
/// digits, CRC eight upper-case hex digits, SIZE decimal. Each file is a
/// baseline JPEG followed by a 12-byte trailer: "PVTn" (n = version), the
/// JPEG's length and its CRC-32 (both little-endian). Rules:
///  1. A file is written to a temporary name beside it, synced and renamed:
///     a reader sees a whole file or none.
///  2. A file whose trailer, length or CRC does not match, or whose JPEG does
///     not decode, is removed when read and never shown.
///  3. Reading a file sets its modification time to now; trimming removes the
///     files of the oldest times first (least recently used) until the
///     folder holds at most 90 % of the cap.
///  4. Several threads and processes may share a folder: names are unique per
///     content, a second writer of the same content keeps the first file.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "imaging/bitmap.h"

namespace paravis {

/// The content a thumbnail is made of.
struct tThumbnailKey {
  uint32_t crc = 0;
  uint32_t size = 0;
  friend bool operator==(const tThumbnailKey&, const tThumbnailKey&) = default;
};

/// The longest side of a stored thumbnail, in pixels.
inline constexpr uint32_t kThumbnailSide = 192;
/// The cap of the cache folder when the settings name none.
inline constexpr int64_t kDefaultThumbnailCacheMB = 500;

/// $XDG_CACHE_HOME/Paravis/thumbnails (default ~/.cache/...); empty when
/// neither that variable nor HOME names an absolute folder.
std::string DefaultThumbnailFolder();

/// The cache cap in bytes from the settings value `Options/Thumbnails/CacheMB`
/// (text); the default for a missing, non-numeric or negative value.
int64_t ThumbnailCacheCap(const std::string& setting_mb);

/// Makes the thumbnail of the file `path` if its content is `key`: empty
/// when the file is missing, not a regular file, of another size or CRC, or
/// not decodable (the preview loader's pixel limit applies). Never throws
/// for the file's sake; std::bad_alloc passes.
tBitmap24 MakeThumbnail(const std::string& path, const tThumbnailKey& key);

/// The cache folder. All members may be called from any thread.
class tThumbnailCache {
 public:
  /// `folder` is created on the first write; `cap_bytes` bounds its size.
  tThumbnailCache(std::string folder, int64_t cap_bytes);

  const std::string& Folder() const { return folder_; }
  int64_t Cap() const { return cap_; }
  /// The file a thumbnail of `key` is stored in.
  std::string FileOf(const tThumbnailKey& key) const;

  /// The stored thumbnail of `key`, or an empty bitmap when there is none or
  /// the file was damaged (then it is removed). Marks it as recently used.
  tBitmap24 Read(const tThumbnailKey& key);
  /// Stores `thumbnail` under `key` (rule 1); trims when the folder exceeds
  /// the cap. Failures to write are ignored: the cache is an optimisation.
  void Write(const tThumbnailKey& key, const tBitmap24& thumbnail);
  /// Removes the least recently used files until the folder holds at most
  /// 90 % of the cap; returns the bytes the folder holds afterwards.
  int64_t Trim();

 private:
  int64_t TrimLocked();

  std::string folder_;
  int64_t cap_;
  /// The folder's bytes as last counted plus what was written since; -1
  /// until counted (the first write counts).
  std::atomic<int64_t> bytes_{-1};
  std::mutex trim_lock_;
};

}  // namespace paravis
