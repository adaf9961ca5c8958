/*
 * Checks content-based picture detection and header analysis against the fixture folder,
 * hand-built byte heads and non-picture samples. Helpers wrap byte vectors in memory streams,
 * write little-endian fields and build Paint Shop Pro and JPEG heads. Describe turns an info into
 * one string so a single comparison covers type and sizes. The pixel limit is read by every
 * analysis, so the test that changes it restores the saved value before it ends.
 */
#include "imaging/graphic_detect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using T = TGraphicType;
using Bytes = std::vector<uint8_t>;
using testing::ReadFileBytes;

const fs::path kFormats = fs::path(PARAVIS_TESTDATA) / "formats";

// Runs full analysis over the bytes in place through a memory view, as a caller with an opened
// stream would.
TGraphicInfo Analyse(const Bytes& b) {
  tMemoryView view(b.data(), b.size());
  TGraphicInfo info;
  GetGraphicType(view, info);
  return info;
}

TGraphicType Detect(const Bytes& b) {
  tMemoryView view(b.data(), b.size());
  return GetGraphicType(view);
}

// Writes little-endian, growing the vector when the field lies past its end; Put32 writes the low
// word first.
void Put16(Bytes& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Append(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
Bytes Of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Puts type, width, height and bits in one string so a failing expectation shows all four; the
// pixel-limit flag is left out and checked on its own.
std::string Describe(const TGraphicInfo& i) {
  return std::to_string(static_cast<int>(i.type)) + " " + std::to_string(i.width) + "x" + std::to_string(i.height) +
         "x" + std::to_string(i.bits_per_pixel);
}

// A Paint Shop Pro file up to its general image attributes block (which is
// all that header analysis reads). Version 3 block headers carry an extra
// initial-length field; later versions start the block with its chunk size.
Bytes PspFile(uint16_t major, uint32_t width, uint32_t height, uint16_t depth) {
  // The 32-byte signature is followed by the major version at 32, the minor at 34, the block
  // marker at 36 and the block id at 40. Length fields then run up to offset 50 in both layouts,
  // so width sits at 50, height at 54 and depth at 69.
  Bytes b;
  Append(b, std::string_view("Paint Shop Pro Image File\n\x1a\0\0\0\0\0", 32));
  Put16(b, 32, major);
  Put16(b, 34, 0);
  const bool old = major <= 3;
  const size_t attributes = old ? 38 : 46;
  Append(b, std::string_view("~BK\0", 4));
  size_t at = b.size();
  Put16(b, at, 0);
  if (old) Put32(b, at + 2, attributes);
  Put32(b, b.size(), attributes);
  at = b.size();
  // Later versions also open the data with the length as a chunk size at 46, counting itself, so
  // the block ends at 46 + 46 = 92; the old layout ends at 50 + 38 = 88.
  if (!old) Put32(b, at, attributes), at += 4;
  Put32(b, at, width);
  Put32(b, at + 4, height);
  b.resize(at + 19, 0);  // resolution, metric, compression
  Put16(b, at + 19, depth);
  b.resize(at + attributes + (old ? 0 : -4), 0);
  return b;
}

// A JPEG head: SOI, an APP segment of `app_size` bytes, a frame header.
Bytes JpegHead(uint8_t components, size_t app_size = 16, uint8_t third = 0xFF) {
  Bytes b = {0xFF, 0xD8};
  // A third byte other than FF is added as a two-byte pair between SOI and the APP marker.
  if (third != 0xFF) b.insert(b.end(), {third, 0x00});
  b.insert(b.end(), {0xFF, 0xE1, uint8_t(app_size >> 8), uint8_t(app_size)});
  // The APP length counts its own two bytes, so app_size - 2 filler bytes follow.
  b.resize(b.size() + app_size - 2, 'x');
  // The frame holds precision 8, height 0x0BB8 = 3000, width 0x0FA0 = 4000 and three bytes per
  // component, so its length is 8 + 3 × components, which is 17 for three components.
  const uint16_t len = 8 + 3 * components;
  b.insert(b.end(), {0xFF, 0xC0, uint8_t(len >> 8), uint8_t(len), 8, 0x0B, 0xB8, 0x0F, 0xA0, components});
  for (uint8_t c = 0; c < components; ++c) b.insert(b.end(), {uint8_t(c + 1), 0x11, 0});
  b.insert(b.end(), {0xFF, 0xDA, 0, 8});
  return b;
}

struct FixtureCase {
  const char* file;
  TGraphicInfo info;
};

// Lists every file in the fixture folder with its expected info; metafiles report no size, and the
// two non-picture files report all zero.
const FixtureCase kFixtures[] = {
    {"bmp.bmp", {T::BMP, 160, 120, 24}},
    {"bmp_v3header.bmp", {T::BMP, 160, 120, 24}},
    {"cel.cel", {T::AutoDesk, 160, 120, 8}},
    {"cut.cut", {T::DrHalo, 160, 120, 8}},
    {"emf.emf", {T::xMF, 0, 0, 0}},
    {"eps.eps", {T::EPS, 160, 120, 24}},
    {"gif.gif", {T::GIF, 160, 120, 7}},
    {"ico.ico", {T::ICON, 64, 48, 32}},
    {"j2k.j2k", {T::JP2K, 160, 120, 24}},
    {"jp2.jp2", {T::JP2K, 160, 120, 24}},
    {"jpeg.jpg", {T::JPEG, 160, 120, 24}},
    {"pbm.pbm", {T::PPM, 160, 120, 1}},
    {"pcd.pcd", {T::PhotoCD, 768, 512, 24}},
    {"pcx.pcx", {T::PCX, 160, 120, 24}},
    {"pgm.pgm", {T::PPM, 160, 120, 8}},
    {"png.png", {T::PNG, 160, 120, 24}},
    {"ppm.ppm", {T::PPM, 160, 120, 24}},
    {"psd.psd", {T::PSD, 160, 120, 24}},
    {"psd_raw.psd", {T::PSD, 160, 120, 24}},
    {"psd_rle.psd", {T::PSD, 160, 120, 24}},
    {"rla.rla", {T::RLA, 160, 120, 24}},
    {"sgi.sgi", {T::SGI, 160, 120, 24}},
    {"tga.tga", {T::Targa, 160, 120, 24}},
    {"tga_v2footer.tga", {T::Targa, 160, 120, 24}},
    {"tiff.tif", {T::TIFF, 160, 120, 24}},
    {"wmf.wmf", {T::xMF, 0, 0, 0}},
    {"webp.webp", {T::WebP, 160, 120, 24}},
    {"heic.heic", {T::HEIF, 160, 120, 24}},
    {"heic_exif_rot6.heic", {T::HEIF, 160, 120, 24}},
    {"avif.avif", {T::AVIF, 160, 120, 24}},
    {"avif_irot.avif", {T::AVIF, 160, 120, 24}},  // the size as stored
    {"jxl.jxl", {T::JXL, 160, 120, 24}},
    {"jpeg_exif_rot6.jpg", {T::JPEG, 160, 120, 24}},
    {"make_cut_cel.py", {T::Unknown, 0, 0, 0}},
    {"README.md", {T::Unknown, 0, 0, 0}},
};

TEST(GraphicDetect, EveryFixtureByContentAlsoWhenRenamed) {
  testing::tTempDir tmp;
  std::set<std::string> covered;
  for (const auto& c : kFixtures) {
    covered.insert(c.file);
    const fs::path original = kFormats / c.file;
    EXPECT_EQ(Describe(GetGraphicType(original.string())), Describe(c.info)) << c.file;
    // Content decides, never the name: the same bytes under another extension.
    for (const char* ext : {".dat", ".bmp", ".jpg"}) {
      const fs::path renamed = tmp.path() / (std::string("copy") + ext);
      fs::copy_file(original, renamed, fs::copy_options::overwrite_existing);
      EXPECT_EQ(Describe(GetGraphicType(renamed.string())), Describe(c.info)) << c.file << " as " << ext;
    }
    const Bytes bytes = ReadFileBytes<Bytes>(original);
    EXPECT_EQ(Detect(bytes), c.info.type) << c.file;
  }
  // Each file in the folder needs a row in the table, so a new fixture without an expectation
  // fails here.
  for (const auto& e : fs::directory_iterator(kFormats))
    EXPECT_TRUE(covered.count(e.path().filename().string())) << "no expectation for " << e.path();
}

TEST(GraphicDetect, PaintShopProHeaders) {
  EXPECT_EQ(Describe(Analyse(PspFile(5, 40, 30, 24))), Describe({T::PSP, 40, 30, 24}));
  EXPECT_EQ(Describe(Analyse(PspFile(3, 41, 31, 8))), Describe({T::PSP, 41, 31, 8}));
  // The signature matches, the attributes do not: unknown.
  EXPECT_EQ(Analyse(PspFile(5, 0, 30, 24)).type, T::Unknown);
  // Depth 7 is expected to be rejected just as width 0 is.
  EXPECT_EQ(Analyse(PspFile(5, 40, 30, 7)).type, T::Unknown);
}

struct EdgeCase {
  const char* name;
  Bytes bytes;
  TGraphicInfo expected;
};

std::vector<EdgeCase> EdgeCases() {
  std::vector<EdgeCase> cases;
  const Bytes bmp = ReadFileBytes<Bytes>(kFormats / "bmp_v3header.bmp");
  const Bytes emf = ReadFileBytes<Bytes>(kFormats / "emf.emf");
  const Bytes wmf = ReadFileBytes<Bytes>(kFormats / "wmf.wmf");
  const Bytes png = ReadFileBytes<Bytes>(kFormats / "png.png");
  const Bytes tga = ReadFileBytes<Bytes>(kFormats / "tga.tga");
  const Bytes ico = ReadFileBytes<Bytes>(kFormats / "ico.ico");

  // Exactly 8 bytes are stopped by the size rule before any signature test; an empty expectation
  // means the all-zero info.
  cases.push_back({"8 bytes starting BM", Of("BM\x3e\0\0\0\0\0"), {}});
  cases.push_back({"BM followed by text", Of("BMW is a car maker, not a picture format.\n"), {}});
  // The EMF rule needs more than 100 bytes after the start, so 100 bytes fail and 101 pass.
  cases.push_back({"EMF of 100 bytes", Bytes(emf.begin(), emf.begin() + 100), {}});
  cases.push_back({"EMF of 101 bytes", Bytes(emf.begin(), emf.begin() + 101), {T::xMF, 0, 0, 0}});
  Bytes wrong_sum = wmf;
  // Flipping one bit of the stored checksum word at offset 20 makes it differ from the XOR of the
  // first ten words.
  wrong_sum[20] ^= 0x01;
  cases.push_back({"placeable WMF, wrong checksum", wrong_sum, {}});
  Bytes top_down = bmp;
  // −120 stored at offset 22 reads back as 0xFFFFFF88, but the limit uses its absolute value, 160
  // × 120, so the flag stays clear.
  Put32(top_down, 22, static_cast<uint32_t>(-120));
  cases.push_back({"top-down BMP keeps the stored height", top_down, {T::BMP, 160, 0xFFFFFF88u, 24}});
  Bytes core = bmp;  // OS/2 bitmap: 12-byte header with 16-bit fields
  // Header size 12 goes at 14, then 16-bit width, height, planes and bit count at 18 to 24.
  Put32(core, 14, 12);
  Put16(core, 18, 160);
  Put16(core, 20, 120);
  Put16(core, 22, 1);
  Put16(core, 24, 24);
  cases.push_back({"OS/2 core header BMP", core, {T::BMP, 160, 120, 24}});
  // Expected bits are 8 for one component, 24 for two or three, and 32 for four or five; six
  // components leave the info all zero.
  cases.push_back({"JPEG, 1 component", JpegHead(1), {T::JPEG, 4000, 3000, 8}});
  cases.push_back({"JPEG, 2 components", JpegHead(2), {T::JPEG, 4000, 3000, 24}});
  cases.push_back({"CMYK JPEG", JpegHead(4), {T::JPEG, 4000, 3000, 32}});
  cases.push_back({"JPEG, 5 components", JpegHead(5), {T::JPEG, 4000, 3000, 32}});
  cases.push_back({"JPEG, 6 components", JpegHead(6), {}});
  cases.push_back({"JPEG, 60 KB segment before the frame", JpegHead(3, 60000), {T::JPEG, 4000, 3000, 24}});
  cases.push_back({"JPEG, third byte not FF", JpegHead(3, 16, 0x00), {T::JPEG, 4000, 3000, 24}});
  cases.push_back({"JPEG without frame header", Of("\xFF\xD8\xFF\xE0\0\x04\0\0\xFF\xD9\0\0"), {}});
  Bytes bad_ihdr = png;
  bad_ihdr[25] = 5;  // no such colour type
  // Detection still says PNG, but a failed header read leaves the info all zero.
  cases.push_back({"PNG whose header cannot be read", bad_ihdr, {}});
  // Expected unknown, because Targa has no magic number and its check requires the declared
  // picture data to fit the file.
  cases.push_back({"Targa cut short", Bytes(tga.begin(), tga.begin() + 1000), {}});
  Bytes bad_icon = ico;
  Put32(bad_icon, 18, 0x100000);  // image offset beyond the file
  cases.push_back({"icon pointing beyond the file", bad_icon, {}});
  return cases;
}

TEST(GraphicDetect, EdgeCases) {
  for (const auto& c : EdgeCases()) {
    const TGraphicInfo info = Analyse(c.bytes);
    EXPECT_EQ(Describe(info), Describe(c.expected)) << c.name;
    // No edge case may set the pixel-limit flag, the top-down bitmap included.
    EXPECT_FALSE(info.exceeds_pixel_limit) << c.name;
  }
}

TEST(GraphicDetect, PixelLimitFlagsButReportsTheHeader) {
  Bytes png = ReadFileBytes<Bytes>(kFormats / "png.png");
  // Width and height are big-endian at 16 and 20. Since the original 160 leaves byte 16 zero,
  // bytes 1, 0, 0 after it give 0x00010000 = 65536.
  png[17] = 0x01, png[18] = png[19] = 0x00;  // width 65536 (big-endian)
  png[21] = 0x01, png[22] = png[23] = 0x00;  // height 65536
  TGraphicInfo info = Analyse(png);
  EXPECT_EQ(Describe(info), Describe({T::PNG, 65536, 65536, 24}));
  // 65536 × 65536 = 2^32 exceeds the default 2^28, yet the header values are still reported.
  EXPECT_TRUE(info.exceeds_pixel_limit);

  // Exactly at the limit is allowed, one pixel row more is not.
  const uint64_t saved = PixelLimit();
  // The flag is set only when width × height is above the limit, so 19200 pixels pass at 160 × 120
  // while 160 × 119 = 19040 flags them.
  SetPixelLimit(160 * 120);
  EXPECT_FALSE(GetGraphicType((kFormats / "png.png").string()).exceeds_pixel_limit);
  SetPixelLimit(160 * 119);
  EXPECT_TRUE(GetGraphicType((kFormats / "png.png").string()).exceeds_pixel_limit);
  SetPixelLimit(saved);
}

// Samples that are no pictures. Formats without a magic number must not
// claim any of them, neither in the detection nor in the analysing form.
TEST(GraphicDetect, NonPicturesAreUnknown) {
  // Each sample must give unknown from both overloads; the all-zero and all-FF blocks probe the
  // formats without a magic number.
  std::vector<std::pair<std::string, Bytes>> samples = {
      {"shell script", Of("#!/bin/sh\nset -e\nexec \"$@\"\n")},
      {"text", Of("Pictures that look alike are found by their thumbs.\n")},
      {"xml", Of("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg width=\"10\" height=\"10\"/>\n")},
      {"json", Of("{\"type\": 1, \"width\": 160, \"height\": 120}\n")},
      {"zip", Of(std::string_view("PK\x03\x04\x14\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x05\0\0\0a.txt", 35))},
      {"gzip", Of(std::string_view("\x1f\x8b\x08\0\0\0\0\0\0\x03\x4b\x4c\x4a\x06\0\xc2\x41\x24\x35\x03\0\0\0", 23))},
      {"pdf", Of("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n")},
      {"PostScript document", Of("%!PS-Adobe-3.0\n%%BoundingBox: 0 0 612 792\n%%Pages: 1\n")},
      {"sqlite", Of(std::string_view("SQLite format 3\0\x10\0\x01\x01\0\x40\x20\x20", 24))},
      {"ELF header", Of(std::string_view("\x7f"
                                         "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0\x01\0\0\0",
                                         24))},
      {"P1 in prose", Of("P1 is the first page of this note.\n")},
      {"zeros", Bytes(4096, 0)},
      {"ones", Bytes(4096, 0xFF)},
      {"cursor", Of(std::string_view("\0\0\x02\0\x01\0\x20\x20\0\0\0\0\0\0\0\0\x30\x01\0\0\x16\0\0\0", 24))},
  };
  // Copies of small system files, made at test time where they exist.
  for (const char* p : {"/bin/true", "/usr/bin/env", "/etc/passwd", "/usr/lib/os-release"}) {
    // System files are added only where they exist, so the test also runs on machines without
    // them.
    if (fs::is_regular_file(p)) samples.emplace_back(p, ReadFileBytes<Bytes>(p));
  }
  for (const auto& [name, bytes] : samples) {
    EXPECT_EQ(Detect(bytes), T::Unknown) << name;
    EXPECT_EQ(Describe(Analyse(bytes)), Describe({})) << name;
  }
}

// A fixture cut short is either still its own type or unknown, never some
// other type (the formats without a magic number test that the data fits).
TEST(GraphicDetect, TruncatedFixturesNeverTurnIntoAnotherType) {
  for (const auto& c : kFixtures) {
    const Bytes full = ReadFileBytes<Bytes>(kFormats / c.file);
    // Tests every length below 1024, including 0, then every 997th, which keeps large fixtures
    // cheap.
    for (size_t n = 0; n < full.size(); n += (n < 1024 ? 1 : 997)) {
      const Bytes cut(full.begin(), full.begin() + n);
      const TGraphicType t = Analyse(cut).type;
      ASSERT_TRUE(t == T::Unknown || t == c.info.type) << c.file << " cut at " << n << " is type " << int(t);
    }
  }
}

// Reads a few bytes, then fails like a disk with a bad sector.
class FailingStream : public tMemoryStream {
 public:
  using tMemoryStream::tMemoryStream;
  size_t Read(void* buffer, size_t n) override {
    // Only a read of at most 64 bytes at position 0 succeeds; once that read has moved the
    // position, every later read throws.
    if (Position() > 0 || n > 64) throw EStreamError("Stream read error: I/O error");
    return tMemoryStream::Read(buffer, n);
  }
};

TEST(GraphicDetect, StreamIsLeftAtZeroAndReadErrorsReachTheCaller) {
  tMemoryStream s(ReadFileBytes<Bytes>(kFormats / "gif.gif"));
  s.SetPosition(77);
  // Detection starts from 0 whatever the current position and returns the stream to 0.
  EXPECT_EQ(GetGraphicType(s), T::GIF);
  EXPECT_EQ(s.Position(), 0);
  s.SetPosition(5);
  TGraphicInfo info;
  GetGraphicType(s, info);
  EXPECT_EQ(s.Position(), 0);

  FailingStream failing(ReadFileBytes<Bytes>(kFormats / "png.png"));
  failing.SetPosition(3);
  // The read error propagates out of the analysis, and the stream is still put back at 0.
  EXPECT_THROW(GetGraphicType(failing, info), EStreamError);
  EXPECT_EQ(failing.Position(), 0);

  // A missing file and a folder both yield the all-zero info without an exception.
  EXPECT_EQ(Describe(GetGraphicType(std::string("/nonexistent/picture.jpg"))), Describe({}));
  EXPECT_EQ(Describe(GetGraphicType(std::string(PARAVIS_TESTDATA))), Describe({}));  // a folder
}

TEST(GraphicDetect, TestEmfAndAldusChecksum) {
  Bytes emf = ReadFileBytes<Bytes>(kFormats / "emf.emf");
  Bytes prefixed = Of("0123");
  prefixed.insert(prefixed.end(), emf.begin(), emf.end());
  tMemoryView view(prefixed.data(), prefixed.size());
  // TestEMF reads at the current position: at 0 it sees the four-byte prefix and at 4 the header,
  // and it leaves the position unchanged.
  EXPECT_FALSE(TestEMF(view));
  view.SetPosition(4);  // the header at the current position
  EXPECT_TRUE(TestEMF(view));
  EXPECT_EQ(view.Position(), 4);

  const Bytes wmf = ReadFileBytes<Bytes>(kFormats / "wmf.wmf");
  // The fixture's stored checksum, little-endian at 20 and 21, equals the XOR of its first ten
  // words.
  EXPECT_EQ(ComputeAldusChecksum(wmf.data()), wmf[20] | wmf[21] << 8);
  uint8_t words[20] = {};
  // With only two non-zero words, 0x1234 and 0xF00F, the checksum is their XOR.
  words[0] = 0x34, words[1] = 0x12, words[18] = 0x0F, words[19] = 0xF0;
  EXPECT_EQ(ComputeAldusChecksum(words), 0x1234 ^ 0xF00F);
}

}  // namespace
}  // namespace paravis
