// The database overview of the result window over a large database
// (1,000,000 records in 1,000 folders; PARAVIS_BENCH_OVERVIEW_RECORDS sets
// another count), built once in a temporary folder and opened without the
// existence check, picture thumbnails on. The records point round-robin at
// 10,000 small photo-like JPEGs made in the same folder (each of the 1,000
// record folders is a symbolic link to the folder of the pictures), with
// their real CRC and size; the thumbnail cache is a folder beside them.
// Offscreen platform. Compare:
//   BM_SortByFirstOrder  the path sort the overview asks for, after a change
//   BM_OpenOverview      opening the window over the sorted database (model,
//                        marks cleared, first layout), then closing it
//   BM_PaintViewport     one full paint of the list's viewport (grab), the
//                        thumbnails not loaded yet (their placeholders)
//   BM_PaintViewportLoaded  the same with every thumbnail in view loaded
//   BM_ScrollJumps       1,000 scrollTo jumps to random rows, each painted
//   BM_ThumbnailsAfterScroll/cold  from a scrollTo to a random row until
//                        every row in view shows its picture, with the
//                        thumbnail cache (memory and disk) empty: every
//                        thumbnail made from its file
//   BM_ThumbnailsAfterScroll/warm  the same with those thumbnails on disk
//                        (memory empty), as when the window is opened again
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "engine/testing/photo_maker.h"
#include "imaging/crc32.h"
#include "review/result_model.h"
#include "review/result_window.h"
#include "review/thumbnail_loader.h"
#include "support/string_lists.h"
#include "widgets/busy.h"

namespace {

namespace fs = std::filesystem;
using namespace paravis;

class tBenchHost : public tResultHost {
 public:
  tBusyState& Busy() override { return busy_; }
  void StopProcess() override {}
  void MinimizeApplication() override {}
  bool PasswordOnMinimize() const override { return false; }
  TPVIProgressEvent ProgressEvent() override { return {}; }
  void ShowErrorProtocol(tObjectOwningStringList& errors) override { errors.Clear(); }

 private:
  tBusyState busy_;
};

constexpr int kPictures = 10000;
constexpr int kFolders = 1000;

/// The picture files: `dir`/jpegs/p00000.jpg ..., photo-like, 320 x 240
/// (quality 85, about 15 KB each); their CRC and size.
std::vector<std::pair<uint32_t, uint32_t>> MakePictures(const fs::path& dir) {
  fs::create_directories(dir);
  std::vector<std::pair<uint32_t, uint32_t>> contents;
  for (int i = 0; i < kPictures; ++i) {
    const std::vector<uint8_t> jpeg = testing::MakePhotoLikeJPEG(320, 240, uint64_t(i), 85);
    char name[16];
    std::snprintf(name, sizeof name, "p%05d.jpg", i);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    contents.emplace_back(CalcCRC(jpeg.data(), jpeg.size()), uint32_t(jpeg.size()));
  }
  return contents;
}

struct tBench {
  fs::path dir;
  std::unique_ptr<tPVI> db;
  tBenchHost host;
  std::unique_ptr<TFrm_Result> window;
  tBench() {
    const char* env = std::getenv("PARAVIS_BENCH_OVERVIEW_RECORDS");
    const int count = env ? std::max(1, std::atoi(env)) : 1000000;
    dir = fs::temp_directory_path() / ("bench_overview_" + std::to_string(::getpid()));
    fs::create_directories(dir / "pics");
    // The window's thumbnail cache lives here too.
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    QElapsedTimer made;
    made.start();
    const auto contents = MakePictures(dir / "jpegs");
    std::vector<testing::tTestRecord> records = testing::SyntheticRecords(count, kFolders);
    const int per_folder = (count + kFolders - 1) / kFolders;
    for (int f = 0; f < kFolders; ++f) {
      char folder[24];
      std::snprintf(folder, sizeof folder, "folder%04d", f);
      fs::create_directory_symlink(dir / "jpegs", dir / "pics" / folder);
    }
    for (int i = 0; i < count; ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "folder%04d/p%05d.jpg", i / per_folder, i % kPictures);
      testing::tTestRecord& r = records[size_t(i)];
      r.path = (dir / "pics" / name).string();
      r.crc = contents[size_t(i % kPictures)].first;
      r.file_size = contents[size_t(i % kPictures)].second;
      r.info = TGraphicInfo{TGraphicType::JPEG, 320, 240, 24};
    }
    const std::string file = (dir / "overview.pvi").string();
    testing::CreateDatabase(file, records);
    std::fprintf(stderr, "%d pictures and %d records made in %.1f s\n", kPictures, count, made.elapsed() / 1000.0);
    db = testing::OpenForReading(file);
    window = std::make_unique<TFrm_Result>(host);
    window->resize(1000, 800);
  }
  ~tBench() {
    window.reset();
    db.reset();
    fs::remove_all(dir);
  }
};

std::unique_ptr<tBench> bench_data;

/// Made on first use; ended by main while the application object lives.
tBench& Bench() {
  if (!bench_data) bench_data = std::make_unique<tBench>();
  return *bench_data;
}

void BM_SortByFirstOrder(benchmark::State& state) {
  tBench& b = Bench();
  for (auto _ : state) {
    b.db->SetNeedsSort(true);
    b.db->Sortieren(SortOrderType::sotPath);
  }
  state.counters["records"] = b.db->GetCount();
}
BENCHMARK(BM_SortByFirstOrder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenOverview(benchmark::State& state) {
  tBench& b = Bench();
  b.db->Sortieren(SortOrderType::sotPath);
  for (auto _ : state) {
    b.window->BeginOverview(*b.db);
    QApplication::processEvents();
    state.PauseTiming();
    b.window->close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenOverview)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaintViewport(benchmark::State& state) {
  tBench& b = Bench();
  b.window->BeginOverview(*b.db);
  QApplication::processEvents();
  QWidget* viewport = b.window->List().viewport();
  for (auto _ : state) benchmark::DoNotOptimize(viewport->grab());
  state.counters["rows_shown"] = viewport->height() / b.window->List().sizeHintForRow(0);
  b.window->close();
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);

/// Whether every row in view shows its picture.
bool ThumbnailsInView(const TFrm_Result& window) {
  int first = 0, last = -1;
  window.RowsInView(first, last);
  if (last < first) return false;
  for (int row = first; row <= last; ++row) {
    const tPVItem& item = *window.Model().Entry(row)->Item();
    if (window.Thumbnails().Find({item.crc, item.file_size}).isNull()) return false;
  }
  return true;
}

/// Runs the events until every row in view shows its picture (at most 30 s).
void WaitForThumbnails(const TFrm_Result& window) {
  QElapsedTimer waited;
  waited.start();
  while (!ThumbnailsInView(window) && waited.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_PaintViewportLoaded(benchmark::State& state) {
  tBench& b = Bench();
  b.window->BeginOverview(*b.db);
  WaitForThumbnails(*b.window);
  QWidget* viewport = b.window->List().viewport();
  for (auto _ : state) benchmark::DoNotOptimize(viewport->grab());
  state.counters["loaded"] = ThumbnailsInView(*b.window);
  b.window->close();
}
BENCHMARK(BM_PaintViewportLoaded)->Unit(benchmark::kMillisecond);

void BM_ThumbnailsAfterScroll(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  tBench& b = Bench();
  b.window->BeginOverview(*b.db);
  QApplication::processEvents();
  QListView& list = b.window->List();
  tThumbnailLoader& loader = b.window->Thumbnails();
  const fs::path cache = loader.Cache()->Folder();
  std::mt19937 random(warm ? 11 : 13);
  std::uniform_int_distribution<int> row(0, b.db->GetCount() - 1);
  int rows_in_view = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QModelIndex target = b.window->Model().index(row(random));
    loader.Clear();
    if (warm) {
      // The thumbnails of that place made once (on disk), the memory emptied.
      list.scrollTo(target, QAbstractItemView::PositionAtTop);
      WaitForThumbnails(*b.window);
      loader.Clear();
    } else {
      std::error_code error;
      fs::remove_all(cache, error);
    }
    list.scrollToTop();
    QApplication::processEvents();
    loader.Clear();
    state.ResumeTiming();
    list.scrollTo(target, QAbstractItemView::PositionAtTop);
    WaitForThumbnails(*b.window);
    state.PauseTiming();
    int first = 0, last = -1;
    b.window->RowsInView(first, last);
    rows_in_view = last - first + 1;
    state.ResumeTiming();
  }
  state.counters["rows_in_view"] = rows_in_view;
  b.window->close();
}
BENCHMARK(BM_ThumbnailsAfterScroll)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ScrollJumps(benchmark::State& state) {
  tBench& b = Bench();
  b.window->BeginOverview(*b.db);
  QApplication::processEvents();
  QListView& list = b.window->List();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> row(0, b.db->GetCount() - 1);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      list.scrollTo(b.window->Model().index(row(random)));
      list.viewport()->repaint();
    }
  }
  b.window->close();
}
BENCHMARK(BM_ScrollJumps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Bench();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench_data.reset();
  return 0;
}
