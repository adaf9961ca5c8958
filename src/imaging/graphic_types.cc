/*
 * Holds the fixed table of picture types, indexed by type number, with a name, extension, colours
 * and sort letter for each type. It also holds the scan-filter list, the bit-depth names, and the
 * 16-byte stored form of TGraphicInfo. Lookups by type number fall back to row 0 for numbers
 * outside the table, so a type byte read from storage never indexes past it.
 */
#include "imaging/graphic_types.h"

#include <cstring>

#include "support/einfmsg.h"

namespace paravis {
namespace {

// P marks a colour palette-relative and C marks it absolute; the table uses the two to fill
// tRGBColor.palette_relative.
constexpr tRGBColor P(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, true}; }
constexpr tRGBColor C(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, false}; }

// Row n belongs to type n, and each row's sort letter equals kGraphicSortLetters[n], which
// GraphicPriorityToType depends on.
constexpr tGraphicTypeRow kTable[kGraphicTypeCount] = {
    {"?", ".", C(255, 255, 255), C(192, 192, 192), 'Z'},
    {"JPEG", ".JPG", P(255, 255, 238), C(128, 128, 0), 'A'},
    {"BMP", ".BMP", P(238, 238, 255), C(0, 0, 128), 'E'},
    {"GIF", ".GIF", P(238, 255, 238), C(0, 128, 0), 'D'},
    {"xMF", ".WMF", C(192, 192, 192), C(0, 128, 128), 'F'},
    {"ICON", ".ICO", C(128, 128, 128), C(255, 255, 255), 'G'},
    {"PNG", ".PNG", P(255, 238, 238), C(128, 0, 0), 'B'},
    {"SGI", ".SGI", P(238, 255, 255), C(0, 128, 128), 'H'},
    {"TIFF", ".TIF", P(238, 255, 255), C(0, 128, 128), 'C'},
    {"AutoDesk", ".CEL", P(238, 255, 255), C(0, 128, 128), 'I'},
    {"EPS", ".EPS", P(238, 255, 255), C(0, 128, 128), 'J'},
    {"Targa", ".TGA", P(238, 255, 255), C(0, 128, 128), 'K'},
    {"PCX", ".PCX", P(238, 255, 255), C(0, 128, 128), 'L'},
    {"PhotoCD", ".PCD", P(238, 255, 255), C(0, 128, 128), 'M'},
    {"PPM", ".PPM", P(238, 255, 255), C(0, 128, 128), 'N'},
    {"Dr.Halo", ".CUT", P(238, 255, 255), C(0, 128, 128), 'O'},
    {"RLA", ".RLA", P(238, 255, 255), C(0, 128, 128), 'P'},
    {"PSD", ".PSD", P(238, 255, 255), C(0, 128, 128), 'Q'},
    {"PSP", ".PSP", P(238, 255, 255), C(0, 128, 128), 'R'},
    {"JP2K", ".JP2", P(248, 224, 176), C(128, 0, 128), 'S'},
    {"WebP", ".WEBP", P(232, 248, 224), C(0, 96, 0), 'T'},
    {"HEIF", ".HEIC", P(255, 240, 224), C(160, 64, 0), 'U'},
    {"AVIF", ".AVIF", P(240, 232, 255), C(80, 0, 160), 'V'},
    {"JPEG XL", ".JXL", P(255, 248, 216), C(128, 96, 0), 'W'},
    {"RAW", ".RAW", P(232, 232, 232), C(64, 64, 64), 'X'},
};

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLE32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

const tGraphicTypeRow& GraphicTypeInfo(TGraphicType t) {
  auto n = static_cast<unsigned>(t);
  // Out-of-range numbers, such as a stored type byte of 200, map to row 0 ("?").
  return kTable[n < kGraphicTypeCount ? n : 0];
}

std::string_view GraphicTypeName(TGraphicType t) { return GraphicTypeInfo(t).display_name; }

TGraphicType GraphicPriorityToType(char letter) {
  // The letter's position in kGraphicSortLetters is the type number: 'A' gives 1 (JPEG) and 'Z'
  // gives 0. Letters not in the string, such as 'Y', give Unknown.
  auto pos = kGraphicSortLetters.find(letter);
  return pos == std::string_view::npos ? TGraphicType::Unknown : static_cast<TGraphicType>(pos);
}

const std::array<tScanFilter, 19>& ScanFilters() {
  // Covers 19 of the 24 known types; Unknown, SGI, AutoDesk, EPS, Dr.Halo and RLA have no filter.
  static const std::array<tScanFilter, 19> filters = {{
      {"acn_UseJPEG", "JPEG", TGraphicType::JPEG}, {"acn_UseBMP", "BMP", TGraphicType::BMP},
      {"acn_UseGIF", "GIF", TGraphicType::GIF},    {"acn_UsexMF", "xMF", TGraphicType::xMF},
      {"acn_UseICO", "ICON", TGraphicType::ICON},  {"acn_UsePNG", "PNG", TGraphicType::PNG},
      {"acn_UseTIFF", "TIFF", TGraphicType::TIFF}, {"acn_UseTGA", "Targa", TGraphicType::Targa},
      {"acn_UsePCX", "PCX", TGraphicType::PCX},    {"acn_UsePCD", "PhotoCD", TGraphicType::PhotoCD},
      {"acn_UsePPM", "PPM", TGraphicType::PPM},    {"acn_UsePSD", "PSD", TGraphicType::PSD},
      {"acn_UsePSP", "PSP", TGraphicType::PSP},    {"acn_UseJP2", "JP2K", TGraphicType::JP2K},
      {"acn_UseWEBP", "WebP", TGraphicType::WebP}, {"acn_UseHEIF", "HEIF", TGraphicType::HEIF},
      {"acn_UseAVIF", "AVIF", TGraphicType::AVIF}, {"acn_UseJXL", "JXL", TGraphicType::JXL},
      {"acn_UseRAW", "RAW", TGraphicType::RAW},
  }};
  return filters;
}

std::vector<std::string> ScanFilterNames() {
  std::vector<std::string> names;
  for (const tScanFilter& f : ScanFilters()) names.emplace_back(f.cli_name);
  return names;
}

std::string GetBpPName(unsigned bits_per_pixel) {
  switch (bits_per_pixel) {
    case 15:
      return "32k";
    case 16:
      return "64k";
    case 24:
      return "16M";
    case 32:
      return "16M(32b)";
    default:
      break;
  }
  // Decimal 2^n by repeated doubling of a digit string (n may exceed 63).
  std::string digits = "1";  // least significant digit first
  for (unsigned i = 0; i < bits_per_pixel; ++i) {
    int carry = 0;
    for (char& d : digits) {
      int v = (d - '0') * 2 + carry;
      d = static_cast<char>('0' + v % 10);
      carry = v / 10;
    }
    if (carry) digits.push_back(static_cast<char>('0' + carry));
  }
  return {digits.rbegin(), digits.rend()};
}

std::string GraphicInfoLine(const TGraphicInfo& info) {
  // Example: "640 x 480 x 16M [JPEG]" for a 24-bit JPEG.
  return StrFormat("%d x %d x %s [%s]", static_cast<int>(info.width), static_cast<int>(info.height),
                   GetBpPName(info.bits_per_pixel).c_str(), std::string(GraphicTypeName(info.type)).c_str());
}

void StoreGraphicInfo(const TGraphicInfo& info, uint8_t out[kGraphicInfoStoredSize]) {
  // Zeroing first keeps the padding bytes zero; exceeds_pixel_limit is not written.
  std::memset(out, 0, kGraphicInfoStoredSize);
  out[0] = static_cast<uint8_t>(info.type);
  // Width 640 is stored as bytes 80 02 00 00 at offsets 4 to 7.
  PutLE32(out + 4, info.width);
  PutLE32(out + 8, info.height);
  out[12] = info.bits_per_pixel;
}

TGraphicInfo LoadGraphicInfo(const uint8_t in[kGraphicInfoStoredSize]) {
  TGraphicInfo info;
  // The type byte is cast without a range check; GraphicTypeInfo maps unknown numbers to row 0.
  // exceeds_pixel_limit keeps its default false.
  info.type = static_cast<TGraphicType>(in[0]);
  info.width = GetLE32(in + 4);
  info.height = GetLE32(in + 8);
  info.bits_per_pixel = in[12];
  return info;
}

}  // namespace paravis
