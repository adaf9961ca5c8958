/*
 * Generates sets of 24 x 24 thumbs for search tests and benchmarks from crops of 12 generated
 * photo-like pictures of 1600 x 1200. MakeSearchThumbs picks a random window per entry, or, with
 * probability `near_share`, reuses an earlier entry's window and alters it by a shift, a
 * brightening, noise or a border, recording that entry in copy_of. Each crop goes through ThumbOf
 * to become a thumb. CachedSearchThumbs keeps a generated set in a file of fixed-size records;
 * ExpandSearchThumbs enlarges a set by repeating it with turned, recoloured and lightened
 * variants; WriteSearchBenchRecord stores one thumb in a database.
 */
#include "search/testing/search_thumbs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "database/pvi.h"
#include "engine/testing/photo_maker.h"
#include "engine/thread_zoomwell.h"
#include "imaging/codecs/bmp_encoder.h"
#include "support/einfmsg.h"
#include "support/streams.h"

namespace paravis::testing {

namespace {

constexpr int kSources = 12;
constexpr uint32_t kSourceWidth = 1600, kSourceHeight = 1200;

struct tWindow {
  int source = 0;
  // A window in pixels of its source; width and height lie between 24 and 640.
  uint32_t x = 0, y = 0, w = 0, h = 0;
};

tBitmap24 Crop(const tBitmap24& src, const tWindow& w) {
  tBitmap24 out(w.w, w.h);
  // The window must lie inside `src`; rows are copied whole, 3 bytes a pixel.
  for (uint32_t y = 0; y < w.h; ++y) std::memcpy(out.Row(y), src.Pixel(w.x, w.y + y), size_t(w.w) * 3);
  return out;
}

}  // namespace

tBitmap24 ThumbOf(const tBitmap24& picture) {
  tZoomwellSettings s;
  s.max_x = s.max_y = 24;
  s.calc_crc = false;
  s.priority_boost = true;
  tMemoryStream source(BitmapToBMPFile(picture));
  tThread_Zoomwell job(source, s);
  job.DisableStatusWithBMP();
  job.Execute();
  const tBitmap24* bmp = job.GetDispBMP();
  if (!bmp || bmp->width() != 24 || bmp->height() != 24) {
    // A window the job could not use (all one colour): a flat thumb.
    tBitmap24 flat(24, 24);
    // The flat thumb takes the first byte's value; an empty picture gives black.
    std::fill(flat.pixels().begin(), flat.pixels().end(), picture.pixels().empty() ? 0 : picture.pixels()[0]);
    return flat;
  }
  return *bmp;
}

std::vector<tSearchThumb> MakeSearchThumbs(int count, uint64_t seed, double near_share) {
  std::mt19937_64 rng(seed);
  // Sources are made only when first used; source i's seed is seed * 131 + i, so each set of
  // sources depends on `seed`.
  std::vector<std::unique_ptr<tBitmap24>> sources(kSources);
  std::vector<tSearchThumb> out;
  std::vector<tWindow> windows;
  out.reserve(size_t(count));
  auto source = [&](int i) -> const tBitmap24& {
    if (!sources[size_t(i)])
      sources[size_t(i)] =
          std::make_unique<tBitmap24>(MakePhotoLikeBitmap(kSourceWidth, kSourceHeight, seed * 131 + uint64_t(i)));
    return *sources[size_t(i)];
  };
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < count; ++i) {
    tSearchThumb t;
    // The first entry is always new, as no earlier window exists.
    if (i > 0 && unit(rng) < near_share) {
      const int of = int(rng() % uint64_t(i));
      // A copy of the earlier window, so a shift alters only this entry's window; a copy of a copy
      // starts from the shifted window.
      tWindow w = windows[size_t(of)];
      const tBitmap24& src = source(w.source);
      tBitmap24 picture;
      switch (rng() % 4) {
        case 0: {  // shifted by a few pixels
          const int dx = int(rng() % 7) - 3, dy = int(rng() % 7) - 3;
          // dx and dy run from -3 to 3; the clamp keeps the window inside the source.
          w.x = uint32_t(std::clamp<int>(int(w.x) + dx, 0, int(kSourceWidth - w.w)));
          w.y = uint32_t(std::clamp<int>(int(w.y) + dy, 0, int(kSourceHeight - w.h)));
          picture = Crop(src, w);
          break;
        }
        case 1: {  // brightened
          picture = Crop(src, w);
          // Adds 4 to 15, capped at 255.
          const int add = 4 + int(rng() % 12);
          for (auto& v : picture.pixels()) v = uint8_t(std::min(255, v + add));
          break;
        }
        case 2: {  // noised (like a recompressed copy)
          picture = Crop(src, w);
          // Adds -4 to 4 to each byte, kept within 0..255.
          for (auto& v : picture.pixels()) v = uint8_t(std::clamp<int>(v + int(rng() % 9) - 4, 0, 255));
          break;
        }
        default: {  // bordered
          // A border of 2 to 7 pixels, all white or all black, around the unaltered crop.
          const uint32_t b = 2 + uint32_t(rng() % 6);
          tBitmap24 inner = Crop(src, w);
          picture = tBitmap24(w.w + 2 * b, w.h + 2 * b);
          std::fill(picture.pixels().begin(), picture.pixels().end(), uint8_t(rng() % 2 ? 255 : 0));
          for (uint32_t y = 0; y < w.h; ++y) std::memcpy(picture.Pixel(b, y + b), inner.Row(y), size_t(w.w) * 3);
          break;
        }
      }
      t.thumb = ThumbOf(picture);
      // The size is the bordered picture's, not the window's.
      t.width = picture.width();
      t.height = picture.height();
      t.copy_of = of;
      // One window per entry keeps `windows` indexed like `out`, which the choice of `of` relies
      // on.
      windows.push_back(w);
    } else {
      tWindow w;
      w.source = int(rng() % kSources);
      w.w = 24 + uint32_t(rng() % 617);  // up to 640
      // The height is the width times 0.6 to 1.4, kept within 24..640: a width of 500 at 1.4 gives
      // 700, cut to 640.
      w.h = std::clamp<uint32_t>(uint32_t(w.w * (0.6 + 0.8 * unit(rng))), 24, 640);
      // The + 1 lets a window reach the right edge.
      w.x = uint32_t(rng() % (kSourceWidth - w.w + 1));
      w.y = uint32_t(rng() % (kSourceHeight - w.h + 1));
      t.thumb = ThumbOf(Crop(source(w.source), w));
      t.width = w.w;
      t.height = w.h;
      windows.push_back(w);
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<tSearchThumb> CachedSearchThumbs(int count, uint64_t seed, const std::string& cache) {
  // 1728 pixel bytes plus width, height and copy_of at 4 bytes each: 1740 a record.
  constexpr size_t kRecord = 24 * 24 * 3 + 12;
  if (FILE* f = std::fopen(cache.c_str(), "rb")) {
    std::vector<uint8_t> bytes(size_t(count) * kRecord);
    // Only the first `count` records are read; a shorter file fails this check and the set is
    // generated anew.
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (ok) {
      std::vector<tSearchThumb> out(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        const uint8_t* p = bytes.data() + size_t(i) * kRecord;
        out[size_t(i)].thumb = tBitmap24(24, 24);
        std::memcpy(out[size_t(i)].thumb.pixels().data(), p, 1728);
        std::memcpy(&out[size_t(i)].width, p + 1728, 4);
        std::memcpy(&out[size_t(i)].height, p + 1732, 4);
        std::memcpy(&out[size_t(i)].copy_of, p + 1736, 4);
      }
      return out;
    }
  }
  std::vector<tSearchThumb> out = MakeSearchThumbs(count, seed);
  // Written to a temporary name and renamed only after every write and the close succeed, so the
  // cache name only ever holds a complete file.
  const std::string temp = cache + ".tmp";
  if (FILE* f = std::fopen(temp.c_str(), "wb")) {
    bool ok = true;
    for (const auto& t : out) {
      ok = ok && std::fwrite(t.thumb.pixels().data(), 1, 1728, f) == 1728;
      ok = ok && std::fwrite(&t.width, 4, 1, f) == 1 && std::fwrite(&t.height, 4, 1, f) == 1 &&
           std::fwrite(&t.copy_of, 4, 1, f) == 1;
    }
    ok = std::fclose(f) == 0 && ok;
    if (ok) std::rename(temp.c_str(), cache.c_str());
  }
  return out;
}

tBitmap24 SearchThumbVariant(const tBitmap24& base, int variant) {
  // Variant 0 is the base thumb unchanged.
  if (variant <= 0) return base;
  static const int kPerm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  const int* perm = kPerm[variant % 6];
  // Bit 0 of the turn mirrors x, bit 1 mirrors y, bit 2 swaps them; with 6 channel orders that
  // makes 48 combinations. Variant 50 gives order {1, 0, 2}, turn 0 and 12 levels lighter.
  const int turn = (variant / 6) % 8;
  // Past the 48 turns and channel orders, each round of them lightens the
  // thumb a little more, so that no variant repeats another.
  const int lighter = variant / 48 * 12;
  tBitmap24 out = base;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      int sx = turn & 1 ? 23 - x : x, sy = turn & 2 ? 23 - y : y;
      if (turn & 4) std::swap(sx, sy);
      const uint8_t* s = base.Pixel(uint32_t(sx), uint32_t(sy));
      uint8_t* d = out.Pixel(uint32_t(x), uint32_t(y));
      // The lightening is capped at 255.
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min(s[perm[c]] + lighter, 255));
    }
  return out;
}

std::vector<tSearchThumb> ExpandSearchThumbs(const std::vector<tSearchThumb>& base, int count) {
  std::vector<tSearchThumb> out;
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const tSearchThumb& b = base[size_t(i) % base.size()];
    // Each pass over the base raises the variant: with a base of 10 and a count of 25, entries 20
    // to 24 are variant 2. An empty base is not allowed.
    const int variant = int(size_t(i) / base.size());
    tSearchThumb t = b;
    if (variant > 0) {
      // Variants record no source entry.
      t.copy_of = -1;
      t.thumb = SearchThumbVariant(b.thumb, variant);
    }
    out.push_back(std::move(t));
  }
  return out;
}

void WriteSearchBenchRecord(tPVI& db, const tBitmap24& thumb, int i) {
  tFileInformation fi;
  fi.info = TGraphicInfo{TGraphicType::JPEG, 640, 480, 24};
  // Every hundredth record takes the size and CRC of record i / 100, so record 500 shares them
  // with record 5 and forms an exact copy; record 0 shares with none.
  fi.file_size = 20000 + uint32_t(i % 100 == 0 ? i / 100 : i);
  fi.crc = uint32_t(i % 100 == 0 ? i / 100 : i) * 2654435761u;
  // 500 records per folder.
  db.WriteRecord(thumb, fi, StrFormat("/home/user/pictures/folder%05d/picture_%08d.jpg", i / 500, i));
}

}  // namespace paravis::testing
