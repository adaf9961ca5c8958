// fast_thumb_error: how far thumbs made with the fast JPEG path are from the
// exact ones. For every picture it makes both thumbs with the settings a scan
// uses (24 x 24, stretched, borders removed, automatic levels) and hands the
// pair to each measure; each measure prints its figures at the end.
//
//   fast_thumb_error [--count N] [--size WxH] [--seed S] [FILE...]
//   fast_thumb_error --presets [--count N] [--size WxH] [--seed S]
//
// Without files it works on N photo-like JPEGs (default 8 of 4000 x 3000,
// seed 20070404, the pictures of make_photos). A new figure is one more
// tMeasure.
//
// --presets asks what the search would make of it: every photo comes with
// copies of the kinds a collection holds (saved again at a lower quality,
// half the size, a little brighter, 0.5 % or 2 % cut off each edge), and for the
// "small tolerance" and "normal tolerance" presets it counts the pairs
// (photo, copy) and (photo, another photo) that match with exact thumbs, how
// many of those still match with fast thumbs, and how many match only with
// fast thumbs.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/pattern_compare.h"
#include "engine/testing/photo_maker.h"
#include "engine/thread_zoomwell.h"
#include "imaging/resize.h"
#include "search/tolerance.h"

namespace {

using namespace paravis;

struct tThumbPair {
  std::string name;
  int decode_scale = 0;
  tZoomwellResult exact, fast;
};

class tMeasure {
 public:
  virtual ~tMeasure() = default;
  virtual void Add(const tThumbPair& pair) = 0;
  virtual void Print() const = 0;
};

/// Mean and largest absolute difference over all channel bytes of the thumbs.
class tChannelDifference : public tMeasure {
 public:
  void Add(const tThumbPair& p) override {
    const std::span<const uint8_t> a = p.exact.bmp_bytes();
    const std::span<const uint8_t> b = p.fast.bmp_bytes();
    if (a.size() != b.size() || a.size() < 54) {
      std::printf("%-28s thumbs of different size\n", p.name.c_str());
      return;
    }
    uint64_t sum = 0;
    int largest = 0;
    size_t n = 0;
    // Header (54 bytes) skipped; a 24-wide thumb has no row padding.
    for (size_t i = 54; i < a.size(); ++i, ++n) {
      const int d = std::abs(int{a[i]} - int{b[i]});
      sum += static_cast<uint64_t>(d);
      largest = std::max(largest, d);
    }
    const double mean = static_cast<double>(sum) / static_cast<double>(n);
    std::printf("%-28s scale 1/%d  mean %6.3f  max %3d\n", p.name.c_str(), 1 << p.decode_scale, mean, largest);
    total_ += sum;
    count_ += n;
    largest_ = std::max(largest_, largest);
    worst_mean_ = std::max(worst_mean_, mean);
    ++pairs_;
  }
  void Print() const override {
    std::printf("\nchannel difference over %d pairs: mean %.3f, largest %d, worst mean of one pair %.3f\n", pairs_,
                count_ ? static_cast<double>(total_) / static_cast<double>(count_) : 0.0, largest_, worst_mean_);
  }

 private:
  uint64_t total_ = 0;
  uint64_t count_ = 0;
  int largest_ = 0;
  double worst_mean_ = 0;
  int pairs_ = 0;
};

tThumbPair MakePair(std::string name, const std::vector<uint8_t>& bytes) {
  tZoomwellSettings scan;
  scan.max_x = scan.max_y = 24;
  scan.priority_boost = true;
  tThumbPair pair;
  pair.name = std::move(name);
  pair.exact = RunZoomwellJob(bytes, scan);
  scan.fast_decode = true;
  tMemoryView view(bytes);
  tThread_Zoomwell job(view, scan);
  job.Execute();
  pair.fast = job.GetFinalResult();
  pair.decode_scale = job.decode_scale();
  return pair;
}

// ---- preset figures

/// The exact and the fast thumb of one picture as patterns.
struct tPatterns {
  tMusterMem exact, fast;
};

void ToPattern(const tZoomwellResult& r, tMusterMem& m) {
  // The result is a BMP file: rows bottom-up after the 54-byte header.
  uint8_t rows[kPatternBytes];
  for (int y = 0; y < kPatternRows; ++y)
    std::memcpy(rows + y * kPatternBytesPerRow, r.bmp_file.data() + 54 + (kPatternRows - 1 - y) * kPatternBytesPerRow,
                kPatternBytesPerRow);
  m.AssignFromThumbData(rows);
}

std::unique_ptr<tPatterns> Patterns(const std::vector<uint8_t>& jpeg) {
  tThumbPair pair = MakePair("", jpeg);
  if (pair.exact.failed() || pair.fast.failed() || pair.exact.bmp_file.size() != 54 + kPatternBytes ||
      pair.fast.bmp_file.size() != 54 + kPatternBytes)
    return nullptr;
  auto p = std::make_unique<tPatterns>();
  ToPattern(pair.exact, p->exact);
  ToPattern(pair.fast, p->fast);
  return p;
}

/// The copies a collection typically holds of a photo.
std::vector<std::pair<const char*, tBitmap24>> Copies(const tBitmap24& photo) {
  std::vector<std::pair<const char*, tBitmap24>> v;
  v.emplace_back("quality 60", photo);
  tBitmap24 half = photo;
  ResizeBitmap(half, photo.width() / 2, photo.height() / 2);
  v.emplace_back("half size", std::move(half));
  tBitmap24 brighter = photo;
  for (auto& b : brighter.pixels()) b = static_cast<uint8_t>(std::min(255, b + 8));
  v.emplace_back("brighter", std::move(brighter));
  // Edges cut off: 1/200 and 1/50 of each side.
  for (uint32_t part : {200u, 50u}) {
    const uint32_t cx = photo.width() / part, cy = photo.height() / part;
    tBitmap24 cut(photo.width() - 2 * cx, photo.height() - 2 * cy);
    for (uint32_t y = 0; y < cut.height(); ++y) std::memcpy(cut.Row(y), photo.Pixel(cx, y + cy), cut.stride());
    v.emplace_back(part == 200 ? "0.5 % cut" : "2 % cut", std::move(cut));
  }
  return v;
}

int RunPresetFigures(int count, unsigned width, unsigned height, unsigned long long seed) {
  struct tCounts {
    int exact = 0, kept = 0, fast_only = 0;
  };
  const int presets[] = {2, 3};  // small, normal
  tCounts copies[2], others[2];
  int copy_pairs = 0, other_pairs = 0;
  std::vector<std::unique_ptr<tPatterns>> originals;
  std::map<std::string, int> kind_matches[2];  // copy kind -> pairs matched with exact thumbs
  auto count_pair = [&](tPatterns& a, tPatterns& b, tCounts* counts, const char* kind = nullptr) {
    for (int i = 0; i < 2; ++i) {
      tToleranceControls t;
      t.ApplyPreset(presets[i]);
      int32_t d = 0;
      const bool exact = MusterVergleichen(a.exact, b.exact, t.Color(), d, t.Trash(), t.Disturbance());
      const bool fast = MusterVergleichen(a.fast, b.fast, t.Color(), d, t.Trash(), t.Disturbance());
      counts[i].exact += exact;
      if (kind) kind_matches[i][kind] += exact;
      counts[i].kept += exact && fast;
      counts[i].fast_only += fast && !exact;
    }
  };
  for (int s = 0; s < count; ++s) {
    const tBitmap24 photo = testing::MakePhotoLikeBitmap(width, height, seed + static_cast<unsigned>(s));
    auto original = Patterns(testing::EncodeJPEG(photo, 90));
    if (!original) {
      std::fprintf(stderr, "fast_thumb_error: photo seed %llu failed\n", seed + s);
      return 1;
    }
    for (auto& [name, bitmap] : Copies(photo)) {
      auto copy = Patterns(testing::EncodeJPEG(bitmap, std::string(name) == "quality 60" ? 60 : 90));
      if (!copy) {
        std::fprintf(stderr, "fast_thumb_error: copy \"%s\" of seed %llu failed\n", name, seed + s);
        return 1;
      }
      count_pair(*original, *copy, copies, name);
      ++copy_pairs;
    }
    for (auto& other : originals) {
      count_pair(*original, *other, others);
      ++other_pairs;
    }
    originals.push_back(std::move(original));
    std::fprintf(stderr, "\r%d of %d photos", s + 1, count);
  }
  std::fprintf(stderr, "\n");
  for (int i = 0; i < 2; ++i) {
    std::printf("%s:\n", FindPreset(presets[i])->caption);
    std::printf(
        "  photo and copy   %3d pairs: %3d match with exact thumbs, %3d of them with fast thumbs too, "
        "%d only with fast thumbs\n",
        copy_pairs, copies[i].exact, copies[i].kept, copies[i].fast_only);
    std::printf("   ");
    for (const auto& [kind, n] : kind_matches[i]) std::printf(" %s %d of %d;", kind.c_str(), n, count);
    std::printf("\n");
    std::printf(
        "  different photos %3d pairs: %3d match with exact thumbs, %3d of them with fast thumbs too, "
        "%d only with fast thumbs\n",
        other_pairs, others[i].exact, others[i].kept, others[i].fast_only);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 8;
  unsigned width = 4000, height = 3000;
  unsigned long long seed = 20070404ull;
  std::vector<std::string> files;
  bool presets = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--presets") {
      presets = true;
    } else if (a == "--count" && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2) return 2;
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr,
                   "Usage: fast_thumb_error [--count N] [--size WxH] [--seed S] [FILE...]\n"
                   "       fast_thumb_error --presets [--count N] [--size WxH] [--seed S]\n");
      return 2;
    } else {
      files.push_back(a);
    }
  }

  if (presets) return RunPresetFigures(count, width, height, seed);

  std::vector<std::unique_ptr<tMeasure>> measures;
  measures.push_back(std::make_unique<tChannelDifference>());

  auto add = [&](const tThumbPair& pair) {
    if (pair.exact.failed() || pair.fast.failed()) {
      std::printf("%-28s failed: %s\n", pair.name.c_str(),
                  pair.exact.failed() ? pair.exact.error.c_str() : pair.fast.error.c_str());
      return;
    }
    for (auto& m : measures) m->Add(pair);
  };
  if (files.empty()) {
    for (int i = 0; i < count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "photo seed %llu", seed + i);
      add(MakePair(name, testing::MakePhotoLikeJPEG(width, height, seed + i)));
    }
  } else {
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "fast_thumb_error: cannot read \"%s\"\n", f.c_str());
        return 1;
      }
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      add(MakePair(f, bytes));
    }
  }
  for (const auto& m : measures) m->Print();
  return 0;
}
