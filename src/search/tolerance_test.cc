// The tolerance controls: presets, intensity, labels, and the difference
// colours the result views draw.
#include "search/tolerance.h"

#include <gtest/gtest.h>

#include <functional>

namespace paravis {
namespace {

// Each case first sets intensity 40, so the expectations prove that a preset overwrites both
// positions and puts intensity back to 0; e.g. tag 4: 25 % of 767 = 191.75 → 192 and 5 % of 575 =
// 28.75 → 29.
TEST(Tolerance, PresetsGiveTheirTrackBarPositions) {
  const struct {
    int tag;
    int32_t color, disturbance;
    const char* label;
  } cases[] = {
      {1, 0, 0, " no tolerance "},
      {2, 77, 6, " small tolerance "},
      {3, 77, 12, " normal tolerance "},
      {4, 192, 29, " higher tolerance "},
      {5, 115, 86, " generally high tolerance "},
      {6, 153, 144, " high disturbance tolerance "},
      {7, 253, 19, " extremely high color tolerance "},
      {8, 46, 345, " extremely high disturbance tolerance "},
  };
  // One object serves all cases, so every preset must fully replace the state left by the one
  // before.
  tToleranceControls t;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    t.SetIntensity(40);
    t.ApplyPreset(c.tag);
    EXPECT_EQ(t.Color(), c.color);
    EXPECT_EQ(t.Disturbance(), c.disturbance);
    EXPECT_EQ(t.Intensity(), 0);
    EXPECT_EQ(t.NameLabel(), c.label);
    EXPECT_EQ(t.CheckedPreset(), c.tag);
  }
  // "user defined" keeps the positions.
  t.ApplyPreset(kPresetUserDefined);
  // These are tag 8's positions, left from the last case: 6 % of 767 = 46.02 → 46 and 60 % of 575
  // = 345.
  EXPECT_EQ(t.Color(), 46);
  EXPECT_EQ(t.Disturbance(), 345);
  EXPECT_EQ(t.NameLabel(), " user defined ");
  // Tag 9 is not in the table, so ApplyPreset throws.
  EXPECT_THROW(t.ApplyPreset(9), std::invalid_argument);
  EXPECT_EQ(FindPresetByName("extreme-disturbance")->tag, 8);
  // The user-defined entry has a null command-line name, so even its caption text finds nothing.
  EXPECT_EQ(FindPresetByName("user defined"), nullptr);
}

TEST(Tolerance, StartsWithSmallToleranceAndTrash75000) {
  tToleranceControls t;
  // 10 % of 767 = 76.7 → 77 and 1 % of 575 = 5.75 → 6.
  EXPECT_EQ(t.Color(), 77);
  EXPECT_EQ(t.Disturbance(), 6);
  EXPECT_EQ(t.TrashLabel(), "75000");
  EXPECT_EQ(t.ColorLabel(), "10.0 %");
  EXPECT_EQ(t.NameLabel(), " small tolerance ");
}

TEST(Tolerance, IntensityScalesFromTheBaseAndClamps) {
  tToleranceControls t;
  t.SetColor(500);
  t.SetDisturbance(100);
  // Base 500 and 100 doubled give 1000 (clamped) and 200; the bases are kept, so -100 later gives
  // 0 and 0 brings back 500 and 100.
  t.SetIntensity(100);
  EXPECT_EQ(t.Color(), 767);  // 1000 clamped
  EXPECT_EQ(t.Disturbance(), 200);
  EXPECT_EQ(t.IntensityLabel(), "100.0 %");
  t.SetIntensity(0);
  EXPECT_EQ(t.Color(), 500);
  EXPECT_EQ(t.Disturbance(), 100);
  t.SetIntensity(-100);
  EXPECT_EQ(t.Color(), 0);
  EXPECT_EQ(t.Disturbance(), 0);
  t.SetIntensity(-50);
  EXPECT_EQ(t.Color(), 250);
  EXPECT_EQ(t.Disturbance(), 50);
}

TEST(Tolerance, ManualMoveResetsIntensityAndBecomesUserDefined) {
  tToleranceControls t;
  // At intensity 30 the default 77 / 6 become 100 / 8; SetColor then replaces only the colour.
  t.SetIntensity(30);
  t.SetColor(300);
  EXPECT_EQ(t.Intensity(), 0);
  EXPECT_EQ(t.CheckedPreset(), kPresetUserDefined);
  EXPECT_EQ(t.NameLabel(), " user defined ");
  EXPECT_EQ(t.Disturbance(), 8);  // 6 x 1.3 = 7.8, kept from the intensity move
  t.SetTrash(5);
  // 5 lies below the 100..108000 range.
  EXPECT_EQ(t.Trash(), kTrashMin);
}

// A kept state comes back whole: the same positions and name, and a later
// intensity move scales from the same base.
TEST(Tolerance, RestoreBringsBackAKeptState) {
  // The four states cover the start-up preset, a plain preset, a preset with intensity and trash,
  // and a user-defined state whose colour is clamped.
  const std::function<void(tToleranceControls&)> states[] = {
      [](tToleranceControls&) {},
      [](tToleranceControls& t) { t.ApplyPreset(6); },
      [](tToleranceControls& t) {
        t.ApplyPreset(4);
        t.SetIntensity(-35);
        t.SetTrash(20000);
      },
      [](tToleranceControls& t) {
        t.SetColor(500);
        t.SetDisturbance(101);
        // Color() is 767 but BaseColor() stays 500, which is what Restore receives, so the
        // restored state scales the same way.
        t.SetIntensity(100);  // colour clamped at 767
      },
  };
  for (const auto& reach : states) {
    tToleranceControls kept;
    reach(kept);
    tToleranceControls back;
    // The kept state is passed in the same form a caller stores it: checked tag, base positions,
    // intensity, trash.
    back.Restore(kept.CheckedPreset(), kept.BaseColor(), kept.BaseDisturbance(), kept.Intensity(), kept.Trash());
    EXPECT_EQ(back.CheckedPreset(), kept.CheckedPreset());
    EXPECT_EQ(back.NameLabel(), kept.NameLabel());
    EXPECT_EQ(back.Color(), kept.Color());
    EXPECT_EQ(back.Disturbance(), kept.Disturbance());
    EXPECT_EQ(back.Intensity(), kept.Intensity());
    EXPECT_EQ(back.Trash(), kept.Trash());
    // A further intensity move compares the base ratios, which equal positions alone would not
    // show.
    kept.SetIntensity(-20);
    back.SetIntensity(-20);
    EXPECT_EQ(back.Color(), kept.Color());
    EXPECT_EQ(back.Disturbance(), kept.Disturbance());
  }
  tToleranceControls unknown;
  // 42 is no preset tag, so the restore falls back to the user-defined path with colour 100.
  unknown.Restore(42, 100, 50, 0, 75000);
  EXPECT_EQ(unknown.CheckedPreset(), kPresetUserDefined);
  EXPECT_EQ(unknown.Color(), 100);
}

TEST(Tolerance, PositionsRoundHalvesToEven) {
  // 1.5 % of 767 is 11.505, an ordinary round-up; the next two lines are exact halves that go to
  // the even neighbour.
  EXPECT_EQ(PercentToPosition(1.5, 767), 12);  // 11.505
  EXPECT_EQ(PercentToPosition(50, 767), 384);  // 383.5
  EXPECT_EQ(PercentToPosition(50, 575), 288);  // 287.5
}

TEST(DiffColors, BandsAndEnds) {
  const struct {
    int32_t difference;
    tRGB color;
  } cases[] = {
      {-1, {255, 255, 255}},  {0, {255, 255, 255}},    {1, {0, 255, 0}},        {18000, {128, 255, 0}},
      {36000, {255, 255, 0}}, {36001, {255, 255, 0}},  {54000, {255, 127, 0}},  {72000, {255, 0, 0}},
      {108000, {0, 0, 255}},  {108001, {255, 0, 255}}, {440640, {255, 0, 255}},
  };
  // The table fixes DiffToColor at the band edges: white up to 0, green at 1, yellow at 36000, red
  // at 72000, blue at 108000 and magenta above it.
  for (const auto& c : cases) EXPECT_EQ(DiffToColor(c.difference), c.color) << c.difference;
}

}  // namespace
}  // namespace paravis
