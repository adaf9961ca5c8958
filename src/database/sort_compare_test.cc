/*
 * Tests pattern comparison (MusterVergleichen, PatternDifference), the colour bands of DiffToColor
 * and tPVI::Sortieren. Pattern gives a uniform tMusterMem whose pixels are set under row locks.
 * SortTest writes one database file per Open, opens it read-only without existence checks, and
 * counts sorts through the progress callback (kind 1 with a positive maximum), so a test can tell
 * a performed sort from a skipped one.
 */
#include <gtest/gtest.h>

#include <climits>

#include "database/crc_repository.h"
#include "database/pattern_compare.h"
#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::CreateDatabase;
using testing::tTestRecord;

// ---- MusterVergleichen and DiffToColor ----

struct Pattern {
  tMusterMem m;
  explicit Pattern(uint8_t fill) {
    std::vector<uint8_t> bytes(kPatternBytes, fill);
    m.AssignFromThumbData(bytes.data());
  }
  // Rows hold 24 pixels of 3 bytes in blue, green, red order: pixel 500 is row 20, column 20,
  // bytes 60 to 62 of that row.
  void SetPixel(int pixel, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* row = m.LockMusterRow(pixel / 24);
    row[pixel % 24 * 3] = b;
    row[pixel % 24 * 3 + 1] = g;
    row[pixel % 24 * 3 + 2] = r;
    m.UnLockMusterRow(pixel / 24);
  }
};

TEST(MusterVergleichenTest, LimitsAreStrictAndDisturbanceIsTestedFirst) {
  Pattern a(100), b(100);
  // Three pixels differ: 30 (10 per channel), 30, and 600 at pixel 500.
  b.SetPixel(0, 110, 110, 110);
  b.SetPixel(1, 90, 90, 90);
  b.SetPixel(500, 100, 0, 200);  // 0 + 100 + 100 = 200
  struct Case {
    const char* name;
    int32_t color, trash, disturb;
    bool similar;
    int32_t difference;
  };
  // The difference sums channel distances: 30 + 30 + 200 = 260. Limits are strict: colour 200
  // disturbs no pixel, colour 29 disturbs all three, so tolerance 3 passes and 2 fails. A failing
  // call reports the sum reached so far, 30 when pixel 0 already fails.
  const Case cases[] = {
      {"no limits", 767, INT32_MAX, 575, true, 260},
      {"colour equal to the pixel difference is not disturbed", 200, INT32_MAX, 0, true, 260},
      {"colour 0, disturbance 0: the first differing pixel fails", 0, INT32_MAX, 0, false, 30},
      {"disturbed count equal to the tolerance passes", 29, INT32_MAX, 3, true, 260},
      {"one disturbed pixel too many", 29, INT32_MAX, 2, false, 260},
      {"difference equal to the trash threshold passes", 767, 260, 575, true, 260},
      {"trash threshold one below", 767, 259, 575, false, 260},
      {"disturbance before trash on the same pixel", 0, 10, 0, false, 30},
  };
  for (const Case& c : cases) {
    // Preset to a value no comparison yields, so each case must write its own result.
    int32_t diff = -5;
    EXPECT_EQ(MusterVergleichen(a.m, b.m, c.color, diff, c.trash, c.disturb), c.similar) << c.name;
    EXPECT_EQ(diff, c.difference) << c.name;
  }
  int32_t diff = -1;
  // Identical patterns pass even with every limit 0, since no pixel differs.
  EXPECT_TRUE(MusterVergleichen(a.m, a.m, 0, diff, 0, 0));
  EXPECT_EQ(diff, 0);
  EXPECT_EQ(a.m.Collection().OpenLocks(), 0) << "every row lock is released, also on an early stop";
  Pattern black(0), white(255);
  // Black against white: 576 pixels x 3 channels x 255 = 440640, the largest possible difference.
  EXPECT_EQ(PatternDifference(black.m, white.m), 440640);
}

TEST(DiffToColorTest, BandsAndEdges) {
  // Edges are checked on both sides: 36000 and 36001 are both yellow, while 108000 is blue and
  // 108001 magenta, as is 440640.
  const std::pair<int32_t, tRGB> cases[] = {
      {-1, {255, 255, 255}},   {0, {255, 255, 255}},    {18000, {128, 255, 0}}, {36000, {255, 255, 0}},
      {36001, {255, 255, 0}},  {54000, {255, 127, 0}},  {72000, {255, 0, 0}},   {108000, {0, 0, 255}},
      {108001, {255, 0, 255}}, {440640, {255, 0, 255}}, {1, {0, 255, 0}},
  };
  for (const auto& [diff, rgb] : cases) {
    tRGB got = DiffToColor(diff);
    EXPECT_EQ(got, rgb) << diff << ": got " << int(got.red) << "," << int(got.green) << "," << int(got.blue);
  }
}

// ---- Sortieren ----

class SortTest : public ::testing::Test {
 protected:
  // A fresh numbered file per call lets one test open several databases.
  std::unique_ptr<tPVI> Open(const std::vector<tTestRecord>& records) {
    const std::string file = (tmp_.path() / ("db" + std::to_string(++n_) + ".pvi")).string();
    CreateDatabase(file, records);
    return std::make_unique<tPVI>(file, tPVIOptions{.read_only = true,
                                                    .skip_existence_check = true,
                                                    .progress = [this](uint8_t kind, bool&, int64_t, int64_t max) {
                                                      if (kind == 1 && max > 0) ++sorts_;
                                                    }});
  }
  // Also checks that each record's index equals its position, which every sort must rewrite.
  static std::vector<std::string> Paths(tPVI& db) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < db.GetCount(); ++i) {
      EXPECT_EQ(db.Item(i).index, i);
      out.push_back(db.Item(i).GetFN());
    }
    return out;
  }
  testing::tTempDir tmp_;
  int n_ = 0;
  int sorts_ = 0;
};

TEST_F(SortTest, OrdersCompareUnsignedAndEndInPathOrder) {
  const TGraphicInfo jpeg_small{TGraphicType::JPEG, 100, 100, 24}, png_big{TGraphicType::PNG, 2000, 2000, 24};
  auto db = Open({
      {.path = "/p/b.jpg", .file_size = 1000, .crc = 4294967295u, .file_date = 2.0, .info = jpeg_small},
      {.path = "/p/a.png", .file_size = 3000000000u, .crc = 1, .file_date = 1.0, .info = png_big},
      {.path = "/p/C.jpg", .file_size = 2000, .crc = 1, .file_date = 2.0, .info = jpeg_small},
  });
  struct Case {
    SortOrderType order;
    std::vector<std::string> want;
  };
  // Size sorts descending and unsigned: 3000000000 would be negative as int32. CRC sorts ascending
  // unsigned, so 4294967295 goes last; ties in CRC or date fall back to path order.
  const Case cases[] = {
      {SortOrderType::sotPath, {"/p/a.png", "/p/b.jpg", "/p/C.jpg"}},
      {SortOrderType::sotFileSize, {"/p/a.png", "/p/C.jpg", "/p/b.jpg"}},
      {SortOrderType::sotCRC, {"/p/a.png", "/p/C.jpg", "/p/b.jpg"}},
      {SortOrderType::sotDate, {"/p/a.png", "/p/b.jpg", "/p/C.jpg"}},
      {SortOrderType::sotPicDim, {"/p/C.jpg", "/p/b.jpg", "/p/a.png"}},  // type, then the larger file
  };
  for (const Case& c : cases) {
    db->Sortieren(c.order);
    EXPECT_EQ(Paths(*db), c.want) << int(c.order);
  }
  // Records in the CRC repository come first.
  tCRCList repo((tmp_.path() / "crc.dat").string(), "");
  // Registers b.jpg's (CRC, size) pair, so that record leads the CRC order and caches its
  // membership as 1.
  repo.AddCRC(4294967295u, 1000);
  SetCRCRepository(&repo);
  db->Sortieren(SortOrderType::sotCRC);
  SetCRCRepository(nullptr);
  EXPECT_EQ(Paths(*db), (std::vector<std::string>{"/p/b.jpg", "/p/a.png", "/p/C.jpg"}));
  EXPECT_EQ(db->Item(0).crc_cache, 1);
  // An order value outside the enumeration is refused.
  EXPECT_THROW(db->Sortieren(SortOrderType(8)), std::invalid_argument);
}

TEST_F(SortTest, SkipsASortThatIsNotNeededButNeverAnInboundOne) {
  auto db = Open({{.path = "/x/1.jpg"}, {.path = "/a/2.jpg"}, {.path = "/m/3.jpg"}});
  db->Sortieren(SortOrderType::sotPath);
  db->Sortieren(SortOrderType::sotPath);
  // The second path sort is skipped, as the list is already in that order.
  EXPECT_EQ(sorts_, 1);
  // Inbound without priority directories is the path order.
  db->Sortieren(SortOrderType::sotPathInbound);
  EXPECT_EQ(sorts_, 1);
  EXPECT_FALSE(db->NeedsSort());
  const int32_t x = db->DirList().FindPath("/x/"), m = db->DirList().FindPath("/m/");
  // With /x/ as priority directory the inbound order differs from path order, so the sort runs;
  // the other records keep path order.
  db->Sortieren(SortOrderType::sotPathInbound, {x});
  EXPECT_EQ(Paths(*db), (std::vector<std::string>{"/x/1.jpg", "/a/2.jpg", "/m/3.jpg"}));
  db->Sortieren(SortOrderType::sotPathInbound, {m});
  EXPECT_EQ(Paths(*db), (std::vector<std::string>{"/m/3.jpg", "/a/2.jpg", "/x/1.jpg"}));
  EXPECT_EQ(sorts_, 3);
  db->Sortieren(SortOrderType::sotPath);
  // Group order: numbered groups first, then the second order inside.
  db->Item(2).group_id = 1;  // /x
  // After the path sort, item 0 is /a, 1 is /m and 2 is /x; the two numbered records lead, /m
  // stays last.
  db->Item(0).group_id = 1;  // /a
  db->SetIntGroupSecondOrder(SortOrderType::sotPath);
  db->Sortieren(SortOrderType::sotIntGroup);
  EXPECT_EQ(Paths(*db), (std::vector<std::string>{"/a/2.jpg", "/x/1.jpg", "/m/3.jpg"}));
}

}  // namespace
}  // namespace paravis
