/*
 * Checks the fill arithmetic alone, over ordinary, negative, zero and extreme 64-bit values. It
 * then paints a 100x6 widget for a series of position and maximum pairs and reads back the pixel
 * colours on either side of the expected boundary. The widget test also confirms that out-of-range
 * positions are stored unchanged.
 */
#include "widgets/progress_kelm.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <limits>

namespace paravis {
namespace {

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

TEST(ProgressKELM, FilledWidthIsExactAcrossTheWholeRange) {
  struct tCase {
    int64_t position, maximum;
    int width, filled;
  };
  // Example for the last two kMax64 rows: kMax64 is one more than a multiple of 3. So 3 x (kMax64
  // / 3) is kMax64 - 1, just below the maximum, and floors to 0. One more position makes the
  // product kMax64 + 2, which gives 1.
  const tCase cases[] = {
      {0, 100, 200, 0},
      {50, 100, 200, 100},
      {100, 100, 200, 200},
      {101, 100, 200, 200},  // beyond the maximum: full
      {-1, 100, 200, 0},     // below 0: empty
      {kMax64, 100, 200, 200},
      {5, 0, 200, 0},  // no maximum: empty
      {5, -1, 200, 0},
      {0, 0, 200, 0},
      // a million records: 5 x 10^11 pairs, where 32-bit products overflow
      {250'000'000'000, 500'000'000'000, 1000, 500},
      {499'999'999'999, 500'000'000'000, 1000, 999},  // one short of the end is not full
      {1, 500'000'000'000, 1000, 0},
      {kMax64 - 1, kMax64, 1 << 30, (1 << 30) - 1},
      {kMax64 / 2, kMax64, 1 << 30, (1 << 29) - 1},  // (2^63 - 1) / 2 is just under half
      {kMax64 / 3, kMax64, 3, 0},
      {kMax64 / 3 + 1, kMax64, 3, 1},
      {50, 100, 0, 0},
      {50, 100, -5, 0},
  };
  for (const tCase& c : cases)
    EXPECT_EQ(ProgressFilledWidth(c.position, c.maximum, c.width), c.filled)
        << c.position << " of " << c.maximum << " on " << c.width << " pixels";
}

TEST(ProgressKELM, PaintsTheProportionInItsTwoColours) {
  tProgressKELM bar;
  bar.resize(100, 6);
  bar.SetColors(Qt::red, Qt::white);
  struct tCase {
    int64_t position, maximum;
    int filled;
  };
  // kMax64 / 2 + 1 is exactly 2^62, and 2^62 x 100 / (2^63 - 1) is just above 50, so 50 columns
  // fill.
  const tCase cases[] = {{0, 100, 0},   {-1, 100, 0},   {kMax64, kMax64, 100},        {kMax64, 100, 100},
                         {30, 100, 30}, {1, kMax64, 0}, {kMax64 / 2 + 1, kMax64, 50}, {7, -1, 0},
                         {0, 0, 0},     {-1, -1, 0}};
  // One widget is reused for every case. The maximum is set before the position, so each new
  // position is measured against the new maximum.
  for (const tCase& c : cases) {
    bar.SetMaximum(c.maximum);
    bar.SetPosition(c.position);
    EXPECT_EQ(bar.position(), c.position);  // kept as given, clamped only in painting
    // grab() renders the widget whether or not a repaint was requested, so skipped repaints do not
    // hide a wrong fill.
    const QImage image = bar.grab().toImage();
    ASSERT_EQ(image.width(), 100);
    const int filled = c.filled;
    // Checks the last filled column and the first open column, on row 3 in the middle of the
    // 6-pixel height.
    if (filled > 0) {
      EXPECT_EQ(QColor(image.pixel(filled - 1, 3)), QColor(Qt::red)) << c.position << "/" << c.maximum;
    }
    if (filled < 100) {
      EXPECT_EQ(QColor(image.pixel(filled, 3)), QColor(Qt::white)) << c.position << "/" << c.maximum;
    }
  }
}

}  // namespace
}  // namespace paravis
