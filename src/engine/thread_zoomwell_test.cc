#include "engine/thread_zoomwell.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>

#include "engine/testing/photo_maker.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/codecs/decoders.h"
#include "imaging/crc32.h"
#include "imaging/graphic_detect.h"
#include "imaging/testing/filled_bitmap.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::Filled;
using testing::ReadFileBytes;
using Bytes = std::vector<uint8_t>;

Bytes BmpOf(const tZoomwellResult& r) { return Bytes(r.bmp_bytes().begin(), r.bmp_bytes().end()); }

tZoomwellSettings Plain(int32_t w, int32_t h) {
  tZoomwellSettings s;
  s.max_x = w;
  s.max_y = h;
  s.remove_border = false;
  s.auto_level = false;
  s.priority_boost = true;
  return s;
}

/// Runs a job in its thread and records the bitmaps of its reports.
struct tRecordedJob {
  tZoomwellResult result;
  std::vector<std::pair<uint32_t, uint32_t>> scaled_sizes;  // phase 2 finished, with bitmap
  int border_passes = 0;                                    // phase 1 at 0 %
  tBitmap24 disp;
  int decode_scale = 0;
  std::pair<uint32_t, uint32_t> border_lines;  // columns and rows border removal took
};
tRecordedJob RunRecorded(const std::vector<uint8_t>& file, const tZoomwellSettings& s) {
  tRecordedJob r;
  tMemoryView view(file);
  tThread_Zoomwell job(view, s);
  job.SetStatusCallback([&r](tThread_Zoomwell&, int phase, const tBitmap24* bmp, int percent) {
    if (phase == kPhaseScaling && percent == kStatusFinished && bmp)
      r.scaled_sizes.emplace_back(bmp->width(), bmp->height());
    if (phase == kPhaseBorders && percent == 0) ++r.border_passes;
  });
  job.Start();
  job.WaitFor();
  r.result = job.GetFinalResult();
  if (job.GetDispBMP()) r.disp = *job.GetDispBMP();
  r.decode_scale = job.decode_scale();
  r.border_lines = {job.border_columns(), job.border_rows()};
  return r;
}

TEST(GetBestFit, StretchAspectAndTiesToEven) {
  struct Case {
    uint32_t w, h;
    int32_t mx, my;
    bool stretch;
    tSize want;
  } cases[] = {
      {4000, 3000, 24, 24, true, {24, 24}},
      {400, 200, 100, 100, false, {100, 50}},
      {200, 400, 100, 100, false, {50, 100}},
      {48, 3, 24, 24, false, {24, 2}},    // 1.5 -> 2
      {48, 5, 24, 24, false, {24, 2}},    // 2.5 -> 2
      {16, 5, 24, 24, false, {24, 8}},    // 7.5 -> 8
      {5, 48, 24, 24, false, {2, 24}},    // 2.5 -> 2 on the width side
      {1000, 2, 24, 24, false, {24, 0}},  // too narrow: no height
      {640, 480, 200, 999999, false, {200, 150}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetBestFit(c.w, c.h, c.mx, c.my, c.stretch), c.want) << c.w << "x" << c.h;
  }
  EXPECT_THROW(GetBestFit(10, 10, -1, 24, true), EInfMsg);
}

TEST(InterpolationsWerte, ReducingEnlargingAndIntegral) {
  struct Case {
    uint32_t s, d, i;
    int32_t lower, upper;
    double upper_weight;
  } cases[] = {
      {2000, 1000, 0, 0, 1, 0.5},  // centre of target pixel 0 between 0 and 1
      {2000, 1000, 999, 1998, 1999, 0.5},
      {10, 4, 1, 3, 4, 0.25},  // f = 2.5: e = 2.5 + 0.75 = 3.25
      {3, 5, 1, 0, 1, 0.5},    // enlarging: e = 2/4 * 1
      {3, 5, 4, 2, 2, 0.0},    // last target pixel on the last source pixel
      {24, 24, 7, 7, 7, 0.0},  // equal size: integral positions
  };
  for (const Case& c : cases) {
    const tInterpolation t = InterpolationsWerte(c.s, c.d, c.i);
    const double want_upper = c.upper_weight;
    EXPECT_EQ(t.lower, c.lower) << c.s << "->" << c.d << " @" << c.i;
    EXPECT_EQ(t.upper, c.upper) << c.s << "->" << c.d << " @" << c.i;
    EXPECT_DOUBLE_EQ(t.upper_weight, want_upper);
    EXPECT_DOUBLE_EQ(t.lower_weight, 1.0 - want_upper);
  }
}

TEST(ScalingJob, HalvingChainOf2000x1500) {
  tBitmap24 pic = testing::MakePhotoLikeBitmap(2000, 1500, 3);
  tZoomwellSettings s = Plain(24, 24);
  const tRecordedJob r = RunRecorded(BitmapToBMPFile(pic), s);
  ASSERT_FALSE(r.result.failed()) << r.result.error;
  const std::vector<std::pair<uint32_t, uint32_t>> want = {{1000, 750}, {500, 375}, {250, 188}, {125, 94},
                                                           {63, 47},    {32, 24},   {24, 24}};
  EXPECT_EQ(r.scaled_sizes, want);
}

TEST(ScalingJob, OneColourPictureIsCroppedTo6x6) {
  // Passes 100 -> 32 -> 10 -> 6, the last one limited to keep 4 + 2 pixels.
  const tRecordedJob r = RunRecorded(BitmapToBMPFile(Filled(100, 100, 30, 60, 90)), [] {
    tZoomwellSettings s = Plain(24, 24);
    s.remove_border = true;
    return s;
  }());
  ASSERT_FALSE(r.result.failed()) << r.result.error;
  EXPECT_EQ(r.border_passes, 3);
  // Work: load 100*100*3; line tests per side 34 x 100, 11 x 32, 4 x 10
  // pixels (3 bytes each, four sides); one enlarging pass 6 -> 24.
  const int32_t want = 100 * 100 * 3 + 4 * 3 * (34 * 100 + 11 * 32 + 4 * 10) + 24 * 24 * 3;
  EXPECT_EQ(r.result.work_counter, want);
  EXPECT_EQ(r.scaled_sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{24, 24}}));
  EXPECT_EQ(r.disp, Filled(24, 24, 30, 60, 90));
  EXPECT_EQ(r.border_lines, std::make_pair(94u, 94u));
}

// Border removal after a halving pass takes lines of the halved picture; its
// toll is told in lines of the picture as loaded. A one-pixel checkerboard
// is no border at full size, but is one even grey after halving.
TEST(ScalingJob, BorderLinesTakenAfterHalvingCountTwice) {
  tBitmap24 pic(400, 400);
  for (uint32_t y = 0; y < 400; ++y)
    for (uint32_t x = 0; x < 400; ++x) {
      uint8_t* p = pic.Pixel(x, y);
      const bool inside = x >= 100 && x < 300 && y >= 100 && y < 300;
      p[0] = p[1] = p[2] = inside ? (x == 100 ? 0 : static_cast<uint8_t>(x * 7 + y * 13)) : (x + y) % 2 ? 255 : 0;
    }
  tZoomwellSettings s = Plain(60, 60);
  s.remove_border = true;
  const tRecordedJob r = RunRecorded(BitmapToBMPFile(pic), s);
  ASSERT_FALSE(r.result.failed()) << r.result.error;
  // 400 -> 200 by halving, 50 lines of the halved checkerboard off each side.
  EXPECT_EQ(r.border_lines, std::make_pair(200u, 200u));
}

// Columns are tested a block at a time (1, 2, 4, ... columns): borders of
// every width, below and beyond the first pass's limit (400 / 3 + 1), are
// taken whole from both sides, with and without the first levels pending.
TEST(ScalingJob, BordersOfEveryWidthAreTakenWhole) {
  const std::pair<uint32_t, uint32_t> widths[] = {{0, 1},   {1, 0},   {2, 3},  {3, 7},   {4, 8},   {7, 15},
                                                  {15, 16}, {31, 33}, {63, 2}, {64, 65}, {100, 5}, {150, 134}};
  std::mt19937 rng(11);
  for (const auto& [left, right] : widths) {
    tBitmap24 pic(400, 60);
    for (uint32_t y = 0; y < 60; ++y)
      for (uint32_t x = 0; x < 400; ++x) {
        uint8_t* p = pic.Pixel(x, y);
        // The first column inside each border is noisy, the picture behind
        // it plain again up to a noisy middle: a column tested out of turn
        // would be taken.
        const bool border = x < left || x >= 400 - right;
        const bool noisy = x == left || x == 399 - right || (x >= 180 && x < 220);
        for (int c = 0; c < 3; ++c) p[c] = border ? uint8_t(90 + 20 * c) : noisy ? uint8_t(rng()) : uint8_t(200);
      }
    for (const bool levels : {false, true}) {
      tZoomwellSettings s = Plain(400, 60);  // enlarged back: no halving, one border removal
      s.remove_border = true;
      s.auto_level = levels;
      const tRecordedJob r = RunRecorded(BitmapToBMPFile(pic), s);
      ASSERT_FALSE(r.result.failed()) << r.result.error;
      EXPECT_EQ(r.border_lines, std::make_pair(left + right, 0u)) << left << " + " << right << ", levels " << levels;
    }
  }
}

TEST(ScalingJob, IconsUpTo32x32KeepTheirBorders) {
  // A black frame of 4 pixels around a coloured middle.
  auto framed = [](uint32_t w, uint32_t h) {
    tBitmap24 b = Filled(w, h, 0, 0, 0);
    for (uint32_t y = 4; y + 4 < h; ++y)
      for (uint32_t x = 4; x + 4 < w; ++x) {
        uint8_t* p = b.Pixel(x, y);
        p[0] = static_cast<uint8_t>(x * 7), p[1] = static_cast<uint8_t>(y * 5), p[2] = 200;
      }
    return b;
  };
  tZoomwellSettings s = Plain(32, 32);
  s.remove_border = true;
  const tBitmap24 icon = framed(32, 32);
  const tRecordedJob kept = RunRecorded(BitmapToBMPFile(icon), s);
  ASSERT_FALSE(kept.result.failed()) << kept.result.error;
  EXPECT_EQ(kept.border_passes, 0);
  EXPECT_EQ(kept.disp, icon);  // same size, integral positions: an exact copy

  const tRecordedJob cut = RunRecorded(BitmapToBMPFile(framed(33, 32)), s);
  ASSERT_FALSE(cut.result.failed()) << cut.result.error;
  EXPECT_GE(cut.border_passes, 1);
  EXPECT_EQ(cut.disp.Pixel(0, 0)[2], 200);  // the frame is gone
}

TEST(ScalingJob, GreyFlag) {
  struct Case {
    uint8_t b, g, r;
    bool grey;
  } cases[] = {{100, 105, 109, true}, {100, 100, 110, false}, {0, 9, 0, true}, {0, 10, 0, false}};
  for (const Case& c : cases) {
    tBitmap24 pic = Filled(24, 24, 100, 100, 100);
    uint8_t* p = pic.Pixel(5, 7);
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
    const tZoomwellResult r = RunZoomwellJob(BitmapToBMPFile(pic), Plain(24, 24));
    ASSERT_FALSE(r.failed()) << r.error;
    EXPECT_EQ(r.grey, c.grey) << int{c.b} << "," << int{c.g} << "," << int{c.r};
  }
}

TEST(ScalingJob, ResultHoldsBmpFingerprintCrcAndWork) {
  const std::vector<uint8_t> file = ReadFileBytes<Bytes>(PARAVIS_TESTDATA "/formats/png.png");
  tZoomwellSettings scan;
  scan.max_x = scan.max_y = 24;
  scan.priority_boost = true;
  const tRecordedJob r = RunRecorded(file, scan);
  ASSERT_FALSE(r.result.failed()) << r.result.error;
  const std::span<const uint8_t> bmp = r.result.bmp_bytes();
  ASSERT_EQ(bmp.size(), 1782u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[10], 54);
  EXPECT_EQ(bmp[14], 40);
  EXPECT_EQ(bmp[28], 24);
  // Rows bottom-up: decoding the file gives back the job's bitmap.
  EXPECT_EQ(DecodeBMP(bmp).bitmap, r.disp);
  EXPECT_EQ(r.result.crc, CalcCRC(file.data(), file.size()));
  EXPECT_GT(r.result.work_counter, 160 * 120 * 9);
  // The fingerprint of a levelled histogram peaks at 100 in every channel.
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(*std::max_element(r.result.his_id.begin() + c * 256, r.result.his_id.begin() + c * 256 + 256), 100);

  scan.calc_crc = false;
  EXPECT_EQ(RunZoomwellJob(file, scan).crc, 0u);
}

TEST(ScalingJob, FailuresBecomeErrorTexts) {
  const std::vector<uint8_t> jpeg = ReadFileBytes<Bytes>(PARAVIS_TESTDATA "/formats/jpeg.jpg");
  const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 150);
  std::vector<uint8_t> huge_bmp = BitmapToBMPFile(Filled(2, 2, 1, 2, 3));
  huge_bmp[18] = 0xFF, huge_bmp[19] = 0xFF, huge_bmp[20] = 0x0F;  // width 1048575
  huge_bmp[22] = 0xFF, huge_bmp[23] = 0xFF, huge_bmp[24] = 0x0F;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string want_prefix;
  } cases[] = {
      {"garbage", std::vector<uint8_t>(300, 0x5A), "unknown picture format"},
      {"empty", {}, "unknown picture format"},
      {"truncated jpeg", cut, "error in JPEG data ("},
      {"declared huge", huge_bmp, "error in BMP data ("},
  };
  for (const Case& c : cases) {
    tMemoryView view(c.file);
    tThread_Zoomwell job(view, Plain(24, 24));
    job.Start();
    job.WaitFor();
    const tZoomwellResult r = job.GetFinalResult();
    EXPECT_EQ(r.error.rfind(c.want_prefix, 0), 0u) << c.name << ": " << r.error;
    EXPECT_TRUE(r.bmp_file.empty()) << c.name;
    EXPECT_EQ(job.GetDispBMP(), nullptr) << c.name;  // no bitmap after a failed load
  }

  std::atomic<bool> cancel{true};
  EXPECT_EQ(RunZoomwellJob(jpeg, Plain(24, 24), &cancel).error, kJobCancelled);

  // A target without pixels: no hang; with automatic levels there is no fingerprint.
  tZoomwellSettings narrow = Plain(24, 24);
  narrow.stretch = false;
  const std::vector<uint8_t> line = BitmapToBMPFile(Filled(1000, 2, 1, 2, 3));
  const tZoomwellResult empty = RunZoomwellJob(line, narrow);
  ASSERT_FALSE(empty.failed()) << empty.error;
  EXPECT_EQ(empty.bmp_file.size(), 54u);
  narrow.auto_level = true;
  EXPECT_TRUE(RunZoomwellJob(line, narrow).failed());
}

// Thumbs of sample pictures, byte for byte against files that an independent
// implementation (testdata/thumbs/reference_thumb.py) computed from the
// decoded pixels.
TEST(ScalingJob, GoldenThumbs) {
  struct Case {
    const char* input;
    const char* expected;
    int32_t size;
    bool stretch;
  } cases[] = {
      {"bmp.bmp", "bmp_24x24.bmp", 24, true},
      {"png.png", "png_24x24.bmp", 24, true},
      {"jpeg.jpg", "jpeg_24x24.bmp", 24, true},
      {"gif.gif", "gif_24x24.bmp", 24, true},
      {"jpeg.jpg", "jpeg_fit_20x20.bmp", 20, false},
      {"../thumbs/framed_photo.bmp", "framed_photo_24x24.bmp", 24, true},
      {"../thumbs/framed_photo.bmp", "framed_photo_fit_30x30.bmp", 30, false},
      {"../thumbs/odd_photo.bmp", "odd_photo_24x24.bmp", 24, true},
      {"../thumbs/odd_photo.bmp", "odd_photo_fit_30x30.bmp", 30, false},
  };
  for (const Case& c : cases) {
    tZoomwellSettings s;
    s.max_x = s.max_y = c.size;
    s.stretch = c.stretch;
    s.priority_boost = true;
    const tZoomwellResult r =
        RunZoomwellJob(ReadFileBytes<Bytes>(std::string(PARAVIS_TESTDATA "/formats/") + c.input), s);
    ASSERT_FALSE(r.failed()) << c.input << ": " << r.error;
    EXPECT_EQ(BmpOf(r), ReadFileBytes<Bytes>(std::string(PARAVIS_TESTDATA "/thumbs/") + c.expected)) << c.input;
  }
}

// Thumbs are made from the pixels as stored: an orientation tag changes
// nothing, and a phone's HEIC gets about the thumb of the JPEG it came from.
TEST(ScalingJob, OrientationTagsDoNotTurnThumbs) {
  tZoomwellSettings s;
  s.max_x = s.max_y = 24;
  s.stretch = true;
  s.priority_boost = true;
  const Bytes golden = ReadFileBytes<Bytes>(PARAVIS_TESTDATA "/thumbs/jpeg_24x24.bmp");
  const tZoomwellResult jpeg = RunZoomwellJob(ReadFileBytes<Bytes>(PARAVIS_TESTDATA "/formats/jpeg_exif_rot6.jpg"), s);
  ASSERT_FALSE(jpeg.failed()) << jpeg.error;
  EXPECT_EQ(BmpOf(jpeg), golden);
  const tZoomwellResult heic = RunZoomwellJob(ReadFileBytes<Bytes>(PARAVIS_TESTDATA "/formats/heic_exif_rot6.heic"), s);
  ASSERT_FALSE(heic.failed()) << heic.error;
  ASSERT_EQ(heic.bmp_file.size(), golden.size());
  // Per colour value on average: a little from the lossy coding; the thumb
  // of the turned picture would differ by far more.
  auto mean_difference = [&](const Bytes& thumb, bool turned) {
    double sum = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        for (int c = 0; c < 3; ++c) {
          const int tx = turned ? 23 - y : x, ty = turned ? x : y;
          sum += std::abs(thumb[54 + (y * 24 + x) * 3 + c] - golden[54 + (ty * 24 + tx) * 3 + c]);
        }
    return sum / (24 * 24 * 3);
  };
  EXPECT_LT(mean_difference(BmpOf(heic), false), 6.0);
  EXPECT_GT(mean_difference(BmpOf(heic), true), 4 * mean_difference(BmpOf(heic), false));
}

// The JPEG decoder's rows are counted for the first levels while it decodes;
// the same pixels from a decoder without that (BMP) must give the same thumb,
// fingerprint and work.
TEST(ScalingJob, LevelsCountedWhileDecodingEqualACountAfterwards) {
  // A white band at the bottom: the last rows the decoder hands out move the
  // upper level.
  tBitmap24 photo = testing::MakePhotoLikeBitmap(1000, 700, 99);
  for (uint32_t y = 676; y < 700; ++y) std::fill(photo.Row(y), photo.Row(y) + photo.stride(), uint8_t{255});
  const std::vector<uint8_t> jpeg = testing::EncodeJPEG(photo);
  const tPicture decoded = DecodeJPEG(jpeg);
  ASSERT_FALSE(decoded.bitmap.empty());
  const std::vector<uint8_t> bmp = BitmapToBMPFile(decoded.bitmap);
  tZoomwellSettings s;
  s.max_x = s.max_y = 24;
  const tZoomwellResult from_jpeg = RunZoomwellJob(jpeg, s);
  const tZoomwellResult from_bmp = RunZoomwellJob(bmp, s);
  ASSERT_FALSE(from_jpeg.failed()) << from_jpeg.error;
  ASSERT_FALSE(from_bmp.failed()) << from_bmp.error;
  EXPECT_EQ(from_jpeg.bmp_file, from_bmp.bmp_file);
  EXPECT_EQ(from_jpeg.his_id, from_bmp.his_id);
  EXPECT_EQ(from_jpeg.work_counter, from_bmp.work_counter);
}

TEST(ScalingJob, FastDecodeKeepsTwiceTheTargetAndStaysClose) {
  tZoomwellSettings scan;
  scan.max_x = scan.max_y = 24;
  scan.priority_boost = true;
  tZoomwellSettings fast = scan;
  fast.fast_decode = true;
  // Closeness is checked on the photo only: the sample JPEG's sharp
  // synthetic disc differs by up to 74 at its edge (DCT reduction against
  // averaging, then stretched by the levels).
  struct Case {
    std::vector<uint8_t> file;
    int want_scale;
    bool photo;
  } cases[] = {
      {testing::MakePhotoLikeJPEG(800, 600, 11), 3, true},                     // 100 x 75 >= 48 x 48
      {ReadFileBytes<Bytes>(PARAVIS_TESTDATA "/formats/jpeg.jpg"), 1, false},  // 160 x 120: only half leaves 48
      {testing::MakePhotoLikeJPEG(90, 90, 12), 0, false},                      // no reduction leaves 48
      {ReadFileBytes<Bytes>(PARAVIS_TESTDATA "/formats/png.png"), 0, false},   // not a JPEG
  };
  for (const Case& c : cases) {
    const tRecordedJob exact = RunRecorded(c.file, scan);
    const tRecordedJob quick = RunRecorded(c.file, fast);
    ASSERT_FALSE(quick.result.failed()) << quick.result.error;
    EXPECT_EQ(quick.decode_scale, c.want_scale);
    if (c.want_scale == 0) {
      EXPECT_EQ(quick.result.bmp_file, exact.result.bmp_file);
    }
    if (!c.photo) continue;
    int largest = 0;
    double sum = 0;
    const std::span<const uint8_t> e = exact.result.bmp_bytes(), q = quick.result.bmp_bytes();
    for (size_t i = 54; i < e.size(); ++i) {
      const int d = std::abs(e[i] - q[i]);
      largest = std::max(largest, d);
      sum += d;
    }
    EXPECT_LT(sum / 1728, 2.0);
    EXPECT_LT(largest, 16);
  }
}

TEST(ScalingJob, RunsAtNice19UnlessBoosted) {
  const std::vector<uint8_t> file = BitmapToBMPFile(Filled(40, 40, 1, 2, 3));
  for (bool boost : {false, true}) {
    tZoomwellSettings s = Plain(24, 24);
    s.priority_boost = boost;
    int seen = -100;
    RunZoomwellJob(file, s, nullptr, [&seen](tThread_Zoomwell&, int, const tBitmap24*, int) {
      errno = 0;
      seen = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    });
    EXPECT_EQ(seen, boost ? 0 : 19);
  }
}

// A process that keeps memory for its jobs gives the kept pixel blocks back
// once no job has run for a while.
TEST(ScalingJob, KeptMemoryGoesBackWhenNoJobRuns) {
  if (!pixel_memory::Recycles()) GTEST_SKIP() << "sanitizer build: pixel memory is heap memory";
  KeepHeapMemoryForJobs();
  const std::vector<uint8_t> jpeg = testing::MakePhotoLikeJPEG(2000, 1500, 5);
  pixel_memory::Give(pixel_memory::Take(size_t{16} << 20), size_t{16} << 20);
  ASSERT_GT(pixel_memory::KeptBytes(), 0u);
  const tZoomwellResult r = RunZoomwellJob(jpeg, Plain(24, 24));
  ASSERT_FALSE(r.failed()) << r.error;
  // The release comes a second after the job; a busy machine may delay it.
  for (int i = 0; i < 200 && pixel_memory::KeptBytes() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pixel_memory::KeptBytes(), 0u);
}

}  // namespace
}  // namespace paravis
