#pragma once
/// Picture types: the fixed type table (numbering is part of the database
/// format and never changes), type sets, the scan-filter mapping and the
/// picture info that header analysis fills.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paravis {

/// The picture type, stored as one byte in every database record.
enum class TGraphicType : uint8_t {
  Unknown = 0,
  JPEG = 1,
  BMP = 2,
  GIF = 3,
  xMF = 4,
  ICON = 5,
  PNG = 6,
  SGI = 7,
  TIFF = 8,
  AutoDesk = 9,
  EPS = 10,
  Targa = 11,
  PCX = 12,
  PhotoCD = 13,
  PPM = 14,
  DrHalo = 15,
  RLA = 16,
  PSD = 17,
  PSP = 18,
  JP2K = 19,
  // The camera and phone formats: numbered after the original twenty.
  WebP = 20,
  HEIF = 21,
  AVIF = 22,
  JXL = 23,
  RAW = 24,  ///< every camera's raw file, one type
};
inline constexpr int kGraphicTypeCount = 25;
static_assert(kGraphicTypeCount <= 32, "TGraphicTypes holds one bit per type in 32 bits");

/// A set of picture types: bit n stands for type n. Type 0 is never a member.
using TGraphicTypes = uint32_t;

constexpr TGraphicTypes GraphicTypeBit(TGraphicType t) {
  return t == TGraphicType::Unknown ? 0u : (1u << static_cast<unsigned>(t));
}
constexpr bool InGraphicTypes(TGraphicTypes set, TGraphicType t) { return (set & GraphicTypeBit(t)) != 0; }

/// Result of header analysis. Stored form: 16 bytes little-endian (type,
/// 3 padding, width, height, bits per pixel, 3 padding); padding written as zero.
struct TGraphicInfo {
  TGraphicType type = TGraphicType::Unknown;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bits_per_pixel = 0;
  /// Not stored: set when width x height exceeds the pixel limit of header
  /// analysis, so that loading refuses the picture before allocating.
  bool exceeds_pixel_limit = false;

  friend bool operator==(const TGraphicInfo& a, const TGraphicInfo& b) {
    return a.type == b.type && a.width == b.width && a.height == b.height && a.bits_per_pixel == b.bits_per_pixel;
  }
};
inline constexpr size_t kGraphicInfoStoredSize = 16;

/// Writes the 16-byte stored form.
void StoreGraphicInfo(const TGraphicInfo& info, uint8_t out[kGraphicInfoStoredSize]);
/// Reads the 16-byte stored form (type bytes above 19 read as they are).
TGraphicInfo LoadGraphicInfo(const uint8_t in[kGraphicInfoStoredSize]);

struct tRGBColor {
  uint8_t r, g, b;
  bool palette_relative;  ///< drawn palette-relative on 256-colour screens
  friend bool operator==(const tRGBColor&, const tRGBColor&) = default;
};

struct tGraphicTypeRow {
  std::string_view display_name;
  std::string_view extension;  ///< canonical, with dot, upper case
  tRGBColor background;
  tRGBColor text;
  char sort_letter;
};

/// The type table, indexed by type number.
const tGraphicTypeRow& GraphicTypeInfo(TGraphicType t);
std::string_view GraphicTypeName(TGraphicType t);

/// The sort letters by type number.
inline constexpr std::string_view kGraphicSortLetters = "ZAEDFGBHCIJKLMNOPQRSTUVWX";
/// The type whose sort letter is `letter`; 0 for any other letter.
TGraphicType GraphicPriorityToType(char letter);

/// The scan filters: action name and the type it selects.
struct tScanFilter {
  std::string_view action;    ///< e.g. "acn_UseJPEG"
  std::string_view cli_name;  ///< e.g. "JPEG" for `--types`
  TGraphicType type;
};
const std::array<tScanFilter, 19>& ScanFilters();
/// The filters' command-line names, in their order ("JPEG", "BMP", ...).
std::vector<std::string> ScanFilterNames();

/// The bit-depth name: 15 "32k", 16 "64k", 24 "16M", 32 "16M(32b)", otherwise
/// the decimal value of 2 to the power n.
std::string GetBpPName(unsigned bits_per_pixel);

/// "%d x %d x %s [%s]": the information line of a thumb.
std::string GraphicInfoLine(const TGraphicInfo& info);

}  // namespace paravis
