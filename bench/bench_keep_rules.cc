// Marking by rule: the copy to keep of each group chosen by the rules.
//   BM_PlanRecordRules   planning with the criteria that read only the records
//                        (resolution, size, date, type, path, folders, name)
//                        over 100,000 groups of 3 (PARAVIS_BENCH_KEEP_GROUPS
//                        sets another count)
//   BM_MarkRecordRules   the same plan applied: every marked file is looked
//                        up on disk, as a mark needs the file to exist
//   BM_QualityFirstRun   the quality triple of 10,000 JPEG files (160 x 120,
//                        each of its own content, saved at quality 50..99,
//                        every second one with camera EXIF) with an empty
//                        cache: every file's headers read (the files are in
//                        the page cache: they were just written)
//   BM_QualityCached     the same with every value cached
// The records point at real files: each of the 1,000 record folders is a
// symbolic link to one folder of 300 small files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>

#include "database/testing/pvi_builder.h"
#include "engine/testing/photo_maker.h"
#include "imaging/crc32.h"
#include "search/keep_rules.h"
#include "testsupport/program_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace paravis;

constexpr int kPerGroup = 3;
constexpr int kFolders = 1000;

int Groups() {
  const char* env = std::getenv("PARAVIS_BENCH_KEEP_GROUPS");
  return env ? std::max(1, std::atoi(env)) : 100000;
}

/// A database and its grouped list, built once.
struct tGroupsBench {
  testing::tTempDir dir;
  std::unique_ptr<tPVI> db;
  TGroupedThumbList list;

  tGroupsBench() {
    const int records = Groups() * kPerGroup;
    const int per_folder = (records + kFolders - 1) / kFolders;
    const fs::path files = dir.path() / "files";
    fs::create_directories(files);
    for (int i = 0; i < per_folder; ++i)
      std::ofstream(files / ("p" + std::to_string(i) + (i % 7 == 0 ? " copy.jpg" : ".jpg"))) << "x";
    std::vector<testing::tTestRecord> recs;
    recs.reserve(size_t(records));
    for (int f = 0; f < kFolders; ++f) fs::create_directory_symlink(files, dir.path() / ("f" + std::to_string(f)));
    for (int i = 0; i < records; ++i) {
      const int f = i / per_folder, n = i % per_folder;
      testing::tTestRecord r;
      r.path =
          (dir.path() / ("f" + std::to_string(f)) / ("p" + std::to_string(n) + (n % 7 == 0 ? " copy.jpg" : ".jpg")))
              .string();
      r.file_size = 1000u + uint32_t(i % 5) * 100;
      r.file_date = 45000 + i % 11;
      r.info = {TGraphicType::JPEG, 640u + uint32_t(i % 3) * 10, 480, 24};
      recs.push_back(std::move(r));
    }
    const std::string file = (dir.path() / "db.pvi").string();
    testing::CreateDatabase(file, recs);
    db = testing::OpenForReading(file);
    // Group g holds records g, g + groups, g + 2 * groups: members of a group
    // lie in different folders, as copies do.
    const int groups = Groups();
    for (int g = 0; g < groups; ++g)
      for (int k = 0; k < kPerGroup; ++k)
        list.Add({}, std::make_unique<tThumb>(&db->Item(g + k * groups), uint8_t(g & 1), 0));
  }

  tKeepOptions Options() const {
    tKeepOptions o;
    o.rules = ParseKeepRules("name,folders,resolution,size,-date,type,path");
    for (int f = 0; f < 10; ++f) o.prefer_folders.push_back((dir.path() / ("f" + std::to_string(f * 97))).string());
    return o;
  }
};

tGroupsBench& Groups3() {
  static tGroupsBench bench;
  return bench;
}

void BM_PlanRecordRules(benchmark::State& state) {
  tGroupsBench& b = Groups3();
  const tKeepOptions o = b.Options();
  tQualityCache cache("");
  size_t marked = 0;
  for (auto _ : state) {
    const tKeepPlan plan = PlanKeep(b.list, o, cache);
    marked = plan.mark.size();
    benchmark::DoNotOptimize(marked);
  }
  state.counters["groups"] = double(Groups());
  state.counters["marked"] = double(marked);
}
BENCHMARK(BM_PlanRecordRules)->Unit(benchmark::kMillisecond);

void BM_MarkRecordRules(benchmark::State& state) {
  tGroupsBench& b = Groups3();
  const tKeepOptions o = b.Options();
  tQualityCache cache("");
  int32_t marked = 0;
  for (auto _ : state) marked = ApplyKeepPlan(b.list, PlanKeep(b.list, o, cache));
  state.counters["groups"] = double(Groups());
  state.counters["marked"] = double(marked);
}
BENCHMARK(BM_MarkRecordRules)->Unit(benchmark::kMillisecond);

/// 10,000 JPEG files with their records.
struct tQualityBench {
  static constexpr int kFiles = 10000;
  testing::tTempDir dir;
  std::unique_ptr<tPVI> db;
  std::vector<const tPVItem*> items;

  tQualityBench() {
    std::vector<testing::tTestRecord> recs;
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = (dir.path() / ("q" + std::to_string(i) + ".jpg")).string();
      const auto jpeg = testing::MakePhotoLikeJPEG(160, 120, uint64_t(i), 50 + i % 50);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
      if (i % 2 == 0) {
        auto image = Exiv2::ImageFactory::open(path);
        image->exifData()["Exif.Image.Make"] = "Benchmaker";
        image->exifData()["Exif.Image.Model"] = "B-1";
        image->writeMetadata();
      }
      recs.push_back({.path = path,
                      .file_size = uint32_t(fs::file_size(path)),
                      .crc = CalcCRC(path),
                      .info = {TGraphicType::JPEG, 160, 120, 24}});
    }
    const std::string file = (dir.path() / "db.pvi").string();
    testing::CreateDatabase(file, recs);
    db = testing::OpenForReading(file);
    for (int32_t i = 0; i < db->GetCount(); ++i) items.push_back(&db->Item(i));
  }
};

tQualityBench& Quality() {
  static tQualityBench bench;
  return bench;
}

void BM_QualityFirstRun(benchmark::State& state) {
  tQualityBench& b = Quality();
  std::unordered_map<const tPVItem*, tPictureQuality> out;
  for (auto _ : state) {
    tQualityCache cache("");
    out.clear();
    MeasureQualities(b.items, cache, {}, out);
    benchmark::DoNotOptimize(out.size());
  }
  // What was read, as a check that every file was: the cameras and the
  // mean estimated quality (the files were saved at 50..99).
  double cameras = 0, quality = 0;
  for (const auto& [item, q] : out) {
    cameras += q.header.camera;
    quality += q.header.quality;
  }
  state.counters["files"] = double(b.items.size());
  state.counters["cameras"] = cameras;
  state.counters["mean_quality"] = quality / double(std::max<size_t>(1, out.size()));
}
BENCHMARK(BM_QualityFirstRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QualityCached(benchmark::State& state) {
  tQualityBench& b = Quality();
  tQualityCache cache("");
  std::unordered_map<const tPVItem*, tPictureQuality> out;
  MeasureQualities(b.items, cache, {}, out);
  for (auto _ : state) {
    out.clear();
    MeasureQualities(b.items, cache, {}, out);
    benchmark::DoNotOptimize(out.size());
  }
  state.counters["files"] = double(b.items.size());
}
BENCHMARK(BM_QualityCached)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
