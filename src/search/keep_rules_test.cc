/*
 * Tests keep-rule planning and marking against real databases built in a temporary folder.
 * KeepRulesTest writes the files of each case into a folder of its own, then builds a database and
 * a grouped list whose side alternates between groups. It marks through PlanKeep and ApplyKeepPlan
 * and checks which rows stay unmarked. GeneratedPicturesTest writes real JPEG and PNG files, some
 * with camera tags, to exercise quality measurement and its cache file. The last test checks that
 * deleting or moving marked files leaves reference pictures in place, however they were marked.
 */
#include "search/keep_rules.h"

#include <gtest/gtest.h>
#include <png.h>

#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>

#include "database/testing/pvi_builder.h"
#include "engine/testing/photo_maker.h"
#include "imaging/codecs/jpeg_encoder.h"
#include "imaging/crc32.h"
#include "search/duplicate_search.h"
#include "support/einfmsg.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;
using testing::tTestRecord;

/// File operations that delete and move at once.
class DirectFileOperations : public tFileOperations {
 public:
  // The guard is asked first for every file; an objection is recorded in `errors` and that file is
  // skipped. The run returns true either way, so refusals show only in `errors`. Move and copy
  // keep the file name under `destination`.
  bool Run(tFileOperationMode mode, const std::vector<std::string>& files, const std::string& destination, bool,
           const std::string&, tObjectOwningStringList& errors, const tFileGuard& guard) override {
    for (const auto& f : files) {
      if (std::string objection = GuardSays(guard, f); !objection.empty()) {
        errors.Add(objection);
        continue;
      }
      if (mode == tFileOperationMode::Delete) fs::remove(f);
      if (mode == tFileOperationMode::Move) fs::rename(f, fs::path(destination) / fs::path(f).filename());
      if (mode == tFileOperationMode::Copy) fs::copy_file(f, fs::path(destination) / fs::path(f).filename());
    }
    return true;
  }
};

/// One picture of a case: its name below the folder and its record fields.
struct tPic {
  // Relative to the case folder and may include subfolders, e.g. "Phone/a.jpg".
  std::string name;
  // Recorded only when `content` is empty; otherwise the real content length is recorded.
  uint32_t size = 1000;
  // A lower value is an older date, which the date criterion prefers.
  double date = 45000;
  uint32_t width = 100, height = 100;
  TGraphicType type = TGraphicType::JPEG;
  std::string content = {};  ///< empty: "picture " and the name
};

tKeepOptions Rules(std::string_view text) {
  tKeepOptions o;
  // The lose-name patterns stay at their defaults unless a case sets them.
  o.rules = ParseKeepRules(text);
  return o;
}

class KeepRulesTest : public ::testing::Test {
 public:
  // Each case has its own folder, so files and the database of earlier cases do not interfere.
  std::string Path(const std::string& name) const { return (tmp_.path() / case_ / name).string(); }
  // Looks up the record by full path; the name must be in the current case's database.
  tPVItem* Find(const std::string& name) const { return &db_->Item(db_->ItemIndexOfFileName(Path(name))); }
  /// A folder of its own for the next case of a table.
  void NewCase() { case_ = "case" + std::to_string(++cases_); }

  /// A database of `groups` (pictures as given; files made), opened for
  /// reading, and its grouped list: one run of equal side per group.
  void Build(const std::vector<std::vector<tPic>>& groups) {
    std::vector<tTestRecord> records;
    for (const auto& g : groups)
      for (const tPic& p : g) {
        // The default content includes the name, so no two default files have equal contents.
        tmp_.WriteFile(case_ + "/" + p.name, p.content.empty() ? "picture " + p.name : p.content);
        // For default content the record carries `size` rather than the file's length, which lets
        // the size and quality cases choose sizes freely.
        records.push_back({.path = Path(p.name),
                           .file_size = p.content.empty() ? p.size : uint32_t(p.content.size()),
                           .crc = CalcCRC(Path(p.name)),
                           .file_date = p.date,
                           .info = {p.type, p.width, p.height, 24}});
      }
    testing::CreateDatabase(Path("db.pvi"), records);
    db_ = testing::OpenForReading(Path("db.pvi"));
    list_ = std::make_unique<TGroupedThumbList>();
    uint8_t side = 0;
    for (const auto& g : groups) {
      for (const tPic& p : g) {
        // Every row of a group gets the same side, which is what makes it a run for PlanKeep and
        // Overkill.
        list_->Add(p.name, std::make_unique<tThumb>(Find(p.name), side, 0));
      }
      // Alternating 0 and 1 is enough, since groups are runs of equal side and only neighbouring
      // groups must differ.
      side ^= 1;
    }
  }

  /// The names of the marked rows, in row order.
  std::vector<std::string> Marked() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list_->Count(); ++i)
      if (list_->Objects(i)->GetDeletionMark()) names.push_back(list_->Strings(i));
    return names;
  }

  /// The unmarked rows, joined by '+'.
  std::string Keeper() const {
    std::string kept;
    // Yields an empty string when every row is marked.
    for (int32_t i = 0; i < list_->Count(); ++i)
      if (!list_->Objects(i)->GetDeletionMark()) kept += (kept.empty() ? "" : "+") + list_->Strings(i);
    return kept;
  }

  tKeepPlan Mark(const tKeepOptions& options) {
    // Each call uses a fresh cache object, so no values carry over between cases.
    tQualityCache cache("");
    tKeepPlan plan = PlanKeep(*list_, options, cache);
    ApplyKeepPlan(*list_, plan);
    return plan;
  }

  testing::tTempDir tmp_;
  std::string case_ = "case0";
  int cases_ = 0;
  std::unique_ptr<tPVI> db_;
  std::unique_ptr<TGroupedThumbList> list_;
};

TEST_F(KeepRulesTest, EachCriterionInBothDirectionsAndItsTies) {
  struct Case {
    const char* rules;
    std::vector<tPic> group;
    const char* kept;
    std::vector<std::string> prefer = {};
    std::vector<std::string> lose = DefaultLoseNamePatterns();
  };
  // Worked examples: "resolution" keeps b (200×100 beats 100×100); "date" keeps b (44000 is
  // older); "path" keeps the shorter "b.jpg"; "folders" with prefer {Archive, Phone} ranks
  // Archive/2019 as 0, Phone as 1 and c.jpg as 2; "-folders" therefore keeps c.jpg. "Copy of
  // IMG.jpg" loses through "*copy*" with letter case ignored. "size,-date" drops a (size 500),
  // then the newer c wins; "name,date,size" drops "a copy.jpg", leaving b and c tied, so the
  // earlier b stays.
  const std::vector<Case> cases = {
      {"resolution", {{"a.jpg"}, {.name = "b.jpg", .width = 200}}, "b.jpg"},
      {"-resolution", {{"a.jpg"}, {.name = "b.jpg", .width = 200}}, "a.jpg"},
      {"size", {{"a.jpg"}, {.name = "b.jpg", .size = 2000}}, "b.jpg"},
      {"-size", {{"a.jpg"}, {.name = "b.jpg", .size = 2000}}, "a.jpg"},
      {"date", {{"a.jpg"}, {.name = "b.jpg", .date = 44000}}, "b.jpg"},
      {"-date", {{"a.jpg"}, {.name = "b.jpg", .date = 44000}}, "a.jpg"},
      {"type", {{.name = "a.png", .type = TGraphicType::PNG}, {"b.jpg"}}, "b.jpg"},
      {"-type", {{.name = "a.png", .type = TGraphicType::PNG}, {"b.jpg"}}, "a.png"},
      {"path", {{"deep/er/a.jpg"}, {"b.jpg"}}, "b.jpg"},
      {"-path", {{"deep/er/a.jpg"}, {"b.jpg"}}, "deep/er/a.jpg"},
      // Bytes per pixel, the last of the quality triple, on files without
      // camera metadata or readable tables.
      {"quality", {{"a.jpg"}, {.name = "b.jpg", .size = 3000}}, "b.jpg"},
      {"-quality", {{"a.jpg"}, {.name = "b.jpg", .size = 3000}}, "a.jpg"},
      // Folders: an earlier preferred folder wins, below none comes last,
      // at any depth.
      {"folders", {{"c.jpg"}, {"Phone/a.jpg"}, {"Archive/2019/b.jpg"}}, "Archive/2019/b.jpg", {"Archive", "Phone"}},
      {"folders", {{"c.jpg"}, {"Phone/a.jpg"}}, "Phone/a.jpg", {"Archive", "Phone"}},
      {"-folders", {{"Phone/a.jpg"}, {"c.jpg"}, {"Archive/b.jpg"}}, "c.jpg", {"Archive", "Phone"}},
      // Name patterns: the defaults, letter case ignored; given patterns
      // replace them.
      {"name", {{"a (copy).jpg"}, {"a.jpg"}}, "a.jpg"},
      {"name", {{"IMG (1).jpg"}, {"IMG.jpg"}}, "IMG.jpg"},
      {"name", {{"IMG-edited.jpg"}, {"IMG.jpg"}}, "IMG.jpg"},
      {"name", {{"Copy of IMG.jpg"}, {"IMG.jpg"}}, "IMG.jpg"},
      {"-name", {{"IMG.jpg"}, {"IMG copy.jpg"}}, "IMG copy.jpg"},
      {"name", {{"small.jpg"}, {"IMG copy.jpg"}}, "IMG copy.jpg", {}, {"small*"}},
      // Ties go to the next criterion; the last tie to the group's order.
      {"size,resolution", {{"a.jpg"}, {.name = "b.jpg", .width = 300}, {.name = "c.jpg", .width = 200}}, "b.jpg"},
      {"size,-date", {{.name = "a.jpg", .size = 500}, {"b.jpg"}, {.name = "c.jpg", .date = 46000}}, "c.jpg"},
      {"name,date,size", {{.name = "a copy.jpg", .size = 9000}, {"b.jpg"}, {"c.jpg"}}, "b.jpg"},
      {"date", {{"x.jpg"}, {"y.jpg"}}, "x.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " keeps " + c.kept);
    NewCase();
    Build({c.group});
    tKeepOptions o = Rules(c.rules);
    o.lose_names = c.lose;
    // Preferred folders are given as full paths, since FolderRank matches them against each
    // record's full folder.
    for (const auto& f : c.prefer) o.prefer_folders.push_back(Path(f));
    const tKeepPlan plan = Mark(o);
    EXPECT_EQ(Keeper(), c.kept);
    // Every row except the keeper is marked, and the single group counts once.
    EXPECT_EQ(plan.mark.size(), c.group.size() - 1);
    EXPECT_EQ(plan.groups, 1);
  }
}

TEST_F(KeepRulesTest, ReferencePicturesAreKeptAndDecideTheirGroup) {
  // Expected with "resolution" and Archive as the reference: group one marks both non-Archive rows
  // despite their widths; group two marks nothing; group three keeps the wider Other/c.jpg; group
  // four is a single row and is left alone. That gives three marks in two groups.
  Build({
      {{.name = "Phone/a.jpg", .width = 900},
       {"Archive/a.jpg"},
       {.name = "Other/a.jpg", .width = 800}},                   // one reference
      {{"Archive/b.jpg"}, {"Archive/sub/b.jpg"}},                // only references
      {{"Phone/c.jpg"}, {.name = "Other/c.jpg", .width = 300}},  // none
      {{"Phone/d.jpg"}},                                         // alone
  });
  // What the exact-copy search may have marked before: a keeper is unmarked.
  Find("Other/c.jpg")->deletion_mark = true;
  // Marked through the record field; planning lists this row to keep, so applying the plan clears
  // the mark.
  Find("Archive/sub/b.jpg")->deletion_mark = true;
  tKeepOptions o = Rules("resolution");
  o.reference = tReferenceFolders({Path("Archive")});
  const tKeepPlan plan = Mark(o);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Phone/a.jpg", "Other/a.jpg", "Phone/c.jpg"}));
  EXPECT_EQ(plan.groups, 2);
  EXPECT_EQ(plan.mark.size(), 3u);

  // Overkill marks by the order alone; the reference pictures are then unmarked.
  for (int32_t i = 0; i < list_->Count(); ++i) list_->Objects(i)->SetDeletionMark(false);
  // Overkill marks Archive/a, Other/a, Archive/sub/b and Other/c. The two Archive rows are then
  // unmarked, which leaves the two Other rows marked.
  Overkill(*list_);
  EXPECT_EQ(UnmarkReferencePictures(*list_, o.reference), 2);
  EXPECT_EQ(Marked(), (std::vector<std::string>{"Other/a.jpg", "Other/c.jpg"}));
}

TEST(KeepRuleParsing, TokensDirectionsAndMistakes) {
  const auto rules = ParseKeepRules("quality,-resolution,size,-date,type,path,folders,name");
  ASSERT_EQ(rules.size(), 8u);
  EXPECT_EQ(rules[1], (tKeepRule{tKeepCriterion::Resolution, true}));
  EXPECT_EQ(KeepRulesText(rules), "quality,-resolution,size,-date,type,path,folders,name");
  EXPECT_EQ(KeepRulesText(ParseKeepRules(kDefaultKeepRules)), kDefaultKeepRules);
  // Covers, in order: an empty token, a trailing empty token, an unknown word, a repeated
  // criterion, a doubled '-', and a token with the wrong letter case.
  for (const char* bad : {"", "quality,", "biggest", "size,-size", "--date", "Quality"})
    EXPECT_THROW(ParseKeepRules(bad), EInfMsg) << bad;
}

// ---- the quality triple on generated pictures ----

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  // Writes the bytes exactly as given, in binary mode.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteCameraExif(const std::string& path) {
  // Adds camera make and model tags to an existing file, rewriting its metadata in place.
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  image->exifData()["Exif.Image.Make"] = "Testmaker";
  image->exifData()["Exif.Image.Model"] = "TM-1";
  image->writeMetadata();
}

void WritePng(const std::string& path, const tBitmap24& b) {
  fs::create_directories(fs::path(path).parent_path());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = b.width();
  image.height = b.height();
  // Written as BGR rows with the bitmap's stride.
  image.format = PNG_FORMAT_BGR;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, b.pixels().data(), png_int_32(b.stride()), nullptr));
}

class GeneratedPicturesTest : public KeepRulesTest {
 protected:
  /// An original from a camera and three copies, as a user's folders hold
  /// them; the group in the default order of the result (type, most pixels,
  /// largest file first).
  void MakePictures() {
    // One scene yields four files: a camera original at JPEG quality 95, a larger messenger copy
    // at 45 with no camera tags, a PNG export of the same pixels, and a brightened edit at 80 that
    // carries camera tags.
    const tBitmap24 photo = testing::MakePhotoLikeBitmap(1200, 900, 7);
    WriteBytes(Path("Camera/IMG_0001.jpg"), EncodeJPEGFile(photo, 95, false));
    WriteCameraExif(Path("Camera/IMG_0001.jpg"));
    WriteBytes(Path("Messenger/IMG-WA0001.jpg"),
               EncodeJPEGFile(testing::MakePhotoLikeBitmap(1600, 1200, 7), 45, false));
    WritePng(Path("Export/IMG_0001.png"), photo);
    tBitmap24 bright = photo;
    // Raises every channel by a tenth, capped at 255, so the edit's pixels differ from the
    // original's.
    for (uint8_t& v : bright.pixels()) v = uint8_t(std::min(255, v * 11 / 10));
    WriteBytes(Path("Camera/IMG_0001 -edited.jpg"), EncodeJPEGFile(bright, 80, false));
    WriteCameraExif(Path("Camera/IMG_0001 -edited.jpg"));  // editors keep the camera's tags

    const auto record = [&](const char* name, uint32_t w, uint32_t h, TGraphicType t, double date) {
      return tTestRecord{.path = Path(name),
                         .file_size = uint32_t(fs::file_size(Path(name))),
                         .crc = CalcCRC(Path(name)),
                         .file_date = date,
                         .info = {t, w, h, 24}};
    };
    // The dates rise in the order listed, so the camera original is the oldest.
    testing::CreateDatabase(Path("db.pvi"),
                            {record("Camera/IMG_0001.jpg", 1200, 900, TGraphicType::JPEG, 45000),
                             record("Messenger/IMG-WA0001.jpg", 1600, 1200, TGraphicType::JPEG, 45100),
                             record("Export/IMG_0001.png", 1200, 900, TGraphicType::PNG, 45200),
                             record("Camera/IMG_0001 -edited.jpg", 1200, 900, TGraphicType::JPEG, 45300)});
    db_ = testing::OpenForReading(Path("db.pvi"));
    db_->Sortieren(SortOrderType::sotPicDim);
    list_ = std::make_unique<TGroupedThumbList>();
    for (int32_t i = 0; i < db_->GetCount(); ++i)
      list_->Add(fs::relative(db_->Item(i).GetFN(), Path("")).string(), std::make_unique<tThumb>(&db_->Item(i), 0, 0));
  }
};

TEST_F(GeneratedPicturesTest, TheDefaultRulesKeepTheCameraOriginalWhereOverkillKeepsTheFirst) {
  MakePictures();
  ASSERT_EQ(list_->Strings(0), "Messenger/IMG-WA0001.jpg") << "most pixels first";
  Overkill(*list_);
  // Overkill keeps the first row, the largest picture.
  EXPECT_EQ(Keeper(), "Messenger/IMG-WA0001.jpg");

  const std::string cache_file = tQualityCache::DefaultFile();
  ASSERT_FALSE(cache_file.empty());
  int reads = 0;
  const auto count = [&](uint8_t kind, bool&, int64_t, int64_t max) {
    // Counts only header-reading reports with a positive total.
    if (kind == uint8_t(tPVIProgressKind::ReadingHeaders) && max > 0) ++reads;
  };
  {
    // Closing this block closes the cache before the file is opened again below.
    tQualityCache cache(cache_file);
    ApplyKeepPlan(*list_, PlanKeep(*list_, Rules(kDefaultKeepRules), cache, count));
  }
  // The quality rule comes first and prefers the original over the edit, which also has camera
  // tags but a lower JPEG quality.
  EXPECT_EQ(Keeper(), "Camera/IMG_0001.jpg");
  EXPECT_EQ(reads, 4);

  // The values read, and a second run that reads no file.
  tQualityCache cache(cache_file);
  ASSERT_EQ(cache.Count(), 4u);
  const auto header = [&](const char* name) {
    const tPVItem* item = Find(name);
    return *cache.Find(item->crc, item->file_size);
  };
  EXPECT_EQ(header("Camera/IMG_0001.jpg"), (tHeaderQuality{true, 95}));
  EXPECT_EQ(header("Camera/IMG_0001 -edited.jpg"), (tHeaderQuality{true, 80}));
  EXPECT_EQ(header("Messenger/IMG-WA0001.jpg"), (tHeaderQuality{false, 45}));
  EXPECT_EQ(header("Export/IMG_0001.png"), (tHeaderQuality{false, 100}));
  reads = 0;
  // Every value is already in the cache, so no file is read; reversed, the rule keeps the
  // messenger copy, the worst by quality.
  const tKeepPlan again = PlanKeep(*list_, Rules("-quality"), cache, count);
  EXPECT_EQ(reads, 0);
  ASSERT_EQ(again.keep.size(), 1u);
  EXPECT_EQ(list_->Strings(again.keep[0]), "Messenger/IMG-WA0001.jpg") << "no camera, quality 45";
}

TEST_F(GeneratedPicturesTest, AStoppedReadingMarksNothingAndKeepsWhatItRead) {
  MakePictures();
  const std::string cache_file = Path("cache/quality");
  int reports = 0;
  tQualityCache cache(cache_file);
  const tKeepPlan plan = PlanKeep(*list_, Rules("quality"), cache, [&](uint8_t, bool& abort, int64_t, int64_t max) {
    // Stops the measurement at the third report.
    if (max > 0 && ++reports == 3) abort = true;
  });
  EXPECT_TRUE(plan.stopped);
  EXPECT_TRUE(plan.mark.empty() && plan.keep.empty());
  // The cache file keeps the two values read before the stop.
  EXPECT_EQ(tQualityCache(cache_file).Count(), 2u);

  // A damaged line is skipped, the others are read.
  std::ofstream(cache_file, std::ios::app) << "zz 1 1 50\n0000000A 5 1 101\n0000000B 6 1 50 x\n0000000C 7 0 60\n";
  const tQualityCache reread(cache_file);
  // Of the four appended lines only the last is read, bringing the count from 2 to 3.
  EXPECT_EQ(reread.Count(), 3u);
  ASSERT_NE(reread.Find(0xC, 7), nullptr);
  EXPECT_EQ(*reread.Find(0xC, 7), (tHeaderQuality{false, 60}));
}

// ---- reference pictures and the delete path ----

TEST_F(KeepRulesTest, NoWayOfMarkingDeletesAReferencePicture) {
  struct Way {
    const char* name;
    std::function<void(KeepRulesTest&)> mark;
  };
  // Marks every row, reference pictures included.
  const auto by_hand = [](KeepRulesTest& t) {
    for (int32_t i = 0; i < t.list_->Count(); ++i) t.list_->Objects(i)->SetDeletionMark(true);
  };
  const std::vector<Way> ways = {
      {"by hand", by_hand},
      {"overkill", [](KeepRulesTest& t) { Overkill(*t.list_); }},
      {"rule without reference folders", [](KeepRulesTest& t) { t.Mark(Rules("path")); }},
      {"exact-copy search",
       [](KeepRulesTest& t) {
         std::string message;
         // Finds equal contents across the database and marks copies.
         markCRC(*t.db_, *t.list_, message);
       }},
  };
  for (const Way& way : ways)
    for (tFileOperationMode mode : {tFileOperationMode::Delete, tFileOperationMode::Move}) {
      SCOPED_TRACE(way.name);
      NewCase();
      // One group of equal contents, so that the exact-copy search groups
      // them too; the reference copies come last in path order.
      const std::string same = "same content";
      Build({{{.name = "Phone/a.jpg", .content = same},
              {.name = "Zarchive/a.jpg", .content = same},
              {.name = "Zarchive/b.jpg", .content = same},
              {.name = "Zarchive/c/b.jpg", .content = same}}});
      way.mark(*this);
      fs::create_directories(Path("out"));
      // Reference folders are set only after marking, so the marks are already in place when
      // deletion runs.
      db_->SetReferenceFolders(tReferenceFolders({Path("Zarchive")}));
      DirectFileOperations ops;
      std::vector<tThumb*> entries;
      for (int32_t i = 0; i < list_->Count(); ++i) entries.push_back(list_->Objects(i));
      db_->ErrorList().Clear();
      // Without a destination the run deletes; with one it moves. The confirmation callback always
      // agrees.
      db_->DeleteMarkedFiles(entries, false, mode == tFileOperationMode::Move ? Path("out") : "", ops,
                             [](const std::string&) { return true; });
      for (const char* name : {"Zarchive/a.jpg", "Zarchive/b.jpg", "Zarchive/c/b.jpg"})
        EXPECT_TRUE(fs::exists(Path(name))) << name;
      bool named = false;
      for (size_t i = 0; i < db_->ErrorList().Count(); ++i)
        named = named || db_->ErrorList().Strings(i).find("it is in the reference folder \"" + Path("Zarchive") +
                                                          "/\"") != std::string::npos;
      EXPECT_TRUE(named) << "the error protocol says why";
    }
}

}  // namespace
}  // namespace paravis
