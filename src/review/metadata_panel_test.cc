// The metadata panel on pictures whose EXIF the test writes: differing
// fields highlighted, equal ones plain, a damaged block read as far as it
// goes, and highlights readable under a dark palette.
#include "review/metadata_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "metadata/testing/metadata_fixtures.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using Panel = tMetadataPanel;

// Each test gets a fresh temporary directory with the fixture pictures written into it, so no test
// sees another's files.
class MetadataPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f_ = testing::MakeMetadataFixtures(dir_.path().string());
    // All three files get the same modification time, so the file-date row agrees between any pair
    // and is the one row the first test expects to stay plain.
    for (const std::string* p : {&f_.camera, &f_.copy, &f_.broken}) testing::SetMTime(*p, 1714572202);
  }
  testing::tTempDir dir_;
  testing::tMetadataFixtures f_;
};

TEST_F(MetadataPanelTest, FixturePairHighlightsWhatDiffers) {
  Panel panel;
  panel.ShowFiles({f_.camera, f_.copy});
  ASSERT_EQ(panel.Columns(), 2);
  EXPECT_EQ(panel.HeadingLabel(0)->text(), "camera.jpg");
  // Expected texts per row for the camera picture (column 0) and its copy (column 1); the copy
  // lacks these fields and shows "–", except the profile row, which shows "none".
  const struct {
    int row;
    const char* camera;
    const char* copy;
  } rows[] = {
      {Panel::kDateTaken, "2024-05-01 14:03:22", "–"},
      {Panel::kCamera, "Testmaker TM-1", "–"},
      {Panel::kLens, "TM 35mm F2", "–"},
      {Panel::kExposure, "1/125 s, f/2.8, ISO 200, 35 mm", "–"},
      {Panel::kOrientation, "1 (as stored)", "–"},
      {Panel::kProfile, "sRGB", "none"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(panel.Text(r.row, 0), QString::fromUtf8(r.camera)) << r.row;
    EXPECT_EQ(panel.Text(r.row, 1), QString::fromUtf8(r.copy)) << r.row;
  }
  // Only the prefix of the GPS text is pinned; whatever follows the coordinates is left to the
  // panel.
  EXPECT_TRUE(panel.Text(Panel::kGps, 0).startsWith("yes: 48.85840, -2.29450"));
  EXPECT_EQ(panel.Text(Panel::kGps, 1), "no");
  for (int row = 0; row < Panel::kRows; ++row) {
    const bool differs = row != Panel::kFileDate;  // both files have the same date
    EXPECT_EQ(panel.Highlighted(row), differs) << row;
    for (int c = 0; c < 2; ++c) {
      // A differing row is marked on both columns at once: a bold font and a filled background,
      // and a plain row has neither.
      EXPECT_EQ(panel.ValueLabel(row, c)->font().bold(), differs) << row;
      EXPECT_EQ(panel.ValueLabel(row, c)->autoFillBackground(), differs) << row;
    }
  }
  // One picture alone: nothing to compare, nothing highlighted.
  panel.ShowFiles({f_.camera});
  EXPECT_EQ(panel.Columns(), 1);
  for (int row = 0; row < Panel::kRows; ++row) EXPECT_FALSE(panel.Highlighted(row)) << row;
  // The test relies on ValueLabel(0, 1) still returning a label after a one-picture show, now
  // hidden within the panel.
  EXPECT_FALSE(panel.ValueLabel(0, 1)->isVisibleTo(&panel));
}

TEST_F(MetadataPanelTest, BrokenExifShowsWhatCanBeReadAndSaysSo) {
  Panel panel;
  // The broken file comes first, so the note is checked in column 0 while column 1 shows the
  // intact picture.
  panel.ShowFiles({f_.broken, f_.camera});
  EXPECT_EQ(panel.Text(Panel::kCamera, 0), "Testmaker TM-1");
  EXPECT_EQ(panel.Text(Panel::kDateTaken, 0), "2024-05-01 14:03:22");
  EXPECT_EQ(panel.Text(Panel::kGps, 0), "no");
  // The damaged block still yields camera and date, which match the intact file, but no GPS
  // position, so only the GPS row differs.
  EXPECT_TRUE(panel.Highlighted(Panel::kGps));
  EXPECT_FALSE(panel.Highlighted(Panel::kCamera));
  EXPECT_TRUE(panel.HeadingLabel(0)->text().contains("partly unreadable"));
  EXPECT_FALSE(panel.HeadingLabel(1)->text().contains("partly unreadable"));
}

TEST_F(MetadataPanelTest, HighlightReadsOnADarkPalette) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(20, 20, 20));
  dark.setColor(QPalette::Text, QColor(240, 240, 240));
  dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
  Panel panel;
  // The palette is set before ShowFiles, so the value labels are built and highlighted under the
  // dark palette.
  panel.setPalette(dark);
  panel.ShowFiles({f_.camera, f_.copy});
  const QPalette p = panel.ValueLabel(Panel::kCamera, 0)->palette();
  // Lightness runs from 0 to 1; the highlighted text must be more than half that scale lighter
  // than its filled background.
  const double text = p.color(QPalette::WindowText).lightnessF(), back = p.color(QPalette::Window).lightnessF();
  EXPECT_GT(text - back, 0.5) << "light text on a dark background";
}

}  // namespace
}  // namespace paravis
