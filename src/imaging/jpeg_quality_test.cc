/*
 * Checks the JPEG quality estimate against pictures encoded at known qualities, in colour and
 * grey, through both the byte and the file entry points. It also checks that damaged scan data
 * does not matter, and that truncated headers, non-JPEG bytes and missing files give nullopt.
 */
#include "imaging/jpeg_quality.h"

#include <gtest/gtest.h>

#include <fstream>

#include "imaging/codecs/jpeg_encoder.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

tBitmap24 Gradient() {
  // The channel values wrap through the uint8_t casts, so the picture has sharp edges as well as
  // ramps.
  tBitmap24 b(64, 48);
  for (uint32_t y = 0; y < b.height(); ++y)
    for (uint32_t x = 0; x < b.width(); ++x) {
      uint8_t* p = b.Pixel(x, y);
      p[0] = uint8_t(x * 4);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t((x * y) & 0xFF);
    }
  return b;
}

TEST(JpegQuality, EstimatesTheQualityTheEncoderWasGiven) {
  const tBitmap24 picture = Gradient();
  // Qualities on both sides of 50, where the table scaling switches from 5000/q to 200 - 2q; grey
  // files carry only a luminance table.
  for (int quality : {100, 95, 80, 75, 50, 45, 20, 5})
    for (bool grey : {false, true}) {
      const auto bytes = EncodeJPEGFile(picture, quality, grey);
      EXPECT_EQ(EstimateJpegQuality(bytes), quality) << quality << (grey ? " grey" : "");
    }
}

TEST(JpegQuality, ReadsAFileOnlyUpToItsHeaders) {
  const testing::tTempDir dir;
  const std::string path = (dir.path() / "q.jpg").string();
  auto bytes = EncodeJPEGFile(Gradient(), 62, false);
  // The scan data is garbled: the estimate must not need it.
  for (size_t i = bytes.size() - 40; i < bytes.size() - 2; ++i) bytes[i] = 0x55;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_EQ(EstimateJpegQualityOfFile(path), 62);
  EXPECT_EQ(EstimateJpegQualityOfFile((dir.path() / "missing.jpg").string()), std::nullopt);
}

TEST(JpegQuality, NoEstimateWithoutTablesAndAFrame) {
  const auto bytes = EncodeJPEGFile(Gradient(), 70, false);
  size_t sos = 0;
  // The first 0xFF 0xDA pair marks the start of scan; every prefix shorter than it, down to the
  // empty one, lacks part of the headers.
  for (size_t i = 2; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
      sos = i;
      break;
    }
  ASSERT_GT(sos, 0u);
  // Cut anywhere before the start of the scan: the headers are incomplete.
  for (size_t n = 0; n < sos; ++n) EXPECT_EQ(EstimateJpegQuality({bytes.data(), n}), std::nullopt) << n;
  // The PNG signature fails the 0xFF 0xD8 start check before libjpeg is reached.
  const uint8_t png[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  EXPECT_EQ(EstimateJpegQuality(png), std::nullopt);
}

}  // namespace
}  // namespace paravis
