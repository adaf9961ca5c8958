// The database overview of the result window over a large database
// (1,000,000 records in 1,000 folders; PARAVIS_BENCH_OVERVIEW_RECORDS sets
// another count), built once in a temporary folder and opened without the
// existence check. Offscreen platform. Compare:
//   BM_SortByFirstOrder  the path sort the overview asks for, after a change
//   BM_OpenOverview      opening the window over the sorted database (model,
//                        marks cleared, first layout), then closing it
//   BM_PaintViewport     one full paint of the list's viewport (grab)
//   BM_ScrollJumps       1,000 scrollTo jumps to random rows, each painted
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "review/result_model.h"
#include "review/result_window.h"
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

struct tBench {
  fs::path dir;
  std::unique_ptr<tPVI> db;
  tBenchHost host;
  std::unique_ptr<TFrm_Result> window;
  tBench() {
    const char* env = std::getenv("PARAVIS_BENCH_OVERVIEW_RECORDS");
    const int count = env ? std::max(1, std::atoi(env)) : 1000000;
    dir = fs::temp_directory_path() / ("bench_overview_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "overview.pvi").string();
    testing::CreateDatabase(file, testing::SyntheticRecords(count, 1000));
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
