// Settings, engine host specifications, the extended scan properties and
// the statistics texts.
#include "scan/settings.h"

#include <gtest/gtest.h>

#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "scan/esp.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

// An empty list reads back as the single default entry "*" with two clients; a list that is set
// later replaces the stored one as a whole, so entries from a longer list do not survive a shorter
// one.
TEST(EngineHostsTest, DefaultIsThisComputerWithTwoClientsAndTheListRoundTrips) {
  SetZWSERVERs({});
  EXPECT_EQ(GetZWSERVERs(), (std::vector<tZWServer>{{"*", 2, {}, {}}}));
  const std::vector<tZWServer> list = {{"*", 3, {}, {}, {}},
                                       {"nas:47020", 0, "/t/token", "", {"/home/me/Pictures", "/mnt/pictures"}},
                                       {"[::1]:5", 1, {}, "/ca", {}}};
  SetZWSERVERs(list);
  EXPECT_EQ(GetZWSERVERs(), list);
  // The second entry of the list is stored under the subkey B, with its host under the value Host.
  EXPECT_EQ(ReadRegValue("ZWSERVERs/B", "Host", ""), "nas:47020");
  SetZWSERVERs({{"b", 1, {}, {}}});
  EXPECT_EQ(GetZWSERVERs().size(), 1u) << "old subkeys are removed";
}

TEST(EngineHostsTest, ParsesSpecifications) {
  struct Case {
    const char* host_spec;
    const char* host;  // nullptr: malformed
    int count;
    tPathMap map = {};
  };
  // Trailing slashes of a map are dropped ("/a/" becomes "/a"), a map needs two absolute parts
  // without "..", and "*" takes no map. A count of 11 is refused, and so are an empty count, an
  // empty host, a bare IPv6 address, and ports 0 and 70000.
  const Case cases[] = {
      {"nas:47020=2,map=/home/me/Pictures:/mnt/pictures", "nas:47020", 2, {"/home/me/Pictures", "/mnt/pictures"}},
      {"nas,map=/a/:/", "nas", 2, {"/a", "/"}},
      {"nas=1,map=/a", nullptr, 0},
      {"nas=1,map=a:/b", nullptr, 0},
      {"nas=1,map=/a/../b:/c", nullptr, 0},
      {"*=2,map=/a:/b", nullptr, 0},
      {"*", "*", 2},
      {"*=4", "*", 4},
      {"nas", "nas", 2},
      {"nas:47020=3", "nas:47020", 3},
      {"[::1]:47020", "[::1]:47020", 2},
      {"[::1]=1", "[::1]", 1},
      {"h=0", "h", 0},
      {"h=11", nullptr, 0},
      {"h=", nullptr, 0},
      {"=2", nullptr, 0},
      {"::1", nullptr, 0},
      {"h:0", nullptr, 0},
      {"h:70000", nullptr, 0},
      {"[::1", nullptr, 0},
      {"h:", nullptr, 0},
  };
  for (const Case& c : cases) {
    if (!c.host) {
      EXPECT_THROW(ParseEngineSpec(c.host_spec), std::invalid_argument) << c.host_spec;
      continue;
    }
    tZWServer s = ParseEngineSpec(c.host_spec);
    EXPECT_EQ(s.host, c.host) << c.host_spec;
    EXPECT_EQ(s.count, c.count) << c.host_spec;
    EXPECT_EQ(s.map, c.map) << c.host_spec;
    // Every accepted specification must come back unchanged after being written as text and parsed
    // again.
    EXPECT_EQ(ParseEngineSpec(EngineSpecText(s)), s) << c.host_spec;
  }
}

// Only paths strictly below the local folder are mapped, and the match stops at a path component.
TEST(EngineHostsTest, AMapSendsOnlyFilesBelowItsLocalFolder) {
  const tPathMap map{"/home/me/Pictures", "/mnt/pictures"};
  EXPECT_EQ(MapPath(map, "/home/me/Pictures/a/b.jpg"), "/mnt/pictures/a/b.jpg");
  EXPECT_EQ(MapPath(map, "/home/me/Pictures"), std::nullopt);
  // "PicturesOld" shares the prefix "Pictures" but is not below that folder, so it is not mapped.
  EXPECT_EQ(MapPath(map, "/home/me/PicturesOld/b.jpg"), std::nullopt);
  EXPECT_EQ(MapPath(map, "/home/me/b.jpg"), std::nullopt);
  EXPECT_EQ(MapPath({}, "/home/me/Pictures/b.jpg"), std::nullopt);
  // A root-to-root map passes paths through unchanged; mapping "/data" to "/" must not produce a
  // double slash.
  EXPECT_EQ(MapPath({"/", "/"}, "/x/y.jpg"), "/x/y.jpg");
  EXPECT_EQ(MapPath({"/data", "/"}, "/data/y.jpg"), "/y.jpg");
}

TEST(FilingOptionsTest, DefaultFolderIsBelowTheDataHome) {
  const tFilingOptions o = LoadFilingOptions();
  EXPECT_FALSE(o.move_failed_files);
  // The test relies on XDG_DATA_HOME being set in the environment of the test run.
  EXPECT_EQ(o.failed_files_dir, std::string(std::getenv("XDG_DATA_HOME")) + "/Paravis/Faulty Pictures/");
  SaveFilingOptions({true, "/x/y/"});
  EXPECT_TRUE(LoadFilingOptions().move_failed_files);
  EXPECT_EQ(LoadFilingOptions().failed_files_dir, "/x/y/");
}

TEST(ESPTest, ValidationByPixelsAndByDimensions) {
  tESP pixels;  // defaults: 120 x 90, pixel check
  pixels.enabled = true;
  tESP xy = pixels;
  xy.use_pixel = false;
  xy.use_xy = true;
  tESP off;
  off.enabled = false;
  struct Case {
    uint32_t w, h;
    bool by_pixels;
  };
  // The pixel check compares width times height with 120 * 90 = 10800. For example, 100x100 gives
  // 10000 and fails, 200x60 gives 12000 and passes, and 119x90 gives 10710 and fails. 4e9 x 4e9
  // needs a 64-bit product.
  const Case cases[] = {
      {100, 100, false}, {200, 60, true}, {120, 90, true}, {119, 90, false}, {4000000000u, 4000000000u, true}};
  for (const Case& c : cases) {
    TGraphicInfo info{TGraphicType::JPEG, c.w, c.h, 24};
    EXPECT_EQ(ValidateESP(pixels, info), c.by_pixels) << c.w << "x" << c.h;
    EXPECT_TRUE(ValidateESP(off, info));
  }
  // The dimension check tests each side on its own: 100x100 fails on width (100 < 120), and 200x60
  // fails on height (60 < 90).
  EXPECT_FALSE(ValidateESP(xy, {TGraphicType::JPEG, 100, 100, 24}));
  EXPECT_FALSE(ValidateESP(xy, {TGraphicType::JPEG, 200, 60, 24}));
  EXPECT_TRUE(ValidateESP(xy, {TGraphicType::JPEG, 120, 90, 24}));
  // The product of large minimums does not overflow.
  tESP big = pixels;
  // The minimum is 100000 * 100000 = 1e10. Truncated to 32 bits it would be 1410065408, which
  // 50000 * 50000 = 2.5e9 would exceed, so the expected false shows the full product is kept.
  big.SetSize(100000, 100000);
  EXPECT_FALSE(ValidateESP(big, {TGraphicType::JPEG, 50000, 50000, 24}));
}

TEST(ESPTest, StoredValuesRoundTrip) {
  tESP e = LoadESP();
  // 10800 is the default 120 x 90.
  EXPECT_EQ(e.min_pixels, 10800);
  EXPECT_TRUE(e.use_pixel);
  e.SetSize(30, 40);
  e.use_xy = true;
  e.use_pixel = false;
  SaveESP(e);
  tESP back = LoadESP();
  // 30 * 40 = 1200.
  EXPECT_EQ(back.min_pixels, 1200);
  EXPECT_TRUE(back.use_xy);
  EXPECT_FALSE(back.use_pixel);
  // enabled was never set on e, so it reads back off.
  EXPECT_FALSE(back.enabled);
}

TEST(ESPTest, ApplyRemovesFailingRecordsAndRefusesReadOnly) {
  testing::tTempDir dir;
  const std::string db_file = (dir.path() / "a.pvi").string();
  std::vector<testing::tTestRecord> records;
  // Against the default 10800 pixels, 100x100 and 10x10 fail while 200x60 and 120x90 pass.
  const std::pair<uint32_t, uint32_t> sizes[] = {{100, 100}, {200, 60}, {120, 90}, {10, 10}};
  uint8_t seed = 1;
  for (auto [w, h] : sizes) {
    testing::tTestRecord r;
    r.path = dir.WriteFile(std::to_string(w) + "x" + std::to_string(h) + ".jpg", "x").string();
    r.info = {TGraphicType::JPEG, w, h, 24};
    r.seed = seed++;
    records.push_back(r);
  }
  testing::CreateDatabase(db_file, records);
  tESP esp;
  esp.enabled = true;
  {
    tPVI ro(db_file, {.read_only = true, .validate = [esp](const TGraphicInfo& i) { return ValidateESP(esp, i); }});
    // A read-only database refuses the removal with EInfMsg and keeps all four records.
    EXPECT_THROW(ApplyESP(ro), EInfMsg);
    EXPECT_EQ(ro.GetCount(), 4);
  }
  tPVI db(db_file, {.validate = [esp](const TGraphicInfo& i) { return ValidateESP(esp, i); }});
  EXPECT_EQ(ApplyESP(db), 2);
  auto reopened = testing::OpenForReading(db_file);
  ASSERT_EQ(reopened->GetCount(), 2);
  for (const auto& item : reopened->Items()) EXPECT_GE(uint64_t(item->info.width) * item->info.height, 10800u);
}

TEST(ScanStatisticsTest, CaptionsDurationAndAmounts) {
  // Times are in days, so 26/24 of a day is 26 hours, shown as 1 day and 2 hours.
  EXPECT_EQ(FormatDuration(45000.0, 45000.0 + 26.0 / 24.0), "1 day(s), 02:00:00");
  EXPECT_EQ(FormatNumber(1234567.891), "1,234,567.89");
  EXPECT_EQ(FormatNumber(0), "0.00");
  tScanStatistics s;
  s.start = 45000.0;
  // 10/86400 of a day is ten seconds.
  s.stop = 45000.0 + 10.0 / 86400.0;
  s.files_found = 7;
  s.picture_files = 5;
  s.added = 3;
  s.updated = 1;
  s.failed = 1;
  s.work_total = 349525 * 3 * 1024;  // ~3072 MB
  s.read_by_engine = 3;
  s.uploaded = 1;
  const auto lines = ScanStatisticsLines(s);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0].first, "Start :");
  EXPECT_EQ(lines[2].second, "0 day(s), 00:00:10");
  EXPECT_EQ(lines[8], (std::pair<std::string, std::string>{"analyzed pictures :", "4"}));
  EXPECT_EQ(lines[9], (std::pair<std::string, std::string>{"read by the engines :", "3"}));
  EXPECT_EQ(lines[10], (std::pair<std::string, std::string>{"sent to the engines :", "1"}));
  EXPECT_EQ(lines[11].second, "3.00");
  EXPECT_EQ(lines[12].first, "analyze speed [MB/s] :");
  // 3072 MB over the ten seconds of the run gives 307.20 MB/s.
  EXPECT_EQ(lines[12].second, "307.20");

  // The local clock went back an hour during the run (end of summer time):
  // the duration and the speed come from the monotonic measurement.
  s.stop = s.start - 1.0 / 24.0 + 10.0 / 86400.0;
  s.seconds = 10.0;
  const auto across_dst = ScanStatisticsLines(s);
  EXPECT_EQ(across_dst[2].second, "0 day(s), 00:00:10");
  EXPECT_EQ(across_dst[12].second, "307.20");
  // Once seconds is set, the duration follows it rather than stop minus start: 26 hours again
  // gives 1 day, 02:00:00.
  s.seconds = 26 * 3600.0;
  EXPECT_EQ(ScanStatisticsLines(s)[2].second, "1 day(s), 02:00:00");
}

}  // namespace
}  // namespace paravis
