#pragma once
/// The quality of a picture file as the "quality" rule compares it, read from
/// its headers, never from a full decode, and remembered by content.
///
/// The quality is an ordered triple, best first: camera metadata present
/// (an EXIF make or model), then the JPEG quality estimated from the
/// quantisation tables (lossless types count as 100, types whose loss is
/// not known as 0), then the compressed bytes per pixel. The first two come
/// from the file; the cache keeps them by content (CRC-32 and size), so a
/// second run over the same pictures reads no file. The format of the cache
/// file is described in docs/rules.md.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/pvi.h"

namespace paravis {

/// What the headers of one file say.
struct tHeaderQuality {
  bool camera = false;  ///< an EXIF make or model
  uint8_t quality = 0;  ///< 1..100; 100 for lossless types; 0 when not known
  friend bool operator==(const tHeaderQuality&, const tHeaderQuality&) = default;
};

/// The whole triple of one record.
struct tPictureQuality {
  tHeaderQuality header;
  double bytes_per_pixel = 0;  ///< file size / (width x height); 0 without dimensions
};

/// Positive when `a` is the better picture, negative when `b` is, 0 on a tie.
int ComparePictureQuality(const tPictureQuality& a, const tPictureQuality& b);

/// Whether pictures of type `t` keep every pixel as it was saved.
bool IsLosslessType(TGraphicType t);

/// Reads camera metadata and, for a JPEG, its quantisation tables from the
/// file `path` of type `type`; nullopt when the file cannot be opened.
std::optional<tHeaderQuality> ReadHeaderQuality(const std::string& path, TGraphicType type);

/// The header values by content, kept in one small file that is replaced as
/// a whole (a temporary file renamed over it).
class tQualityCache {
 public:
  /// Loads `file` when it exists; lines that do not parse are skipped. An
  /// empty name keeps the values in memory only.
  explicit tQualityCache(std::string file);
  /// $XDG_CACHE_HOME/Paravis/quality (default ~/.cache/...); empty when
  /// neither XDG_CACHE_HOME nor HOME is an absolute path.
  static std::string DefaultFile();

  const tHeaderQuality* Find(uint32_t crc, uint32_t size) const;
  void Put(uint32_t crc, uint32_t size, tHeaderQuality q);
  size_t Count() const { return values_.size(); }
  /// Writes the file when values were added since the last load or save;
  /// its folder is made when missing. Throws EInfMsg naming the file.
  void Save();

 private:
  static uint64_t Key(uint32_t crc, uint32_t size) { return uint64_t(size) << 32 | crc; }
  std::string file_;
  std::unordered_map<uint64_t, tHeaderQuality> values_;
  bool dirty_ = false;
};

/// The qualities of `items`: header values from `cache`, else read from the
/// files (and put into the cache), reported per file through `progress`
/// (kind ReadingHeaders); a file that cannot be opened counts as having
/// neither and is not remembered. A stop asked through the progress callback ends
/// the reading: then false, and `out` holds what was read until then. The
/// cache is saved either way.
bool MeasureQualities(const std::vector<const tPVItem*>& items, tQualityCache& cache, const TPVIProgressEvent& progress,
                      std::unordered_map<const tPVItem*, tPictureQuality>& out);

}  // namespace paravis
