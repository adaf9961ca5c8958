// fast_thumb_error: how far thumbs made with the fast JPEG path are from the
// exact ones. For every picture it makes both thumbs with the settings a scan
// uses (24 x 24, stretched, borders removed, automatic levels) and hands the
// pair to each measure; each measure prints its figures at the end.
//
//   fast_thumb_error [--count N] [--size WxH] [--seed S] [FILE...]
//
// Without files it works on N photo-like JPEGs (default 8 of 4000 x 3000,
// seed 20070404, the pictures of make_photos). A new figure (for instance
// how many pairs a comparison tolerance still matches) is one more tMeasure.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/testing/photo_maker.h"
#include "engine/thread_zoomwell.h"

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
    const auto& a = p.exact.bmp_file;
    const auto& b = p.fast.bmp_file;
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

}  // namespace

int main(int argc, char** argv) {
  int count = 8;
  unsigned width = 4000, height = 3000;
  unsigned long long seed = 20070404ull;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--count" && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2) return 2;
    } else if (a == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "Usage: fast_thumb_error [--count N] [--size WxH] [--seed S] [FILE...]\n");
      return 2;
    } else {
      files.push_back(a);
    }
  }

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
