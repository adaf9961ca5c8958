// The engine path against an in-process job: the same 4000 x 3000 photo-like
// JPEG made into a 24 x 24 thumb (stretch, borders removed, automatic levels)
// once by a job in this process and once through an engine object of a local
// zoomwell server (upload in chunks, Interpolate, result event). The difference
// is what the socket, the copies and the event delivery cost.
//
// The server is started on a private socket (ZOOMWELL_SOCKET) from the build
// folder unless ZOOMWELL_EXE names another program. Both sides run their jobs at
// nice 0 (PriorityBoost), so that load from elsewhere weighs on both alike.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdlib>
#include <filesystem>

#include "engine/rpc/zw_engine.h"
#include "engine/testing/photo_maker.h"
#include "engine/thread_zoomwell.h"

namespace {

using namespace paravis;

const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> jpeg = testing::MakePhotoLikeJPEG(4000, 3000, 2024);
  return jpeg;
}

tZoomwellSettings ScanSettings() {
  tZoomwellSettings s;
  s.max_x = 24;
  s.max_y = 24;
  s.priority_boost = true;
  return s;
}

void BM_InProcessThumb(benchmark::State& state) {
  const auto& photo = Photo();
  for (auto _ : state) {
    tZoomwellResult r = RunZoomwellJob(photo, ScanSettings());
    if (r.failed()) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r.bmp_file.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * photo.size()));
}
BENCHMARK(BM_InProcessThumb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_EnginePath(benchmark::State& state) {
  const auto& photo = Photo();
  TZWEngine engine;
  tZWProcessData last;
  QEventLoop loop;
  bool done = false;
  engine.OnProcessComplete = [&](TZWEngine&, const tZWProcessData& d) {
    last = d;
    done = true;
    loop.quit();
  };
  try {
    engine.SetMax_X(24);
    engine.SetMax_Y(24);
    engine.SetPriorityBoost(true);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  for (auto _ : state) {
    tMemoryView view(photo);
    BulkTransferStream(view, false, engine);
    done = false;
    engine.Interpolate();
    if (!done) loop.exec();
    if (last.kind != tZWProcessData::Kind::Result) state.SkipWithError(last.ErrorText().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * photo.size()));
}
BENCHMARK(BM_EnginePath)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// The upload alone: what the chunked transfer of the file costs per thumb.
void BM_EngineUploadOnly(benchmark::State& state) {
  const auto& photo = Photo();
  TZWEngine engine;
  for (auto _ : state) {
    tMemoryView view(photo);
    try {
      BulkTransferStream(view, false, engine);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * photo.size()));
}
BENCHMARK(BM_EngineUploadOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("bench_engine." + std::to_string(::getpid()));
  fs::create_directories(dir);
  ::setenv("ZOOMWELL_SOCKET", (dir / "engine.sock").c_str(), 1);
  ::setenv("ZOOMWELL_EXE", (fs::path(PARAVIS_BINARY_DIR) / "src/scaler/zoomwell").c_str(), 0);
  QCoreApplication app(argc, argv);
  paravis::KeepHeapMemoryForJobs();  // the in-process side as the engine server does
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
