/*
 * Works out how good a picture file is for the quality rule from its headers, and keeps those
 * header values by content between runs. MeasureQualities looks each item up in tQualityCache
 * first and reads the file through ReadHeaderQuality only on a miss. It puts what it read back
 * with Put and adds bytes per pixel from the record's size and dimensions. At the end it calls
 * Save, which rewrites the cache file only when Put has marked it dirty. ComparePictureQuality
 * then orders two results field by field.
 */
#include "search/picture_quality.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "imaging/jpeg_quality.h"
#include "metadata/camera_metadata.h"
#include "support/einfmsg.h"
#include "support/file_util.h"

namespace paravis {
namespace {

// First line of the cache file; the constructor ignores a whole file whose first line differs, so
// changing this text discards every existing cache.
constexpr char kCacheHeader[] = "Paravis quality cache 1";

template <typename T>
int Better(T a, T b) {
  // Three-way result for ComparePictureQuality; with bool values, true beats false.
  return a > b ? 1 : a < b ? -1 : 0;
}

}  // namespace

// Lexicographic: camera metadata decides first, then the estimated quality, then bytes per pixel.
// For example, when both have camera metadata, 90 against 85 returns 1 without looking at the
// bytes.
int ComparePictureQuality(const tPictureQuality& a, const tPictureQuality& b) {
  if (int r = Better(a.header.camera, b.header.camera)) return r;
  if (int r = Better(a.header.quality, b.header.quality)) return r;
  return Better(a.bytes_per_pixel, b.bytes_per_pixel);
}

bool IsLosslessType(TGraphicType t) {
  switch (t) {
    case TGraphicType::BMP:
    case TGraphicType::GIF:
    case TGraphicType::ICON:
    case TGraphicType::PNG:
    case TGraphicType::SGI:
    case TGraphicType::TIFF:
    case TGraphicType::AutoDesk:
    case TGraphicType::Targa:
    case TGraphicType::PCX:
    case TGraphicType::PPM:
    case TGraphicType::DrHalo:
    case TGraphicType::RLA:
    case TGraphicType::PSD:
    case TGraphicType::PSP:
    case TGraphicType::RAW:
      return true;
    default:
      return false;
  }
}

std::optional<tHeaderQuality> ReadHeaderQuality(const std::string& path, TGraphicType type) {
  if (::access(path.c_str(), R_OK) != 0) return std::nullopt;
  tHeaderQuality q;
  q.camera = ReadCameraMetadata(path).Present();
  // Types that are neither lossless nor JPEG keep quality 0, as does a JPEG whose quality cannot
  // be estimated.
  if (IsLosslessType(type)) {
    q.quality = 100;
  } else if (type == TGraphicType::JPEG) {
    q.quality = uint8_t(EstimateJpegQualityOfFile(path).value_or(0));
  }
  return q;
}

tQualityCache::tQualityCache(std::string file) : file_(std::move(file)) {
  if (file_.empty()) return;
  std::ifstream in(file_);
  std::string line;
  if (!std::getline(in, line) || line != kCacheHeader) return;
  while (std::getline(in, line)) {
    unsigned crc = 0, size = 0, camera = 0, quality = 0;
    char end = 0;
    // The trailing %c must not match: a fifth conversion means there is text after the quality, so
    // the line is skipped, like one with camera above 1 or quality above 100.
    if (std::sscanf(line.c_str(), "%8x %u %u %u%c", &crc, &size, &camera, &quality, &end) != 4 || camera > 1 ||
        quality > 100)
      continue;
    values_[Key(crc, size)] = {camera == 1, uint8_t(quality)};
  }
}

std::string tQualityCache::DefaultFile() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/Paravis/quality";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::string(home) + "/.cache/Paravis/quality";
  return {};
}

const tHeaderQuality* tQualityCache::Find(uint32_t crc, uint32_t size) const {
  const auto it = values_.find(Key(crc, size));
  return it == values_.end() ? nullptr : &it->second;
}

void tQualityCache::Put(uint32_t crc, uint32_t size, tHeaderQuality q) {
  values_[Key(crc, size)] = q;
  dirty_ = true;
}

void tQualityCache::Save() {
  if (file_.empty() || !dirty_) return;
  std::string text = std::string(kCacheHeader) + "\n";
  // The line format matches what the constructor parses: the CRC as 8 hex digits from the low half
  // of the key, the size from the high half.
  for (const auto& [key, q] : values_)
    text +=
        StrFormat("%08X %u %d %d\n", unsigned(key & 0xFFFFFFFFu), unsigned(key >> 32), int(q.camera), int(q.quality));
  try {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
    tReplacementFile out(file_, NewFileMode());
    out.Write(text.data(), text.size());
    ::close(out.Commit(false));
  } catch (const EFileError& e) {
    throw EInfMsg::Fmt("Cannot write \"%s\": %s", file_.c_str(), std::strerror(e.err()));
  }
  // Cleared only after a successful write, so after a failed Save the values stay dirty and are
  // written by a later call.
  dirty_ = false;
}

bool MeasureQualities(const std::vector<const tPVItem*>& items, tQualityCache& cache, const TPVIProgressEvent& progress,
                      std::unordered_map<const tPVItem*, tPictureQuality>& out) {
  bool abort = false;
  const int64_t n = int64_t(items.size());
  for (int64_t i = 0; i < n && !abort; ++i) {
    const tPVItem& item = *items[size_t(i)];
    const tHeaderQuality* known = cache.Find(item.crc, item.file_size);
    tPictureQuality q;
    if (known) {
      q.header = *known;
    } else {
      // Files are read only here, so the progress reports them alone.
      if (progress) progress(uint8_t(tPVIProgressKind::ReadingHeaders), abort, i + 1, n + 1);
      if (abort) break;
      // An unreadable file yields nothing: q keeps the default header values and the cache gets no
      // entry, so the file is tried again on the next run.
      if (const auto read = ReadHeaderQuality(item.GetFN(), item.info.type)) {
        q.header = *read;
        cache.Put(item.crc, item.file_size, q.header);
      }
    }
    const double pixels = double(item.info.width) * double(item.info.height);
    // For example, 1,200,000 bytes at 1000 x 800 pixels gives 1.5; records without dimensions get
    // 0.
    q.bytes_per_pixel = pixels > 0 ? item.file_size / pixels : 0;
    out[&item] = q;
  }
  // A closing call with position and total 0, whose abort flag is ignored.
  if (progress) {
    bool ignored = false;
    progress(uint8_t(tPVIProgressKind::ReadingHeaders), ignored, 0, 0);
  }
  cache.Save();
  return !abort;
}

}  // namespace paravis
