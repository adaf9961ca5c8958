// Decoders and the generic loader over the sample pictures (a red/black
// gradient with a white disc), hostile headers, truncation and the preview
// loader.
#include "imaging/codecs/decoders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/graphic_detect.h"
#include "imaging/graphic_loader.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

std::vector<uint8_t> ReadFixture(const std::string& name) {
  return testing::ReadFileBytes<std::vector<uint8_t>>(std::string(PARAVIS_TESTDATA) + "/formats/" + name);
}

struct tColorCheck {
  uint32_t x, y;
  uint8_t r, g, b;
};
struct tFixture {
  const char* file;
  uint32_t width, height;
  std::vector<tColorCheck> checks;
};

// The gradient: red rises to the right and to the top; the disc is white.
const std::vector<tColorCheck> kGradient = {{80, 60, 255, 255, 255}, {158, 1, 250, 0, 0}, {1, 118, 0, 0, 0}};

const tFixture kFixtures[] = {
    {"bmp.bmp", 160, 120, kGradient},
    {"bmp_v3header.bmp", 160, 120, kGradient},
    {"gif.gif", 160, 120, kGradient},
    {"jpeg.jpg", 160, 120, kGradient},
    {"png.png", 160, 120, kGradient},
    {"tiff.tif", 160, 120, kGradient},
    {"jp2.jp2", 160, 120, kGradient},
    {"j2k.j2k", 160, 120, kGradient},
    {"sgi.sgi", 160, 120, kGradient},
    {"pcx.pcx", 160, 120, kGradient},
    {"ppm.ppm", 160, 120, kGradient},
    {"psd.psd", 160, 120, kGradient},
    {"psd_raw.psd", 160, 120, kGradient},
    {"psd_rle.psd", 160, 120, kGradient},
    {"rla.rla", 160, 120, kGradient},
    {"eps.eps", 160, 120, kGradient},
    {"tga.tga", 160, 120, kGradient},
    {"tga_v2footer.tga", 160, 120, kGradient},
    {"pgm.pgm", 160, 120, {{80, 60, 255, 255, 255}, {1, 118, 0, 0, 0}}},
    {"pbm.pbm", 160, 120, {{80, 60, 255, 255, 255}, {1, 118, 0, 0, 0}}},
    {"cut.cut", 160, 120, {{80, 60, 255, 255, 255}, {0, 0, 0, 0, 0}}},
    // CEL palette: index 255 is yellow, index 0 blue.
    {"cel.cel", 160, 120, {{80, 60, 255, 255, 0}, {0, 0, 0, 0, 255}}},
    {"webp.webp", 160, 120, kGradient},
    {"heic.heic", 160, 120, kGradient},
    {"avif.avif", 160, 120, kGradient},
    {"jxl.jxl", 160, 120, kGradient},
    // Orientation tags do not turn the picture (thumbs are made as stored).
    {"jpeg_exif_rot6.jpg", 160, 120, kGradient},
    {"heic_exif_rot6.heic", 160, 120, kGradient},
    {"avif_irot.avif", 160, 120, kGradient},
    {"ico.ico", 64, 48, {{32, 24, 255, 255, 255}, {62, 1, 240, 0, 0}}},
    {"pcd.pcd", 768, 512, {{384, 256, 255, 255, 255}}},
    // Metafiles: blue background, red rectangle top left.
    {"wmf.wmf", 120, 90, {{2, 88, 0x30, 0x50, 0xC0}, {20, 15, 0xE0, 0x40, 0x20}}},
    {"emf.emf", 162, 121, {{2, 119, 0x30, 0x50, 0xC0}, {25, 20, 0xE0, 0x40, 0x20}}},
};

void PrintTo(const tFixture& f, std::ostream* os) { *os << f.file; }

class FixtureTest : public ::testing::TestWithParam<tFixture> {};

TEST_P(FixtureTest, DecodesToTheExpectedPicture) {
  const tFixture& f = GetParam();
  std::vector<uint8_t> bytes = ReadFixture(f.file);
  ASSERT_FALSE(bytes.empty()) << f.file;
  tMemoryView stream(bytes.data(), bytes.size());
  std::unique_ptr<tPicture> pic = LoadGenericGraphic(stream, true);
  ASSERT_TRUE(pic);
  ASSERT_EQ(pic->bitmap.width(), f.width);
  ASSERT_EQ(pic->bitmap.height(), f.height);
  EXPECT_TRUE(pic->alpha.empty() || pic->alpha.size() == size_t{f.width} * f.height);
  EXPECT_EQ(pic->damage, "") << f.file;
  for (const tColorCheck& c : f.checks) {
    const uint8_t* p = pic->bitmap.Pixel(c.x, c.y);
    EXPECT_NEAR(p[2], c.r, 40) << f.file << " red at " << c.x << "," << c.y;
    EXPECT_NEAR(p[1], c.g, 40) << f.file << " green at " << c.x << "," << c.y;
    EXPECT_NEAR(p[0], c.b, 40) << f.file << " blue at " << c.x << "," << c.y;
  }

  // Recognised by content: the same bytes under a misleading name load alike.
  testing::tTempDir dir;
  auto renamed =
      dir.WriteFile("picture.txt", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::unique_ptr<tPicture> again = LoadGenericGraphic(renamed.string(), true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bitmap, pic->bitmap);
}

// Targa rows run from the origin the header declares: the same picture
// stored bottom-up with the bottom-left origin loads alike.
TEST(TargaDecoder, RowsFollowTheDeclaredOrigin) {
  const std::vector<uint8_t> top_down = ReadFixture("tga.tga");
  ASSERT_EQ(top_down.size(), 18u + 160 * 120 * 3);
  ASSERT_EQ(top_down[17] & 0x20, 0x20) << "the sample declares the top-left origin";
  std::vector<uint8_t> bottom_up(top_down.begin(), top_down.begin() + 18);
  bottom_up[17] &= ~0x20;
  const size_t row = 160 * 3;
  for (size_t y = 120; y-- > 0;)
    bottom_up.insert(bottom_up.end(), top_down.begin() + 18 + y * row, top_down.begin() + 18 + (y + 1) * row);
  tMemoryView a(top_down.data(), top_down.size()), b(bottom_up.data(), bottom_up.size());
  const std::unique_ptr<tPicture> from_top = LoadGenericGraphic(a, true), from_bottom = LoadGenericGraphic(b, true);
  ASSERT_TRUE(from_top && from_bottom);
  EXPECT_EQ(from_top->bitmap, from_bottom->bitmap);
}

// The RGB rows that decoders hand over become BGR pixels, every one of
// them: widths around the five pixels the copy takes at a time, with rows
// that end where the buffer ends and rows with padding after them.
TEST(PictureFromRgb, SwapsEveryPixelOfEveryRow) {
  for (uint32_t width : {1u, 4u, 5u, 6u, 7u, 10u, 11u, 16u, 17u, 1600u}) {
    for (size_t pad : {size_t{0}, size_t{2}}) {
      const uint32_t height = 3;
      const size_t stride = size_t{width} * 3 + pad;
      std::vector<uint8_t> rgb(stride * height - pad);
      for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 5);
      const tPicture pic = codec::PictureFromRgb(rgb.data(), width, height, stride, 3);
      ASSERT_EQ(pic.bitmap.width(), width);
      EXPECT_TRUE(pic.alpha.empty());
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
          const uint8_t* from = rgb.data() + y * stride + x * 3;
          const uint8_t* to = pic.bitmap.Pixel(x, y);
          ASSERT_TRUE(to[0] == from[2] && to[1] == from[1] && to[2] == from[0])
              << "width " << width << " pad " << pad << " at " << x << "," << y;
        }
    }
  }
}

// PostScript is a program: one that writes a file, or reads one and paints
// what it found, reaches nothing outside its own rendering. The files lie in
// the temporary folder, which Ghostscript's safe mode would otherwise open
// to it (and where other renderings keep their pages).
TEST(EpsDecoder, ThePostScriptReadsAndWritesNoFileOfOurs) {
  testing::tTempDir dir;
  const std::string secret = dir.WriteFile("secret", "the host's secret").string();
  const std::string written = (dir.path() / "W").string();
  const std::string head = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 8 8\n";
  struct Case {
    const char* what;
    std::string program;
  };
  // Each paints the page black when its access worked, white when it was refused.
  const Case cases[] = {
      {"write", "{ (" + written + ") (w) file dup (x) writestring closefile 0 } stopped { 1 } if"},
      {"read", "{ (" + secret + ") (r) file 4 string readstring pop pop 0 } stopped { 1 } if"},
  };
  for (const Case& c : cases) {
    const std::string eps = head + c.program + " setgray 0 0 8 8 rectfill\n";
    tMemoryView stream(eps.data(), eps.size());
    std::unique_ptr<tPicture> pic = LoadGenericGraphic(stream, true);
    ASSERT_TRUE(pic) << c.what;
    ASSERT_EQ(pic->bitmap.width(), 8u) << c.what;
    EXPECT_EQ(pic->bitmap.Pixel(4, 4)[0], 255) << c.what << " was allowed";
  }
  EXPECT_FALSE(std::filesystem::exists(written));
}

TEST_P(FixtureTest, PictureAboveThePixelLimitIsRefusedWithAClearError) {
  const tFixture& f = GetParam();
  if (std::string(f.file) == "emf.emf") GTEST_SKIP() << "drawn smaller instead: a vector drawing has no fixed size";
  std::vector<uint8_t> bytes = ReadFixture(f.file);
  const uint64_t old = PixelLimit();
  SetPixelLimit(uint64_t{f.width} * f.height - 1);
  tMemoryView stream(bytes.data(), bytes.size());
  try {
    LoadGenericGraphic(stream, true);
    ADD_FAILURE() << f.file << " loaded above the limit";
  } catch (const EInfMsg& e) {
    EXPECT_NE(std::string(e.what()).find("exceeds the limit"), std::string::npos) << f.file << ": " << e.what();
  }
  SetPixelLimit(old);
}

TEST_P(FixtureTest, TruncatedFileNeverCrashes) {
  const tFixture& f = GetParam();
  if (std::string(f.file) == "eps.eps") GTEST_SKIP() << "renders in a separate process";
  std::vector<uint8_t> bytes = ReadFixture(f.file);
  for (size_t cut : {size_t{9}, size_t{40}, size_t{200}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
    if (cut >= bytes.size()) continue;
    tMemoryView stream(bytes.data(), cut);
    auto pic = LoadGenericGraphic(stream, false);
    if (pic) {
      EXPECT_FALSE(pic->bitmap.empty());
    }
  }
}

// An uncompressed RGB TIFF of one row per strip whose directory comes first,
// so that a cut keeps the directory and loses picture rows.
std::vector<uint8_t> TiffWithDirectoryFirst(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto put32 = [&](uint32_t v) { put16(v & 0xffff), put16(v >> 16); };
  const uint32_t kEntries = 9, bps = 8 + 2 + kEntries * 12 + 4, offsets = bps + 6, counts = offsets + 4 * h;
  const uint32_t pixels = counts + 4 * h, row = w * 3;
  put16(kEntries);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t n, uint32_t value) {
    put16(tag), put16(type), put32(n), put32(value);
  };
  entry(256, 4, 1, w);        // width
  entry(257, 4, 1, h);        // height
  entry(258, 3, 3, bps);      // 8 bits per sample
  entry(259, 3, 1, 1);        // no compression
  entry(262, 3, 1, 2);        // RGB
  entry(273, 4, h, offsets);  // strip offsets
  entry(277, 3, 1, 3);        // samples per pixel
  entry(278, 4, 1, 1);        // one row per strip
  entry(279, 4, h, counts);   // strip byte counts
  put32(0);
  for (int i = 0; i < 3; ++i) put16(8);
  for (uint32_t y = 0; y < h; ++y) put32(pixels + y * row);
  for (uint32_t y = 0; y < h; ++y) put32(row);
  for (uint32_t i = 0; i < h * row; ++i) out.push_back(static_cast<uint8_t>(i % 251));
  return out;
}

// A file cut short is decoded as far as it goes, and the decoder says that
// the picture is damaged; the whole file says nothing.
TEST(DamagedPicture, ACutFileIsDecodedAsFarAsItGoesAndSaysSo) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* damage;
  };
  const Case cases[] = {
      {"jpeg", ReadFixture("jpeg.jpg"), "Premature end of JPEG file"},
      {"gif", ReadFixture("gif.gif"), "the picture ends after"},
      {"tiff", TiffWithDirectoryFirst(64, 48), "Read error"},
  };
  for (const Case& c : cases) {
    tMemoryView whole(c.file.data(), c.file.size());
    EXPECT_EQ(LoadGenericGraphic(whole, true)->damage, "") << c.name;
    tMemoryView half(c.file.data(), c.file.size() / 2);
    std::unique_ptr<tPicture> pic = LoadGenericGraphic(half, true);
    ASSERT_TRUE(pic) << c.name;
    EXPECT_FALSE(pic->bitmap.empty()) << c.name;
    EXPECT_THAT(pic->damage, ::testing::HasSubstr(c.damage)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FixtureTest, ::testing::ValuesIn(kFixtures), [](const auto& info) {
  std::string n = info.param.file;
  for (char& c : n) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
});

// ---- Paint Shop Pro: a small writer for the block structure ----------------

class tPspWriter {
 public:
  void U8(std::string& s, uint8_t v) { s.push_back(char(v)); }
  void U16(std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
  void U32(std::string& s, uint32_t v) { U16(s, uint16_t(v & 0xFFFF)), U16(s, uint16_t(v >> 16)); }
  std::string Block(uint16_t id, const std::string& content) {
    std::string s("~BK\0", 4);
    U16(s, id);
    U32(s, uint32_t(content.size()));
    return s + content;
  }
  std::string Header() {
    std::string s = "Paint Shop Pro Image File\n\x1a";
    s.resize(32, '\0');
    U16(s, 5), U16(s, 0);
    return s;
  }
  std::string Image(int32_t w, int32_t h, uint16_t compression) {
    std::string c;
    U32(c, 46);
    U32(c, uint32_t(w)), U32(c, uint32_t(h));
    c.append(8, '\0');  // resolution
    U8(c, 0);
    U16(c, compression);
    U16(c, 24), U16(c, 1), U32(c, 1u << 24);
    U8(c, 0);
    U32(c, uint32_t(w * h * 3)), U32(c, 0), U16(c, 1), U32(c, 0);
    return Block(0, c);
  }
  // A raster layer at (x, y) of w x h; channels are already coded.
  std::string Layer(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t opacity,
                    const std::vector<std::pair<uint16_t, std::string>>& channels, uint16_t bitmap_type_for_mask = 1) {
    std::string info;
    U16(info, 4);
    info += "test";
    U8(info, 1);  // raster
    for (int32_t v : {x, y, x + w, y + h, 0, 0, w, h}) U32(info, uint32_t(v));
    U8(info, opacity), U8(info, 0), U8(info, 1 /* visible */);
    std::string info_chunk;
    U32(info_chunk, uint32_t(info.size() + 4));
    info_chunk += info;
    std::string bm;
    U32(bm, 8), U16(bm, uint16_t(channels.size())), U16(bm, uint16_t(channels.size()));
    std::string body = info_chunk + bm;
    for (const auto& [type, data] : channels) {
      std::string ch;
      U32(ch, 16), U32(ch, uint32_t(data.size())), U32(ch, uint32_t(w * h));
      U16(ch, type == 0 ? bitmap_type_for_mask : 0);
      U16(ch, type);
      body += Block(5, ch + data);
    }
    return Block(4, body);
  }
};

std::string Rle(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    size_t j = i;
    while (j < raw.size() && raw[j] == raw[i] && j - i < 127) ++j;
    out.push_back(char(128 + (j - i)));
    out.push_back(raw[i]);
    i = j;
  }
  return out;
}

TEST(PaintShopPro, ComposesLayersWithOpacityAndMask) {
  tPspWriter w;
  // Bottom layer: 4 x 3 red everywhere, run-length coded.
  const std::string red(12, char(200)), zero(12, '\0');
  std::string file = w.Header() + w.Image(4, 3, 1);
  std::string bottom = w.Layer(0, 0, 4, 3, 255, {{1, Rle(red)}, {2, Rle(zero)}, {3, Rle(zero)}});
  // Top layer: 2 x 1 blue at (1, 1), half opaque, right pixel masked out.
  std::string top = w.Layer(1, 1, 2, 1, 128,
                            {{1, Rle(std::string(2, '\0'))},
                             {2, Rle(std::string(2, '\0'))},
                             {3, Rle(std::string(2, char(255)))},
                             {0, Rle(std::string("\xFF\x00", 2))}});
  file += w.Block(3, bottom + top);
  tMemoryView stream(file.data(), file.size());
  TGraphicInfo info;
  GetGraphicType(stream, info);
  EXPECT_EQ(info.type, TGraphicType::PSP);

  tPicture pic = DecodePSP({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
  ASSERT_EQ(pic.bitmap.width(), 4u);
  ASSERT_EQ(pic.bitmap.height(), 3u);
  EXPECT_TRUE(pic.alpha.empty());  // the bottom layer covers everything
  auto bgr = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = pic.bitmap.Pixel(x, y);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(bgr(0, 0), (std::vector<int>{0, 0, 200}));
  EXPECT_EQ(bgr(1, 1), (std::vector<int>{128, 0, 100}));  // half blue over red
  EXPECT_EQ(bgr(2, 1), (std::vector<int>{0, 0, 200}));    // masked out

  // Damaged: every truncation fails cleanly or gives a picture.
  for (size_t cut = 0; cut < file.size(); cut += 7) {
    try {
      DecodePSP({reinterpret_cast<const uint8_t*>(file.data()), cut});
    } catch (const EDecodeError&) {
    }
  }
}

// ---- Loader errors, scales and the preview ---------------------------------

TEST(LoadGenericGraphic, UnknownContentRaisesOrGivesNothing) {
  const std::string junk(64, 'x');
  tMemoryView stream(junk.data(), junk.size());
  try {
    LoadGenericGraphic(stream, true);
    ADD_FAILURE();
  } catch (const eUnknownPictureFormat& e) {
    EXPECT_STREQ(e.what(), "unknown picture format!");
  }
  EXPECT_EQ(LoadGenericGraphic(stream, false), nullptr);
  EXPECT_EQ(LoadGenericGraphic("/nonexistent/picture.jpg", false), nullptr);
  EXPECT_THROW(LoadGenericGraphic("/nonexistent/picture.jpg", true), EFOpenError);
}

// The head of a JPEG whose five components no decoder here maps to colours:
// SOI, a baseline frame header of 8 x 8 pixels, a scan header, some data.
std::vector<uint8_t> FiveComponentJpeg() {
  std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 23, 8, 0, 8, 0, 8, 5};
  for (uint8_t id = 1; id <= 5; ++id) b.insert(b.end(), {id, 0x11, 0});
  b.insert(b.end(), {0xFF, 0xDA, 0x00, 8, 1, 1, 0x00, 0, 63, 0});
  b.insert(b.end(), 64, 0x55);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

TEST(LoadGenericGraphic, ThirtyTwoBitJpegWithoutDecoderIsRefused) {
  auto bytes = FiveComponentJpeg();
  tMemoryView stream(bytes.data(), bytes.size());
  TGraphicInfo info;
  GetGraphicType(stream, info);
  ASSERT_EQ(info.type, TGraphicType::JPEG);
  ASSERT_EQ(info.bits_per_pixel, 32);
  try {
    LoadGenericGraphic(stream, true);
    ADD_FAILURE();
  } catch (const EInfMsg& e) {
    EXPECT_STREQ(e.what(), "32bit JPEGs are NOT YET supported!");
  }
}

TEST(LoadGenericGraphic, JpegScalesAndProgress) {
  auto bytes = ReadFixture("jpeg.jpg");
  tMemoryView stream(bytes.data(), bytes.size());
  const uint32_t widths[] = {160, 80, 40, 20};
  for (int scale = 0; scale < 4; ++scale) {
    auto pic = LoadGenericGraphic(stream, true, scale);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->bitmap.width(), widths[scale]);
    EXPECT_EQ(pic->bitmap.height(), widths[scale] * 3 / 4);
  }
  // A BMP goes through the second step: Starting first, Ending last.
  auto bmp = ReadFixture("bmp.bmp");
  tMemoryView bmp_stream(bmp.data(), bmp.size());
  std::vector<tProgressStage> stages;
  LoadGenericGraphic(bmp_stream, true, 0, [&](tProgressStage s, int, std::string_view) { stages.push_back(s); });
  ASSERT_GE(stages.size(), 2u);
  EXPECT_EQ(stages.front(), tProgressStage::Starting);
  EXPECT_EQ(stages.back(), tProgressStage::Ending);
}

TEST(Preview, ScaleRule) {
  EXPECT_EQ(ChoosePreviewScale(1000, 800, 100, 100), 3);
  EXPECT_EQ(ChoosePreviewScale(900, 700, 100, 100), 2);  // 700 / 8 = 87 < 100
  EXPECT_EQ(ChoosePreviewScale(250, 250, 100, 100), 1);
  EXPECT_EQ(ChoosePreviewScale(150, 150, 100, 100), 0);
  EXPECT_EQ(ChoosePreviewScale(1000, 800, 0, 0), 0);
}

TEST(Preview, ReportsTheLoaderAndKeepsTheStreamPosition) {
  struct tCase {
    const char* file;
    uint32_t wanted;
    uint8_t source;
    uint32_t width;
    int file_type;
  } cases[] = {
      {"jpeg.jpg", 15, 1, 20, 3},                             // decoded at 1/8
      {"jpeg.jpg", 20, 1, 40, 3},                             // 1/4: 120 / 8 = 15 is too small
      {"jpeg.jpg", 50, 1, 80, 3},                             // 1/2
      {"png.png", 20, 1, 160, 8}, {"wmf.wmf", 0, 2, 120, 9},  // metafiles only through the generic loader
      {"emf.emf", 0, 2, 162, 9},  {"psd.psd", 0, 1, 160, 102},
  };
  for (const tCase& c : cases) {
    auto bytes = ReadFixture(c.file);
    tMemoryView stream(bytes.data(), bytes.size());
    stream.SetPosition(5);
    TGenericLoadSource r = LoadPreviewGraphic(stream, c.wanted, c.wanted);
    EXPECT_EQ(stream.Position(), 5) << c.file;
    EXPECT_EQ(r.load_source, c.source) << c.file;
    EXPECT_EQ(r.bitmap.width(), c.width) << c.file;
    EXPECT_EQ(r.params.file_type, c.file_type) << c.file;
  }
  const std::string junk(100, 'j');
  tMemoryView stream(junk.data(), junk.size());
  EXPECT_EQ(LoadPreviewGraphic(stream, 10, 10).load_source, 0);
}

}  // namespace
}  // namespace paravis
