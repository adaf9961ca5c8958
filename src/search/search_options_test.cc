// The search with turned thumbs and with brightness only: the orientations
// of the square, turned and mirrored copies of photos, unrelated photos,
// greyscale and tinted copies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/testing/photo_maker.h"
#include "imaging/bmp_utils.h"
#include "imaging/graphic_loader.h"
#include "search/pattern_variants.h"
#include "search/search_test_util.h"
#include "search/testing/search_thumbs.h"
#include "search/tolerance.h"

namespace paravis {
namespace {

using ::testing::ElementsAre;
using testing::tRec;
using testing::tTestDb;

tSearchParams Preset(int tag) {
  tToleranceControls t;
  t.ApplyPreset(tag);
  tSearchParams p;
  p.color_tolerance = t.Color();
  p.disturbance_tolerance = t.Disturbance();
  return p;
}

tBitmap24 Fixture(const char* name) {
  auto picture = LoadGenericGraphic(std::string(PARAVIS_TESTDATA "/") + name, true);
  return picture->bitmap;
}

/// Photos of several kinds: two fixtures and two generated photos.
const std::vector<std::pair<std::string, tBitmap24>>& Photos() {
  static const std::vector<std::pair<std::string, tBitmap24>> photos = {
      {"jpeg.jpg", Fixture("formats/jpeg.jpg")},
      {"framed_photo.bmp", Fixture("thumbs/framed_photo.bmp")},
      {"generated 1", testing::MakePhotoLikeBitmap(400, 300, 5)},
      {"generated 2", testing::MakePhotoLikeBitmap(333, 517, 17)},
  };
  return photos;
}

std::string Pixel(const tBitmap24& b, uint32_t x, uint32_t y) { return std::to_string(b.Pixel(x, y)[0]); }

TEST(PatternVariants, TheEightOrientationsOfTheSquare) {
  // A 3 x 2 picture whose pixels are numbered 1..6 row by row:
  //   1 2 3
  //   4 5 6
  tBitmap24 b(3, 2);
  for (uint32_t i = 0; i < 6; ++i) std::fill_n(b.Pixel(i % 3, i / 3), 3, uint8_t(i + 1));
  struct Case {
    tOrientation o;
    const char* name;
    std::vector<std::string> rows;
  } cases[] = {
      {tOrientation::Normal, "0", {"123", "456"}},
      {tOrientation::Turn90, "90", {"41", "52", "63"}},
      {tOrientation::Turn180, "180", {"654", "321"}},
      {tOrientation::Turn270, "270", {"36", "25", "14"}},
      {tOrientation::Mirrored, "mirrored", {"321", "654"}},
      {tOrientation::Mirrored90, "mirrored-90", {"63", "52", "41"}},
      {tOrientation::Mirrored180, "mirrored-180", {"456", "123"}},
      {tOrientation::Mirrored270, "mirrored-270", {"14", "25", "36"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tBitmap24 t = OrientBitmap(b, c.o);
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < t.height(); ++y) {
      rows.emplace_back();
      for (uint32_t x = 0; x < t.width(); ++x) rows.back() += Pixel(t, x, y);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_STREQ(OrientationName(c.o), c.name);
    EXPECT_EQ(OrientationFromName(c.name), c.o);

    // A pattern turns as a picture does.
    const tBitmap24 photo = testing::ThumbOf(Photos()[2].second);
    tPatternBytes bytes;
    std::copy(photo.pixels().begin(), photo.pixels().end(), bytes.begin());
    const tPatternBytes turned = OrientPattern(bytes, c.o);
    EXPECT_TRUE(std::equal(turned.begin(), turned.end(), OrientBitmap(photo, c.o).pixels().begin()));
  }
  EXPECT_EQ(OrientationFromName("45"), std::nullopt);
}

TEST(OrientationTurns, CombineAndInverseAgreeWithTurningABitmap) {
  // 3 x 2 pixels, each of its own colour: no turn maps it onto itself.
  tBitmap24 picture(3, 2);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) picture.Pixel(x, y)[0] = uint8_t(1 + x + 3 * y);
  auto same = [](const tBitmap24& a, const tBitmap24& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
  };
  for (int a = 0; a < kOrientations; ++a) {
    const auto first = tOrientation(a);
    const tBitmap24 turned = OrientBitmap(picture, first);
    EXPECT_TRUE(same(OrientBitmap(turned, InverseOrientation(first)), picture)) << a;
    for (int b = 0; b < kOrientations; ++b) {
      const auto then = tOrientation(b);
      EXPECT_TRUE(same(OrientBitmap(picture, CombineOrientations(first, then)), OrientBitmap(turned, then)))
          << a << " then " << b;
      // A copy lying as `first`, shown turned to lie as the reference `then`.
      EXPECT_TRUE(same(OrientBitmap(turned, MatchingTurn(then, first)), OrientBitmap(picture, then)))
          << "copy " << a << ", reference " << b;
    }
  }
}

std::vector<std::string> Rows(const testing::tSnapshot& s, const tTestDb& t) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < s.rows.size(); ++i) {
    std::string row = s.rows[i].substr(0, s.rows[i].rfind('|'));
    rows.push_back(row.substr(t.Path("").size()) + "|" + std::to_string(s.orientations[i]));
  }
  return rows;
}

// A picture turned or mirrored (the whole picture, then made into a thumb
// by the scaling job) matches its original in exactly that orientation.
TEST(SearchOptions, TurnedAndMirroredPhotosMatchInTheirOrientation) {
  for (const auto& [name, photo] : Photos()) {
    const tBitmap24 original = testing::ThumbOf(photo);
    for (int o = 1; o < kOrientations; ++o) {
      SCOPED_TRACE(name + " " + OrientationName(tOrientation(o)));
      tTestDb t({{"a", original}, {"b", testing::ThumbOf(OrientBitmap(photo, tOrientation(o)))}});
      tSearchParams p = Preset(3);  // normal tolerance
      p.orientations = true;
      for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast}) {
        const auto s = testing::Search(t.db(), p, method);
        const auto rows = Rows(s, t);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], "a|1|-1|0");
        EXPECT_EQ(rows[1].substr(0, 4), "b|1|");
        EXPECT_EQ(s.orientations[1], o);
      }
      // The grouped view measures as the search did.
      const auto blocks = testing::Search(t.db(), p, tSearchMethod::Reference);
      TGroupedThumbList grouped;
      std::string message;
      t.db().SetIntGroupSecondOrder(SortOrderType::sotPath);
      GetRegroupedList(t.db(), grouped, message, {}, &p);
      ASSERT_EQ(grouped.Count(), 2);
      EXPECT_EQ(grouped.Objects(1)->Orientation(), o);
      EXPECT_EQ(blocks.rows[1], grouped.Strings(1) + "|1|" + std::to_string(grouped.Objects(1)->Difference()) + "|" +
                                    grouped.Objects(1)->GetFileName());
    }
  }
}

// Pictures of different scenes match in no orientation: the photos and the
// generated windows of photos that the search tests use.
TEST(SearchOptions, UnrelatedPicturesMatchInNoOrientation) {
  std::vector<tRec> records;
  for (const auto& [name, photo] : Photos()) records.push_back({name, testing::ThumbOf(photo)});
  for (const auto& thumb : testing::MakeSearchThumbs(60, 424242, 0.0))
    records.push_back({"w" + std::to_string(records.size()), thumb.thumb});
  tTestDb t(records);
  for (int tag : {2, 3, 4}) {
    SCOPED_TRACE(tag);
    tSearchParams p = Preset(tag);
    p.orientations = true;
    for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast})
      EXPECT_THAT(Rows(testing::Search(t.db(), p, method), t), ElementsAre());
  }
}

tBitmap24 Greyscale(tBitmap24 b) {
  for (size_t i = 0; i < b.pixels().size(); i += 3) RGB2Bright(b.pixels().data() + i);
  return b;
}

/// A sepia tint of the brightness.
tBitmap24 Tinted(tBitmap24 b) {
  for (size_t i = 0; i < b.pixels().size(); i += 3) {
    uint8_t* px = b.pixels().data() + i;
    RGB2Bright(px);
    px[0] = uint8_t(px[0] * 0.55);
    px[1] = uint8_t(px[1] * 0.8);
  }
  return b;
}

// Not the red and black drawing among the photos: the levels of the scaling
// job stretch its nearly empty green and blue channels, so the brightness of
// its thumb has little to do with that of its grey copy's thumb.
TEST(SearchOptions, GreyscaleAndTintedCopiesMatchTheirOriginalOnBrightness) {
  for (const auto& [name, photo] : Photos()) {
    if (name == "jpeg.jpg") continue;
    for (bool tinted : {false, true}) {
      SCOPED_TRACE(name + (tinted ? " tinted" : " greyscale"));
      tTestDb t({{"a", testing::ThumbOf(photo)}, {"b", testing::ThumbOf(tinted ? Tinted(photo) : Greyscale(photo))}});
      tSearchParams p = Preset(5);  // generally high tolerance
      for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast}) {
        p.ignore_colour = false;
        EXPECT_THAT(Rows(testing::Search(t.db(), p, method), t), ElementsAre());
        p.ignore_colour = true;
        const auto s = testing::Search(t.db(), p, method);
        EXPECT_THAT(Rows(s, t), ElementsAre("a|1|-1|0", ::testing::StartsWith("b|1|")));
      }
    }
  }
}

// On brightness a pixel differs by three times its brightness difference.
TEST(SearchOptions, BrightnessDifferenceCountsThreeTimes) {
  tBitmap24 red(24, 24), grey(24, 24);
  for (size_t i = 0; i < red.pixels().size(); i += 3) {
    red.pixels()[i + 2] = 200;                     // brightness 77 x 200 >> 8 = 60
    std::fill_n(grey.pixels().data() + i, 3, 50);  // brightness 50
  }
  tTestDb t({{"a", red}, {"b", grey}});
  tSearchParams p;
  p.ignore_colour = true;
  p.color_tolerance = 30;  // 3 x 10: not disturbed
  p.disturbance_tolerance = 0;
  p.trash_threshold = 576 * 30;
  for (auto method : {tSearchMethod::Reference, tSearchMethod::Fast}) {
    EXPECT_THAT(Rows(testing::Search(t.db(), p, method), t), ElementsAre("a|1|-1|0", "b|1|17280|0"));
    p.trash_threshold = 576 * 30 - 1;
    EXPECT_THAT(Rows(testing::Search(t.db(), p, method), t), ElementsAre());
    p.trash_threshold = 576 * 30;
  }
}

}  // namespace
}  // namespace paravis
