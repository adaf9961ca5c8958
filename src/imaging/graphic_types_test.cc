/*
 * Tests the graphic type table: each type's sort letter and its mapping back, names and
 * extensions, the bit each type takes in a TGraphicTypes set, the union of the scan filters' bits,
 * the colour-count names of bit depths and the info line built from them, and the fixed 16-byte
 * stored form of a TGraphicInfo.
 */
#include "imaging/graphic_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace paravis {
namespace {

TEST(GraphicTypes, TableAndSortLetters) {
  std::string letters;
  for (int i = 0; i < kGraphicTypeCount; ++i) {
    auto t = static_cast<TGraphicType>(i);
    letters += GraphicTypeInfo(t).sort_letter;
    // Reading a sort letter back gives its type, except that the letter of index 0 gives Unknown,
    // as any letter outside the table does.
    EXPECT_EQ(GraphicPriorityToType(GraphicTypeInfo(t).sort_letter), i == 0 ? TGraphicType::Unknown : t);
  }
  EXPECT_EQ(letters, kGraphicSortLetters);
  EXPECT_EQ(GraphicTypeName(TGraphicType::DrHalo), "Dr.Halo");
  EXPECT_EQ(GraphicTypeInfo(TGraphicType::JP2K).extension, ".JP2");
  for (char c : {'?', 'z', 'Y', '\0'}) EXPECT_EQ(GraphicPriorityToType(c), TGraphicType::Unknown) << c;
  // Each type's bit is 1 shifted left by its number (JPEG 1, PNG 6, JP2K 19), while Unknown,
  // number 0, has none.
  EXPECT_EQ(GraphicTypeBit(TGraphicType::JPEG), 0x2u);
  EXPECT_EQ(GraphicTypeBit(TGraphicType::PNG), 0x40u);
  EXPECT_EQ(GraphicTypeBit(TGraphicType::JP2K), 0x80000u);
  EXPECT_EQ(GraphicTypeBit(TGraphicType::Unknown), 0u);
  TGraphicTypes all_filters = 0;
  for (const auto& f : ScanFilters()) all_filters |= GraphicTypeBit(f.type);
  EXPECT_EQ(all_filters, 0x1FE797Eu);  // no SGI, AutoDesk, EPS, Dr.Halo, RLA
  // The newer types are numbered after the original twenty and fit the set.
  EXPECT_EQ(GraphicTypeBit(TGraphicType::WebP), 0x100000u);
  EXPECT_EQ(GraphicTypeBit(TGraphicType::RAW), 0x1000000u);
  EXPECT_EQ(GraphicPriorityToType('X'), TGraphicType::RAW);
  EXPECT_EQ(GraphicTypeName(TGraphicType::JXL), "JPEG XL");
}

TEST(GraphicTypes, BitDepthNames) {
  // The name is the colour count 2^bpp, shortened with k or M from 15 bits on; 32 bits keep 16M
  // with a mark, and 48 and 64 are spelled out in full, 2^64 being beyond any 64-bit integer.
  const std::pair<unsigned, const char*> cases[] = {{0, "1"},
                                                    {1, "2"},
                                                    {4, "16"},
                                                    {8, "256"},
                                                    {15, "32k"},
                                                    {16, "64k"},
                                                    {24, "16M"},
                                                    {32, "16M(32b)"},
                                                    {48, "281474976710656"},
                                                    {64, "18446744073709551616"}};
  for (auto [bpp, name] : cases) EXPECT_EQ(GetBpPName(bpp), name) << bpp;
  EXPECT_EQ(GraphicInfoLine({TGraphicType::PNG, 160, 120, 24, false}), "160 x 120 x 16M [PNG]");
}

TEST(GraphicTypes, StoredFormRoundTripsWithZeroPadding) {
  TGraphicInfo info{TGraphicType::TIFF, 0x01020304, 7, 24, false};
  uint8_t raw[16];
  std::memset(raw, 0xAA, sizeof raw);
  StoreGraphicInfo(info, raw);
  // Four little-endian 32-bit words: 8 for TIFF, then width, height and bit depth; no 0xAA byte
  // survives the fill, so every byte is written.
  const uint8_t expected[16] = {8, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0, 24, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(raw, expected, 16));
  EXPECT_EQ(LoadGraphicInfo(raw), info);
}

}  // namespace
}  // namespace paravis
