/*
 * Writes small DNG and TIFF files with libtiff for tests, and reads or patches one tag's value in
 * the first directory of a little-endian TIFF held in memory. WriteLinearDng puts an optional
 * 8-bit RGB preview in the first directory with the raw picture in its SubIFD, or the raw picture
 * alone in the first directory. The raw picture is either 16-bit linear RGB or a one-sample RGGB
 * mosaic, both converted from the bitmap's sRGB bytes. The DNG tags go only into the first
 * directory. WriteCameraMarkedTiff marks a plain RGB TIFF either with a SubIFD holding a small
 * corner or with a custom SHORT tag.
 */
#include "imaging/testing/dng_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/einfmsg.h"

namespace paravis::testing {
namespace {

constexpr uint16_t kPhotometricLinearRaw = 34892;  // DNG: linear, already demosaiced
constexpr uint16_t kPhotometricCfa = 32803;        // a colour filter array (mosaic)

/// The RGGB pattern: the channel a sensor pixel at (x, y) sees.
int CfaChannel(uint32_t x, uint32_t y) { return (y & 1) ? ((x & 1) ? 2 : 1) : ((x & 1) ? 1 : 0); }

// Undoes the sRGB transfer curve and scales to 16 bits: 255 gives 65535, and 10 stays on the
// linear segment, 10/255/12.92 * 65535 giving 199.
uint16_t Linear16(uint8_t srgb) {
  const double v = srgb / 255.0;
  const double lin = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  return static_cast<uint16_t>(std::lround(lin * 65535.0));
}

// Builds both the 8-bit and the linear 16-bit row on every pass and hands libtiff only the one the
// directory was set up for.
void WriteRgbRows(TIFF* tif, const tBitmap24& bmp, bool linear16, const std::string& path) {
  const uint32_t w = bmp.width();
  std::vector<uint8_t> row8(size_t{w} * 3);
  std::vector<uint16_t> row16(size_t{w} * 3);
  for (uint32_t y = 0; y < bmp.height(); ++y) {
    const uint8_t* p = bmp.Row(y);
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        // Reversing the index turns each BGR pixel into the RGB order the TIFF declares.
        const uint8_t v = p[size_t{x} * 3 + 2 - c];  // BGR to RGB
        row8[size_t{x} * 3 + c] = v;
        row16[size_t{x} * 3 + c] = Linear16(v);
      }
    void* data = linear16 ? static_cast<void*>(row16.data()) : static_cast<void*>(row8.data());
    if (TIFFWriteScanline(tif, data, y, 0) < 0) throw EInfMsg("cannot write \"" + path + "\"");
  }
}

void WriteMosaicRows(TIFF* tif, const tBitmap24& bmp, const std::string& path) {
  std::vector<uint16_t> row(bmp.width());
  for (uint32_t y = 0; y < bmp.height(); ++y) {
    // Each sensor pixel keeps one channel of its pixel: channel 0, red, is byte 2 of the BGR
    // triple, so 2 - channel picks it.
    for (uint32_t x = 0; x < bmp.width(); ++x) row[x] = Linear16(bmp.Pixel(x, y)[2 - CfaChannel(x, y)]);
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) throw EInfMsg("cannot write \"" + path + "\"");
  }
}

// Callers set the fields before writing rows; one strip covers the whole height unless a caller
// overrides RowsPerStrip afterwards, as the preview path does.
void SetCommon(TIFF* tif, const tBitmap24& bmp, uint32_t subfile, int bits, uint16_t photometric) {
  const bool mosaic = photometric == kPhotometricCfa;
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, subfile);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, bmp.width());
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, bmp.height());
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, mosaic ? 1 : 3);
  if (mosaic) {
    static const uint16_t kDim[2] = {2, 2};
    // Red, green / green, blue, matching CfaChannel.
    static const uint8_t kPattern[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, kDim);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, kPattern);
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, bmp.height());
}

void SetDngTags(TIFF* tif, const tDngOptions& options) {
  // Written only into the first directory, whether that holds the preview or the raw picture.
  static const uint8_t kVersion[4] = {1, 4, 0, 0}, kBackward[4] = {1, 1, 0, 0};
  TIFFSetField(tif, TIFFTAG_DNGVERSION, kVersion);
  TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, kBackward);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Paravis test camera");
  TIFFSetField(tif, TIFFTAG_MAKE, "Paravis");
  TIFFSetField(tif, TIFFTAG_MODEL, "test camera");
  TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(options.orientation));
  // XYZ (D65) to linear sRGB: the camera sees linear sRGB.
  static const float kColorMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                        0.0415f, 0.0557f,  -0.2040f, 1.0570f};
  TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, kColorMatrix);
  TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, static_cast<uint16_t>(21));  // D65
  static const float kNeutral[3] = {1.0f, 1.0f, 1.0f};
  // Equal neutral values leave the channels unscaled for white balance.
  TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, kNeutral);
}

void SetRawTags(TIFF* tif, bool mosaic) {
  static const float kBlack[3] = {0, 0, 0};
  static const uint32_t kWhite[3] = {65535, 65535, 65535};
  // One value per sample, as SamplesPerPixel gives it: 1 for the mosaic, 3 for RGB; black 0 and
  // white 65535 span the full 16 bits.
  TIFFSetField(tif, TIFFTAG_BLACKLEVEL, mosaic ? 1 : 3, kBlack);
  TIFFSetField(tif, TIFFTAG_WHITELEVEL, mosaic ? 1 : 3, kWhite);
}

void WriteRaw(TIFF* tif, const tBitmap24& picture, const tDngOptions& options, bool first, const std::string& path) {
  const uint16_t photometric = options.mosaic ? kPhotometricCfa : kPhotometricLinearRaw;
  SetCommon(tif, picture, 0, 16, photometric);
  // Without a preview the raw picture is the first directory and must carry the DNG tags itself.
  if (first) SetDngTags(tif, options);
  SetRawTags(tif, options.mosaic);
  if (options.mosaic)
    WriteMosaicRows(tif, picture, path);
  else
    WriteRgbRows(tif, picture, true, path);
}

// The little-endian number of `n` bytes at `at`.
uint32_t LittleEndian(std::span<const uint8_t> tiff, size_t at, int n) {
  // Bytes are read from the highest down, so 04 03 02 01 gives 0x01020304.
  if (at + static_cast<size_t>(n) > tiff.size()) throw EInfMsg("the TIFF is cut short");
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | tiff[at + static_cast<size_t>(i)];
  return v;
}

// Where the value of `tag` lies in the first directory, and its width.
struct tTagValue {
  // Offset of the 4-byte value field of the 12-byte entry.
  size_t at;
  int bytes;
};

tTagValue FindFirstDirectoryTag(std::span<const uint8_t> tiff, uint16_t tag) {
  if (tiff.size() < 8 || tiff[0] != 'I' || tiff[1] != 'I') throw EInfMsg("not a little-endian TIFF");
  // Bytes 4 to 7 hold the first directory's offset; it begins with a 2-byte entry count.
  const size_t dir = LittleEndian(tiff, 4, 4);
  for (uint32_t i = 0, n = LittleEndian(tiff, dir, 2); i < n; ++i) {
    const size_t entry = dir + 2 + 12 * size_t{i};
    // Entries are tag, type, count and value; type 3, SHORT, uses 2 bytes of the value field and
    // every other type is read as 4.
    if (LittleEndian(tiff, entry, 2) == tag) return {entry + 8, LittleEndian(tiff, entry + 2, 2) == 3 ? 2 : 4};
  }
  throw EInfMsg("no tag " + std::to_string(tag) + " in the first directory");
}

}  // namespace

uint32_t FirstDirectoryTag(std::span<const uint8_t> tiff, uint16_t tag) {
  const tTagValue value = FindFirstDirectoryTag(tiff, tag);
  return LittleEndian(tiff, value.at, value.bytes);
}

void SetFirstDirectoryTag(std::span<uint8_t> tiff, uint16_t tag, uint32_t value) {
  const tTagValue found = FindFirstDirectoryTag(tiff, tag);
  // Writes the low byte first and only the width found, so a SHORT tag keeps just the low 16 bits
  // of `value`.
  for (int b = 0; b < found.bytes; ++b)
    tiff[found.at + static_cast<size_t>(b)] = static_cast<uint8_t>(value >> (8 * b));
}

void WriteLinearDng(const std::string& path, const tBitmap24& picture, const tDngOptions& options) {
  TIFFSetWarningHandler(nullptr);
  // The deleter closes the file on every path, exceptions included.
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
  if (!tif) throw EInfMsg("cannot create \"" + path + "\"");
  const bool with_preview = !options.preview.empty();
  if (with_preview) {
    SetCommon(tif.get(), options.preview, FILETYPE_REDUCEDIMAGE, 8, PHOTOMETRIC_RGB);
    if (options.preview_rows_per_strip != 0)
      TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, options.preview_rows_per_strip);
    SetDngTags(tif.get(), options);
    uint64_t sub = 0;
    // One SubIFD with a zero offset; libtiff writes the next directory as that sub-directory and
    // fills in its offset.
    TIFFSetField(tif.get(), TIFFTAG_SUBIFD, 1, &sub);
    WriteRgbRows(tif.get(), options.preview, false, path);
    if (!TIFFWriteDirectory(tif.get())) throw EInfMsg("cannot write \"" + path + "\"");
  }
  // The preview, when present, is already written, so the raw picture goes into the SubIFD.
  WriteRaw(tif.get(), picture, options, !with_preview, path);
  if (!TIFFWriteDirectory(tif.get())) throw EInfMsg("cannot write \"" + path + "\"");
}

void WriteCameraMarkedTiff(const std::string& path, const tBitmap24& picture, const std::string& make,
                           tCameraMark mark) {
  constexpr ttag_t kSonyRawFileType = 0x7000;
  TIFFSetWarningHandler(nullptr);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
  if (!tif) throw EInfMsg("cannot create \"" + path + "\"");
  SetCommon(tif.get(), picture, 0, 8, PHOTOMETRIC_RGB);
  TIFFSetField(tif.get(), TIFFTAG_MAKE, make.c_str());
  if (mark == tCameraMark::kSubIfds) {
    uint64_t sub = 0;
    TIFFSetField(tif.get(), TIFFTAG_SUBIFD, 1, &sub);
  } else {
    // Tag, read and write counts, SHORT type, a custom field that may change and takes no count
    // argument, and its name.
    static const TIFFFieldInfo kField[] = {
        {kSonyRawFileType, 1, 1, TIFF_SHORT, FIELD_CUSTOM, 1, 0, const_cast<char*>("SonyRawFileType")}};
    TIFFMergeFieldInfo(tif.get(), kField, 1);
    TIFFSetField(tif.get(), kSonyRawFileType, uint16_t{0});
  }
  WriteRgbRows(tif.get(), picture, false, path);
  if (!TIFFWriteDirectory(tif.get())) throw EInfMsg("cannot write \"" + path + "\"");
  if (mark == tCameraMark::kSubIfds) {
    // The top-left corner of at most 8 x 8 pixels, copied row by row with the small bitmap's
    // stride.
    tBitmap24 small(std::min(8u, picture.width()), std::min(8u, picture.height()));
    for (uint32_t y = 0; y < small.height(); ++y) std::copy_n(picture.Row(y), small.stride(), small.Row(y));
    SetCommon(tif.get(), small, FILETYPE_REDUCEDIMAGE, 8, PHOTOMETRIC_RGB);
    WriteRgbRows(tif.get(), small, false, path);
    if (!TIFFWriteDirectory(tif.get())) throw EInfMsg("cannot write \"" + path + "\"");
  }
}

}  // namespace paravis::testing
