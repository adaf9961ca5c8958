#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "database/testing/pvi_builder.h"
#include "imaging/bmp_utils.h"
#include "imaging/crc32.h"
#include "search/pattern_variants.h"
#include "search/tolerance.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

using testing::BuiltProgram;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::tTempDir;
namespace fs = std::filesystem;

const std::string kCli = BuiltProgram("src/cli/paravis-cli").string();

/// The record of `path` as a scan makes it: the file's size and CRC-32.
testing::tTestRecord Scanned(const std::string& path, uint8_t seed) {
  const std::string bytes = ReadFileBytes(path);
  return {.path = path, .file_size = uint32_t(bytes.size()), .crc = CalcCRC(bytes.data(), bytes.size()), .seed = seed};
}

/// a, b, c with the same thumb (c the largest file), d unlike them; a, b
/// and d hold the same bytes. All four files exist as recorded.
struct Fixture {
  tTempDir dir;
  std::string db = (dir.path() / "db.pvi").string();
  std::string a = dir.WriteFile("a.jpg", std::string(100, 'x')).string(),
              b = dir.WriteFile("b.jpg", std::string(100, 'x')).string(),
              c = dir.WriteFile("c.jpg", std::string(900, 'y')).string(),
              d = dir.WriteFile("d.jpg", std::string(100, 'x')).string();
  Fixture() { testing::CreateDatabase(db, {Scanned(a, 5), Scanned(b, 5), Scanned(c, 5), Scanned(d, 77)}); }
};

TEST(SearchCommand, BlocksTsvAndJson) {
  Fixture f;
  auto r = RunProgram({kCli, "search", f.db});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, f.a + "\n" + f.b + "\n" + f.c + "\n\n" + f.b + "\n" + f.c + "\n");
  EXPECT_EQ(r.err, "2 groups (5 files)\n");

  // The marks come last: the records' deletion marks after --overkill.
  r = RunProgram({kCli, "search", f.db, "--format", "tsv", "--preset", "normal", "--overkill"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "1\t1\t-1\t1\t" + f.a + "\t0\n1\t1\t0\t1\t" + f.b + "\t1\n1\t1\t0\t1\t" + f.c +
                       "\t1\n2\t0\t-1\t1\t" + f.b + "\t1\n2\t0\t0\t1\t" + f.c + "\t1\n");

  r = RunProgram({kCli, "search", f.db, "--format", "json", "--grouped", "--second-order", "path"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "[\n{\"block\":1,\"side\":1,\"difference\":-1,\"group\":1,\"path\":\"" + f.a +
                       "\",\"marked\":false},\n{\"block\":1,\"side\":1,\"difference\":0,\"group\":1,\"path\":\"" + f.b +
                       "\",\"marked\":false},\n{\"block\":1,\"side\":1,\"difference\":0,\"group\":1,\"path\":\"" + f.c +
                       "\",\"marked\":false}\n]\n");
  EXPECT_EQ(r.err, "1 groups (3 files)\n");

  // A content in the CRC blacklist is marked by the search itself, also as
  // the only copy in its block.
  const std::string repo = (f.dir.path() / "crc.dat").string();
  {
    std::ofstream out(repo, std::ios::binary);
    const uint32_t entry[2] = {testing::OpenForReading(f.db)->Item(2).crc, 900};
    out.write(reinterpret_cast<const char*>(entry), sizeof entry);
  }
  r = RunProgram({kCli, "search", f.db, "--crc", "--format", "tsv", "--repository", repo});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "1\t1\t0\t1\t" + f.c + "\t1");
  EXPECT_EQ(r.err, "2 groups (4 files)\n");
}

// Control characters in a name never reach the terminal raw: blocks and tsv
// write them escaped (ESC as \x1b); the export file keeps the paths as they are.
TEST(SearchCommand, ControlCharactersInPathsAreEscaped) {
  tTempDir dir;
  const std::string db = (dir.path() / "db.pvi").string();
  const std::string a = "/gone/\x1b]0;title\x07"
                        "a\\.jpg",
                    b = "/gone/b\x1b[2J\x7f.jpg";
  testing::CreateDatabase(db, {{.path = a, .seed = 5}, {.path = b, .seed = 5}});
  const std::string ea = "/gone/\\x1b]0;title\\x07a\\\\.jpg", eb = "/gone/b\\x1b[2J\\x7f.jpg";
  const std::string exported = (dir.path() / "result.txt").string();
  auto r = RunProgram({kCli, "search", db, "--skip-existence-check", "--export", exported, "--format", "blocks"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, ea + "\n" + eb + "\n");
  EXPECT_EQ(ReadFileBytes(exported), a + "\r\n" + b + "\r\n");
  r = RunProgram({kCli, "search", db, "--skip-existence-check", "--format", "tsv"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "1\t1\t-1\t1\t" + ea + "\t0\n1\t1\t0\t1\t" + eb + "\t0\n");
}

TEST(SearchCommand, ExactCopiesExportedWithCrLf) {
  Fixture f;
  const std::string out = (f.dir.path() / "result.txt").string();
  auto r = RunProgram({kCli, "search", f.db, "--crc", "--export", out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "1 groups (3 files)\n");
  EXPECT_EQ(ReadFileBytes(out), f.a + "\r\n" + f.b + "\r\n" + f.d + "\r\n");
}

TEST(SearchCommand, OverkillDeleteKeepsTheBestCopyOfEachGroup) {
  Fixture f;
  auto r = RunProgram({kCli, "search", f.db, "--grouped", "--overkill", "--delete", "--permanent", "--yes"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, f.c + "\n" + f.a + "\n" + f.b + "\n");  // the largest file first
  EXPECT_EQ(r.err, "1 groups (3 files)\n2 files deleted permanently\n");
  EXPECT_TRUE(fs::exists(f.c));
  EXPECT_FALSE(fs::exists(f.a));
  EXPECT_FALSE(fs::exists(f.b));
  EXPECT_TRUE(fs::exists(f.d));
  // Without a terminal and without --yes the answer is No.
  Fixture g;
  r = RunProgram({kCli, "search", g.db, "--overkill", "--delete", "--permanent"});
  EXPECT_TRUE(fs::exists(g.b));
}

// a.jpg was scanned, then emptied, and its record was not renewed; d.jpg
// holds the content a.jpg had. The exact-copy search pairs them by the
// record and marks d.jpg, the intact copy: it must stay. x.jpg and y.jpg
// are a sound pair: y.jpg goes.
TEST(SearchCommand, AStaleRecordNeverCostsTheIntactCopy) {
  tTempDir dir;
  const std::string db = (dir.path() / "db.pvi").string(), out = (dir.path() / "out").string();
  fs::create_directories(out);
  const std::string a = dir.WriteFile("tr/a.jpg", "photo one").string(),
                    d = dir.WriteFile("tr/d.jpg", "photo one").string(),
                    x = dir.WriteFile("tr/x.jpg", "photo two").string(),
                    y = dir.WriteFile("tr/y.jpg", "photo two").string();
  testing::CreateDatabase(db, {Scanned(a, 1), Scanned(d, 2), Scanned(x, 3), Scanned(y, 4)});
  dir.WriteFile("tr/a.jpg", "");
  auto r =
      RunProgram({kCli, "search", db, "--crc", "--overkill", "--format", "tsv", "--delete", "--copy-to", out, "--yes"});
  EXPECT_EQ(r.exit_code, 1) << "a group left alone is an error: " << r.err;
  EXPECT_EQ(r.err, "2 groups (4 files)\n\"" + d +
                       "\" of group 2 not copied: no unmarked file of the group is intact (\"" + a +
                       "\" has 0 bytes, its record 9)\n1 file copied to \"" + out + "\"\n");
  EXPECT_TRUE(fs::exists(fs::path(out) / "y.jpg"));
  EXPECT_FALSE(fs::exists(fs::path(out) / "d.jpg"));
  r = RunProgram({kCli, "search", db, "--crc", "--overkill", "--delete", "--permanent", "--yes"});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(fs::exists(d));
  EXPECT_TRUE(fs::exists(x));
  EXPECT_FALSE(fs::exists(y));
}

/// A database of the given thumbs; the records' CRCs are their indexes
/// plus one.
void ThumbDatabase(const std::string& file, const std::vector<std::pair<std::string, tBitmap24>>& records) {
  tPVI db(file, {.skip_existence_check = true});
  for (size_t i = 0; i < records.size(); ++i) {
    tFileInformation fi;
    fi.info = TGraphicInfo{TGraphicType::JPEG, 640, 480, 24};
    fi.crc = uint32_t(i + 1);
    fi.file_size = 1000;
    db.WriteRecord(records[i].second, fi, records[i].first);
  }
  db.Sync();
}

TEST(SearchCommand, TurnedAndGreyCopies) {
  tTempDir dir;
  const std::string db = (dir.path() / "db.pvi").string();
  const tBitmap24 thumb = testing::TestThumb(5);
  tBitmap24 grey = testing::TestThumb(9);
  for (size_t i = 0; i < grey.pixels().size(); i += 3) RGB2Bright(grey.pixels().data() + i);
  const std::string a = dir.WriteFile("a.jpg", "a").string(), b = dir.WriteFile("b.jpg", "b").string(),
                    c = dir.WriteFile("c.jpg", "c").string(), d = dir.WriteFile("d.jpg", "d").string();
  ThumbDatabase(
      db, {{a, thumb}, {b, OrientBitmap(thumb, tOrientation::Mirrored90)}, {c, testing::TestThumb(9)}, {d, grey}});

  auto r = RunProgram({kCli, "search", db, "--format", "tsv"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "0 groups (0 files)\n");

  r = RunProgram({kCli, "search", db, "--format", "tsv", "--orientations"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "1\t1\t-1\t1\t" + a + "\t0\t0\n1\t1\t0\t1\t" + b + "\t0\tmirrored-90\n");

  r = RunProgram({kCli, "search", db, "--format", "json", "--orientations", "--grouped"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"marked\":false,\"orientation\":\"mirrored-90\"}"), std::string::npos) << r.out;

  r = RunProgram({kCli, "search", db, "--format", "tsv", "--ignore-colour"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "1\t1\t-1\t1\t" + c + "\t0\n1\t1\t0\t1\t" + d + "\t0\n");
}

/// "reference|match" of every pair a search finds: its blocks in json.
std::set<std::string> FoundPairs(const std::string& json) {
  static const std::regex row("\"difference\":(-?[0-9]+),.*\"path\":\"([^\"]*)\"");
  std::set<std::string> pairs;
  std::string reference;
  for (std::sregex_iterator m(json.begin(), json.end(), row), end; m != end; ++m)
    if ((*m)[1] == "-1")
      reference = (*m)[2];
    else
      pairs.insert(reference + "|" + (*m)[2].str());
  return pairs;
}

// Every pair --up-to lists names the first preset (in menu order, within the
// preset searched up to) whose own search finds it.
TEST(SearchCommand, UpToNamesTheFirstPresetWhoseSearchFindsEachPair) {
  tTempDir dir;
  const std::string db = (dir.path() / "db.pvi").string();
  std::vector<std::pair<std::string, tBitmap24>> records;
  // Copies that differ in every pixel a little, in a few pixels much, in
  // many pixels much, and one the same.
  for (auto [name, pixels, raise] : std::vector<std::tuple<const char*, int, uint8_t>>{
           {"a", 0, 0}, {"same", 0, 0}, {"all", 576, 10}, {"few", 10, 66}, {"some", 40, 60}, {"many", 300, 70}})
    records.emplace_back(dir.WriteFile(std::string(name) + ".jpg", name).string(), testing::RaisedThumb(pixels, raise));
  ThumbDatabase(db, records);
  const char* presets[] = {"none",    "small",       "normal", "higher",
                           "general", "disturbance", "color",  "extreme-disturbance"};
  std::vector<std::set<std::string>> found;
  for (const char* preset : presets) {
    const auto r = RunProgram({kCli, "search", db, "--preset", preset, "--format", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    found.push_back(FoundPairs(r.out));
  }
  static const std::regex pair_line(
      "\\{\"reference\":\"([^\"]*)\",\"match\":\"([^\"]*)\",\"difference\":[0-9]+,\"preset\":\"([a-z-]*)\"\\}");
  std::set<std::string> named;
  for (int up_to = 0; up_to < 8; ++up_to) {
    SCOPED_TRACE(presets[up_to]);
    tToleranceControls range;
    range.ApplyPreset(up_to + 1);
    const auto r = RunProgram({kCli, "search", db, "--up-to", presets[up_to], "--format", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::set<std::string> listed;
    for (std::sregex_iterator m(r.out.begin(), r.out.end(), pair_line), end; m != end; ++m) {
      const std::string pair = (*m)[1].str() + "|" + (*m)[2].str();
      listed.insert(pair);
      std::string first;
      for (int p = 0; p < 8 && first.empty(); ++p) {
        tToleranceControls at;
        at.ApplyPreset(p + 1);
        if (at.Color() <= range.Color() && at.Disturbance() <= range.Disturbance() && found[size_t(p)].count(pair))
          first = presets[p];
      }
      EXPECT_EQ((*m)[3], first) << pair;
      named.insert(first);
    }
    EXPECT_EQ(listed, found[size_t(up_to)]);
    EXPECT_EQ(r.err, std::to_string(listed.size()) + " pairs\n");
  }
  EXPECT_GE(named.size(), 5u) << "the copies are first found at several presets";
}

TEST(SearchCommand, WrongUsage) {
  Fixture f;
  const std::vector<std::vector<std::string>> cases = {
      {"--same-dims", "--inbound", "/x"},
      {"--same-dims", "--inbound-substring", "x"},
      {"--exclusive"},
      {"--preset", "huge"},
      {"--color", "768"},
      {"--trash", "99"},
      {"--second-order", "path"},
      {"--format", "xml"},
      {"--permanent"},
      {"--crc", "--orientations"},
      {"--crc", "--ignore-colour"},
      {"--keep", "biggest"},
      {"--keep", "size,-size"},
      {"--keep", "size", "--overkill"},
      {"--lose-name", "*x*"},
      {"--prefer-folder", "/tmp"},
      {"--up-to", "small"},
      {"--up-to", "huge", "--format", "json"},
      {"--up-to", "small", "--format", "json", "--preset", "none"},
      {"--up-to", "small", "--format", "json", "--grouped"},
      {"--up-to", "small", "--format", "json", "--delete"},
  };
  for (const auto& extra : cases) {
    std::vector<std::string> argv = {kCli, "search", f.db};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto r = RunProgram(argv);
    EXPECT_EQ(r.exit_code, 2) << extra[0] << ": " << r.err;
  }
  auto r = RunProgram({kCli, "search", f.db, "--inbound-substring", "nowhere"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("there are no pathnames in the database which contain \"nowhere\""), std::string::npos) << r.err;
  r = RunProgram({kCli, "search", (f.dir.path() / "missing.pvi").string()});
  EXPECT_EQ(r.exit_code, 1);
  const std::string nowhere = (f.dir.path() / "nowhere").string();
  r = RunProgram({kCli, "search", f.db, "--inbound", nowhere});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "paravis-cli search: --inbound \"" + nowhere + "\" is not a folder\n");
  r = RunProgram({kCli, "search", f.db, "--inbound", f.dir.path().string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = RunProgram({kCli, "search", f.db, "--reference", nowhere});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "paravis-cli search: --reference \"" + nowhere + "\" is not a folder\n");
}

/// Copies in Archive/ (the reference folder) and Album/: two groups by
/// thumb, all files of equal content so that the exact-copy search makes
/// one group of them.
struct ArchiveFixture {
  tTempDir dir;
  std::string db = (dir.path() / "db.pvi").string();
  std::string archive = (dir.path() / "Archive").string();
  std::string p = dir.WriteFile("Archive/p.jpg", "same").string(),
              album_p = dir.WriteFile("Album/p.jpg", "same").string(),
              album_p_copy = dir.WriteFile("Album/p copy.jpg", "same").string(),
              q = dir.WriteFile("Album/q.jpg", "same").string(), q1 = dir.WriteFile("Album/q (1).jpg", "same").string();
  ArchiveFixture() {
    auto archived = Scanned(p, 5);
    archived.file_date += 1000;  // the newest: last in date order
    testing::CreateDatabase(db,
                            {archived, Scanned(album_p, 5), Scanned(album_p_copy, 5), Scanned(q, 9), Scanned(q1, 9)});
  }
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const auto& f : {p, album_p, album_p_copy, q, q1})
      if (fs::exists(f)) left.push_back(f);
    return left;
  }
};

TEST(SearchCommand, KeepRulesMarkAndReferencePicturesStay) {
  ArchiveFixture f;
  auto r = RunProgram({kCli, "search", f.db, "--keep", "name,-path", "--format", "tsv", "--reference", f.archive,
                       "--delete", "--permanent", "--yes"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A group with a reference picture keeps it and marks every other; the
  // other group keeps the picture its name does not make lose.
  EXPECT_EQ(r.out, "1\t1\t-1\t1\t" + f.album_p_copy + "\t1\n1\t1\t0\t1\t" + f.album_p + "\t1\n1\t1\t0\t1\t" + f.p +
                       "\t0\n2\t0\t-1\t2\t" + f.q1 + "\t1\n2\t0\t0\t2\t" + f.q + "\t0\n");
  EXPECT_EQ(r.err, "2 groups (5 files)\n3 pictures in 2 groups marked by the rules\n3 files deleted permanently\n");
  EXPECT_EQ(f.Left(), (std::vector<std::string>{f.p, f.q}));
}

TEST(SearchCommand, ReferencePicturesStayWithOverkillAndTheExactCopySearch) {
  for (const char* marker : {"--overkill", "--crc"}) {
    SCOPED_TRACE(marker);
    ArchiveFixture f;
    // Without a reference folder the archived picture is marked: it is the
    // last of its group in date order.
    auto r = RunProgram({kCli, "search", f.db, marker, "--grouped", "--second-order", "date", "--format", "tsv"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(f.p + "\t1\n"), std::string::npos) << r.out;
    r = RunProgram({kCli, "search", f.db, marker, "--grouped", "--second-order", "date", "--reference", f.archive,
                    "--delete", "--permanent", "--yes"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("pictures in reference folders left unmarked\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(f.p));
    // The delete command takes the paths it is given, reference or not.
    r = RunProgram({kCli, "delete", f.db, f.p, "--permanent", "--yes"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(f.p));
  }
}

}  // namespace
}  // namespace paravis
