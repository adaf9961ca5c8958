#pragma once
/// The picture decoders of the imaging core, one file each. Every decoder
/// takes the whole file content as memory, checks the declared width x height
/// against PixelLimit() before allocating anything (and tells its library the
/// limit where the library allocates on its own), and returns a 24-bit BGR
/// picture with rows top-down plus, for formats with transparency, its alpha.
/// Damaged or hostile content raises EDecodeError (or EInfMsg from the pixel
/// limit); decoders never abort the process and print nothing themselves
/// (the WMF library used by the general image library writes its own
/// "Unexpected EOF!" lines to stderr for damaged metafiles).
/// All decoders are re-entrant.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "imaging/bitmap.h"
#include "imaging/bmp_utils.h"
#include "support/einfmsg.h"

namespace paravis {

/// A picture that cannot be decoded: the message names the format and what
/// was wrong with the data.
class EDecodeError : public EInfMsg {
 public:
  using EInfMsg::EInfMsg;
};

/// Progress report: stage, percent done (0..100) and the text "Loading".
/// Runs in the decoding thread.
using tProgressEvent = tBitmapProgress;
inline constexpr std::string_view kLoadingText = "Loading";

/// Rows `first`..`first + count - 1` of `bitmap` hold their final values.
using tRowsDone = std::function<void(const tBitmap24& bitmap, uint32_t first, uint32_t count)>;

struct tDecodeOptions {
  /// JPEG only: 0 full size, 1 half, 2 quarter, 3 eighth (DCT scaling).
  int scale = 0;
  tProgressEvent progress;  ///< optional
  /// Optional, and called only by decoders that produce the picture row by
  /// row (JPEG), top to bottom, each row once, while the rows are still in
  /// the processor's cache: a caller can read them there instead of going
  /// over the whole picture again afterwards.
  tRowsDone rows_done;
  /// Let a library that turns pictures itself (HEIF) apply the file's
  /// rotation and mirroring; otherwise pixels come as stored and the picture
  /// reports its orientation.
  bool transformed = false;
};

using tBytes = std::span<const uint8_t>;

/// Grey, YCbCr/RGB and CMYK/YCCK pictures; any other component layout gives
/// an empty picture (not an error), so that a caller can try another decoder.
tPicture DecodeJPEG(tBytes data, const tDecodeOptions& opt = {});
tPicture DecodePNG(tBytes data, const tDecodeOptions& opt = {});
/// The first image of the file, on the logical screen.
tPicture DecodeGIF(tBytes data, const tDecodeOptions& opt = {});
/// The first directory, through the RGBA interface.
tPicture DecodeTIFF(tBytes data, const tDecodeOptions& opt = {});
/// JP2 files and bare J2K code streams.
tPicture DecodeJP2K(tBytes data, const tDecodeOptions& opt = {});
/// Windows icons: the largest, deepest entry (BMP or PNG coded).
tPicture DecodeICO(tBytes data, const tDecodeOptions& opt = {});
/// Windows bitmaps of every header version.
tPicture DecodeBMP(tBytes data, const tDecodeOptions& opt = {});
/// Photoshop: the composite image (raw, RLE or ZIP coded).
tPicture DecodePSD(tBytes data, const tDecodeOptions& opt = {});
/// Paint Shop Pro: raster layers composed onto the canvas.
tPicture DecodePSP(tBytes data, const tDecodeOptions& opt = {});
/// Autodesk Animator CEL/PIC (magic 0x9119).
tPicture DecodeCEL(tBytes data, const tDecodeOptions& opt = {});
/// Enhanced metafile drawn with Cairo; undrawn area is transparent.
tPicture DecodeEMF(tBytes data, const tDecodeOptions& opt = {});
/// Encapsulated PostScript rendered by Ghostscript at 72 dpi on its bounding
/// box, in a separate process with a time limit.
tPicture DecodeEPS(tBytes data, const tDecodeOptions& opt = {});

/// WebP, still or the first frame of an animation; Exif orientation reported.
tPicture DecodeWebP(tBytes data, const tDecodeOptions& opt = {});
/// HEIF/HEIC, the primary image; as stored unless `opt.transformed`.
tPicture DecodeHEIF(tBytes data, const tDecodeOptions& opt = {});
/// AVIF, the first image; rotation and mirroring reported as orientation.
tPicture DecodeAVIF(tBytes data, const tDecodeOptions& opt = {});
/// JPEG XL, the first frame as stored; its orientation reported.
tPicture DecodeJXL(tBytes data, const tDecodeOptions& opt = {});
/// Camera raw files: the largest embedded preview when its longer side has
/// at least kRawPreviewMinSide pixels, otherwise a demosaiced half-size
/// decode; pixels as the sensor stores them, the camera's orientation reported.
tPicture DecodeRAW(tBytes data, const tDecodeOptions& opt = {});
inline constexpr uint32_t kRawPreviewMinSide = 1000;

/// Turns the picture (and its alpha) by its orientation and sets it to 1.
void TurnByOrientation(tPicture& pic);
/// The stored pixel of a `w` x `h` picture with the Exif orientation `o`
/// (1 to 8) that lands at (x, y) of its display (h x w for 5 to 8).
void OrientedSource(int o, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy);

/// Formats read through the general-purpose image library.
enum class tMagickFormat { SGI, Targa, PCX, PhotoCD, PNM, RLA, DrHalo, WMF, BMP, ICO, JPEG, GIF };
tPicture DecodeWithMagick(tBytes data, tMagickFormat format, const tDecodeOptions& opt = {});

namespace codec {

/// Throws EDecodeError "<format> picture of W x H pixels exceeds the limit of
/// N pixels!" (or "... has no pixels!") unless 0 < width x height <= PixelLimit().
void CheckPixelLimit(const char* format, uint64_t width, uint64_t height);

[[noreturn, gnu::format(printf, 2, 3)]] void Fail(const char* format_name, const char* fmt, ...);

/// Reports progress every few percent at most.
class tProgressReporter {
 public:
  tProgressReporter(const tProgressEvent& ev, uint32_t total) : ev_(ev), total_(total ? total : 1) {}
  void Step(uint32_t done) {
    if (!ev_) return;
    int p = static_cast<int>(uint64_t{done} * 100 / total_);
    if (p >= last_ + 5 || (p == 100 && last_ != 100)) {
      last_ = p;
      ev_(tProgressStage::Running, p, kLoadingText);
    }
  }

 private:
  const tProgressEvent& ev_;
  uint32_t total_;
  int last_ = 0;
};

/// Little-endian and big-endian readers over a byte span that never read out
/// of bounds: reading past the end raises EDecodeError naming the format.
class tByteReader {
 public:
  tByteReader(tBytes data, const char* format) : d_(data), fmt_(format) {}
  size_t pos() const { return pos_; }
  size_t size() const { return d_.size(); }
  size_t left() const { return d_.size() - pos_; }
  void Seek(size_t p) {
    if (p > d_.size()) Fail(fmt_, "unexpected end of file");
    pos_ = p;
  }
  void Skip(size_t n) {
    if (n > left()) Fail(fmt_, "unexpected end of file");
    pos_ += n;
  }
  tBytes Take(size_t n) {
    if (n > left()) Fail(fmt_, "unexpected end of file");
    tBytes r = d_.subspan(pos_, n);
    pos_ += n;
    return r;
  }
  uint8_t U8() { return Take(1)[0]; }
  uint16_t U16LE() {
    auto b = Take(2);
    return uint16_t(b[0] | b[1] << 8);
  }
  uint32_t U32LE() {
    auto b = Take(4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  uint16_t U16BE() {
    auto b = Take(2);
    return uint16_t(b[0] << 8 | b[1]);
  }
  uint32_t U32BE() {
    auto b = Take(4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
  }
  int32_t S32LE() { return static_cast<int32_t>(U32LE()); }
  const char* format() const { return fmt_; }

 private:
  tBytes d_;
  const char* fmt_;
  size_t pos_ = 0;
};

/// The orientation tag (1-8) of an Exif block: a TIFF structure, optionally
/// behind "Exif\0\0"; 1 when there is none or it is damaged.
uint8_t ExifOrientation(tBytes exif);
/// The orientation of a JPEG's Exif segment (1 when it has none).
uint8_t JpegExifOrientation(tBytes jpeg);

/// Whether the last DecodeRAW of this thread took an uncompressed preview
/// where it lies in the file rather than through the raw library's copy.
bool RawPreviewReadInPlace();

/// Copies 8-bit interleaved RGB or RGBA rows (`channels` 3 or 4) into a
/// picture; the alpha plane is kept only when some pixel is not opaque.
tPicture PictureFromRgb(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, int channels);

/// A Windows DIB (BITMAPINFOHEADER or later plus colour table, then the
/// pixel rows) as found in BMP files, icons and metafile records.
struct tDibOptions {
  bool icon = false;       ///< height counts XOR and AND mask; AND mask gives alpha
  bool use_alpha = false;  ///< take the fourth byte of 32-bit pixels as alpha
};
/// `header` starts at the info header; `bits` holds the pixel rows (may be
/// the rest of `header`'s buffer). `format` names the container in errors.
tPicture DecodeDib(tBytes header, tBytes bits, const tDibOptions& opt, const char* format);

}  // namespace codec
}  // namespace paravis
