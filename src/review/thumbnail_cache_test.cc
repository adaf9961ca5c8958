// The thumbnail cache on a temporary folder: what is made from which file,
// the round trip, damaged files, and the cap with least recently used first.
#include "review/thumbnail_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/testing/photo_maker.h"
#include "imaging/crc32.h"
#include "testsupport/program_runner.h"

namespace paravis {
namespace {

namespace fs = std::filesystem;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A key as the database records it: the CRC-32 and the byte count of the whole file content.
tThumbnailKey KeyOf(const std::string& content) {
  return {CalcCRC(content.data(), content.size()), uint32_t(content.size())};
}

/// Files in `folder` and below.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

// Sets both the access and modification times to `seconds` after the epoch; the modification time
// is what trimming orders by.
void SetUsed(const std::string& file, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

TEST(ThumbnailTest, MadeOnlyFromTheRecordedContentWithinTheBox) {
  testing::tTempDir dir;
  // A photo large enough for the 1/8 decode, and a small portrait one.
  const std::string wide = Text(testing::MakePhotoLikeJPEG(1600, 900, 3));
  const std::string tall = Text(testing::MakePhotoLikeJPEG(90, 120, 4));
  const std::string wide_file = dir.WriteFile("wide.jpg", wide).string();
  const std::string tall_file = dir.WriteFile("tall.jpg", tall).string();
  const std::string text_file = dir.WriteFile("note.jpg", "not a picture").string();

  const tBitmap24 w = MakeThumbnail(wide_file, KeyOf(wide));
  // The longer side, 1600, becomes 192, and 900 x 192 / 1600 is exactly 108.
  EXPECT_EQ(w.width(), kThumbnailSide);
  EXPECT_EQ(w.height(), 108u);
  const tBitmap24 t = MakeThumbnail(tall_file, KeyOf(tall));
  // Its longer side, 120, is within kThumbnailSide, so no resize happens.
  EXPECT_EQ(t.width(), 90u) << "a small picture is not enlarged";
  EXPECT_EQ(t.height(), 120u);

  const tThumbnailKey key = KeyOf(wide);
  const struct {
    const char* what;
    std::string file;
    tThumbnailKey key;
  } refused[] = {
      {"another CRC (the file changed)", wide_file, {key.crc ^ 1, key.size}},
      {"another size", wide_file, {key.crc, key.size + 1}},
      {"missing file", (dir.path() / "gone.jpg").string(), key},
      {"a folder", dir.path().string(), key},
      {"not a picture", text_file, KeyOf("not a picture")},
  };
  for (const auto& c : refused) EXPECT_TRUE(MakeThumbnail(c.file, c.key).empty()) << c.what;
}

TEST(ThumbnailCacheTest, StoresWholeFilesByContentAndReadsThemBack) {
  testing::tTempDir dir;
  tThumbnailCache cache((dir.path() / "thumbs").string(), int64_t{1} << 20);
  EXPECT_EQ(cache.FileOf({0xABCDEF01, 1234}), (dir.path() / "thumbs/AB/ABCDEF01-1234.jpg").string());
  // Nothing has been written yet, so the read fails at opening the file and returns empty.
  EXPECT_TRUE(cache.Read({1, 2}).empty());

  const tBitmap24 picture = testing::MakePhotoLikeBitmap(120, 80, 5);
  cache.Write({0xABCDEF01, 1234}, picture);
  // Only the named file: no temporary file stays behind.
  EXPECT_EQ(FilesIn(dir.path() / "thumbs"), std::vector<fs::path>{cache.FileOf({0xABCDEF01, 1234})});
  const tBitmap24 back = cache.Read({0xABCDEF01, 1234});
  ASSERT_EQ(back.width(), 120u);
  ASSERT_EQ(back.height(), 80u);
  int64_t error = 0;
  for (size_t i = 0; i < back.pixels().size(); ++i) error += std::abs(back.pixels()[i] - picture.pixels()[i]);
  // The mean difference per colour byte stays below 8 after the JPEG round trip at kQuality.
  EXPECT_LT(double(error) / double(back.pixels().size()), 8.0) << "JPEG at a good quality";

  // A second writer of the same content keeps the first file.
  cache.Write({0xABCDEF01, 1234}, testing::MakePhotoLikeBitmap(30, 30, 6));
  EXPECT_EQ(cache.Read({0xABCDEF01, 1234}).width(), 120u);
}

TEST(ThumbnailCacheTest, DamagedFilesAreRemovedNeverShown) {
  testing::tTempDir dir;
  tThumbnailCache cache((dir.path() / "thumbs").string(), int64_t{1} << 20);
  const tThumbnailKey key{0x12345678, 999};
  cache.Write(key, testing::MakePhotoLikeBitmap(64, 48, 7));
  const std::string file = cache.FileOf(key);
  const std::string good = testing::ReadFileBytes(file);
  ASSERT_GT(good.size(), 100u);

  const auto flipped = [&](size_t at) {
    std::string s = good;
    s[at] = char(s[at] ^ 0x20);
    return s;
  };
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"trailer cut off", good.substr(0, good.size() - 12)},
      {"a byte of the picture changed", flipped(good.size() / 2)},
      {"the length changed", flipped(good.size() - 8)},
      {"the magic changed", flipped(good.size() - 12)},
      {"a bigger file of another program", std::string(2 << 20, 'x')},
  };
  for (const auto& c : cases) {
    // Each case rewrites the same cache file, which the previous case may have removed.
    dir.WriteFile(fs::relative(file, dir.path()).string(), c.content);
    EXPECT_TRUE(cache.Read(key).empty()) << c.what;
    if (c.content.size() < (1u << 20)) {
      EXPECT_FALSE(fs::exists(file)) << c.what;
    }
  }
}

TEST(ThumbnailCacheTest, TrimsToTheCapLeastRecentlyUsedFirst) {
  testing::tTempDir dir;
  const std::string folder = (dir.path() / "thumbs").string();
  // A 1 GiB cap: the first write counts the folder, but nothing is removed.
  tThumbnailCache unbounded(folder, int64_t{1} << 30);
  const tThumbnailKey a{0xA0000000, 1}, b{0xB0000000, 2}, c{0xC0000000, 3};
  for (const auto& key : {a, b, c}) unbounded.Write(key, testing::MakePhotoLikeBitmap(100, 100, uint8_t(key.size)));
  // Written in the order a, b, c long ago; then a is read (used now).
  SetUsed(unbounded.FileOf(a), 1000);
  SetUsed(unbounded.FileOf(b), 2000);
  SetUsed(unbounded.FileOf(c), 3000);
  // The read sets a's time to now, so the order from oldest is b (2000), c (3000), then a.
  ASSERT_FALSE(unbounded.Read(a).empty());
  const int64_t size_a = int64_t(fs::file_size(unbounded.FileOf(a)));
  const int64_t size_c = int64_t(fs::file_size(unbounded.FileOf(c)));

  // Room for two of them within 90 % of the cap: b, the least recently used, goes.
  tThumbnailCache capped(folder, (size_a + size_c) * 10 / 9 + 100);
  EXPECT_EQ(capped.Trim(), size_a + size_c);
  EXPECT_TRUE(fs::exists(capped.FileOf(a)));
  EXPECT_FALSE(fs::exists(capped.FileOf(b)));
  EXPECT_TRUE(fs::exists(capped.FileOf(c)));

  // Writing keeps the folder within the cap by itself.
  for (uint32_t i = 0; i < 10; ++i) capped.Write({0xD0000000 + i, i}, testing::MakePhotoLikeBitmap(100, 100, i));
  int64_t total = 0;
  for (const auto& f : FilesIn(folder)) total += int64_t(fs::file_size(f));
  EXPECT_LE(total, capped.Cap());
  // The last file written has the newest time, so trimming oldest first stops before reaching it.
  EXPECT_TRUE(fs::exists(capped.FileOf({0xD0000009, 9}))) << "the newest stays";
}

TEST(ThumbnailCacheTest, CapFromTheSettingsText) {
  const struct {
    const char* text;
    int64_t mb;
  } cases[] = {{"", 500}, {"100", 100}, {"0", 0}, {"-5", 500}, {"12abc", 500}, {"lots", 500}};
  for (const auto& c : cases) EXPECT_EQ(ThumbnailCacheCap(c.text), c.mb << 20) << c.text;
}

}  // namespace
}  // namespace paravis
