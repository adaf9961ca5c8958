#pragma once
/// Reading the head of a picture file for type detection and header analysis.
///
/// tHeadReader reads through a small window, so that a content test or a
/// header reader can look at any offset without reading a whole file: a JPEG
/// with megabytes of metadata before its frame header costs a few reads, not
/// a pass over the file. Offsets are absolute; nothing here moves the stream
/// in a way its owner must care about (GetGraphicType puts it back to 0).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/graphic_types.h"
#include "support/streams.h"

namespace paravis::formats {

class tHeadReader {
 public:
  /// The largest span one call to Bytes() returns.
  static constexpr size_t kMaxSpan = 64 * 1024;

  explicit tHeadReader(tStream& stream);

  /// The stream's size in bytes, read once.
  int64_t size() const { return size_; }

  /// Up to `n` (<= kMaxSpan) bytes at `offset`; shorter at the end of the
  /// stream, empty beyond it. The span stays valid until the next call.
  std::span<const uint8_t> Bytes(int64_t offset, size_t n);

  /// True when `n` bytes at `offset` exist and were copied into `out`.
  bool Get(int64_t offset, void* out, size_t n);

  /// True when the bytes at `offset` are exactly `magic`.
  bool Matches(int64_t offset, std::string_view magic);

 private:
  tStream& stream_;
  int64_t size_;
  int64_t window_start_ = 0;
  std::vector<uint8_t> window_;
};

inline uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint64_t LE64(const uint8_t* p) { return uint64_t{LE32(p)} | uint64_t{LE32(p + 4)} << 32; }
inline uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t BE32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline uint64_t BE64(const uint8_t* p) { return uint64_t{BE32(p)} << 32 | BE32(p + 4); }

/// Width, height and bits per pixel as a header declares them.
struct tHeaderDims {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bits_per_pixel = 0;
};

/// Bits per pixel kept to 8 bits (255 at most) for the stored picture info.
inline uint8_t ClampBpp(uint64_t bits) { return bits > 255 ? 255 : static_cast<uint8_t>(bits); }

// ---------------------------------------------------------------------------
// Per format: a content test (`Is...`) and a header reader (`Read...Header`).
// Content tests include the plausibility checks a format without a strong
// magic number needs; header readers return false when the header cannot be
// analysed (the picture is then reported as unknown).

// bmp_ico.cc
bool IsBmp(tHeadReader& r);
bool ReadBmpHeader(tHeadReader& r, tHeaderDims& d);
/// The icon directory with every entry plausible (used by the sniffing rules).
bool IsIconStrict(tHeadReader& r);
/// The icon header: 0, 1, count > 0 and a plausible first entry.
bool IsIconHeader(tHeadReader& r);
bool ReadIconHeader(tHeadReader& r, tHeaderDims& d);

// jpeg.cc
bool IsJpegMagic(tHeadReader& r);  ///< FF D8 FF
bool IsJpegSoi(tHeadReader& r);    ///< FF D8
bool ReadJpegHeader(tHeadReader& r, tHeaderDims& d);

// jpeg2000.cc
bool IsJp2(tHeadReader& r);
bool ReadJp2Header(tHeadReader& r, tHeaderDims& d);

// png_gif.cc
bool IsPng(tHeadReader& r);
bool ReadPngHeader(tHeadReader& r, tHeaderDims& d);
bool IsGif(tHeadReader& r);
bool ReadGifHeader(tHeadReader& r, tHeaderDims& d);

// tiff.cc
bool IsTiff(tHeadReader& r);
bool ReadTiffHeader(tHeadReader& r, tHeaderDims& d);

// retro_raster.cc: formats without a magic number, and the Animator cel.
bool IsTarga(tHeadReader& r);
bool ReadTargaHeader(tHeadReader& r, tHeaderDims& d);
bool IsPcx(tHeadReader& r);
bool ReadPcxHeader(tHeadReader& r, tHeaderDims& d);
bool IsHaloCut(tHeadReader& r);
bool ReadHaloCutHeader(tHeadReader& r, tHeaderDims& d);
bool IsAutodeskCel(tHeadReader& r);
bool ReadAutodeskCelHeader(tHeadReader& r, tHeaderDims& d);

// studio_raster.cc
bool IsSgi(tHeadReader& r);
bool ReadSgiHeader(tHeadReader& r, tHeaderDims& d);
bool IsRla(tHeadReader& r);
bool ReadRlaHeader(tHeadReader& r, tHeaderDims& d);

// layered.cc
bool IsPsd(tHeadReader& r);
bool ReadPsdHeader(tHeadReader& r, tHeaderDims& d);
bool IsPsp(tHeadReader& r);
bool ReadPspHeader(tHeadReader& r, tHeaderDims& d);

// document.cc: PostScript pictures, Photo CD, portable anymaps.
bool IsEps(tHeadReader& r);
bool ReadEpsHeader(tHeadReader& r, tHeaderDims& d);
bool IsPhotoCd(tHeadReader& r);
bool ReadPhotoCdHeader(tHeadReader& r, tHeaderDims& d);
bool IsPnm(tHeadReader& r);
bool ReadPnmHeader(tHeadReader& r, tHeaderDims& d);

// modern.cc: WebP, HEIF, AVIF, JPEG XL.
bool IsWebp(tHeadReader& r);
bool ReadWebpHeader(tHeadReader& r, tHeaderDims& d);
bool IsHeif(tHeadReader& r);
bool ReadHeifHeader(tHeadReader& r, tHeaderDims& d);
bool IsAvif(tHeadReader& r);
bool ReadAvifHeader(tHeadReader& r, tHeaderDims& d);
/// True when the stream starts with an `ftyp` box whose major brand is `major`.
bool IsIsoBrand(tHeadReader& r, std::string_view major);
bool IsJxl(tHeadReader& r);
bool ReadJxlHeader(tHeadReader& r, tHeaderDims& d);

// camera_raw.cc: every camera's raw file (TIFF-structured ones included).
bool IsCameraRaw(tHeadReader& r);
/// A raw candidate only by a camera maker's name and a raw mark in a classic
/// TIFF (no DNG, no CR2): an editor's TIFF of a shot may carry them too.
bool IsTiffWithCameraMarks(tHeadReader& r);
bool ReadCameraRawHeader(tHeadReader& r, tHeaderDims& d);

}  // namespace paravis::formats
