// Resident memory of the engine over hundreds of scaling jobs on pictures of
// different sizes, one after the other, as a scan hands them out: in this
// process (the job code the engine server runs, two engine objects working
// side by side, each job on a fresh upload buffer) and in a zoomwell engine
// host started from the build folder (`zoomwell -listen 127.0.0.1:0
// --no-token`, unless ZOOMWELL_EXE names another program), driven through two
// engine objects and measured in /proc/PID/status.
//
// Counters, in MiB: base = resident before the first job; block1..blockN =
// resident after each block of jobs, when the engine is idle again; peak =
// the highest resident size while the jobs ran; growth = last block - first
// block (what the process keeps gathering: near 0 when its memory is bounded);
// kept = last block - base; idle = resident after the engine has had no job
// for a few seconds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/rpc/zw_engine.h"
#include "engine/testing/photo_maker.h"
#include "engine/thread_zoomwell.h"

extern char** environ;

namespace {

using namespace paravis;

constexpr int kBlocks = 8;
constexpr int kJobsPerBlock = 40;
constexpr int kEngines = 2;
// How long the engine is left alone after the last block before "idle" is read.
constexpr auto kIdleWait = std::chrono::milliseconds(2500);

struct tSize {
  uint32_t w, h;
};

// Camera and screen sizes, landscape and portrait, from 0.3 to 24 megapixels.
constexpr tSize kSizes[] = {{6000, 4000}, {640, 480},   {4000, 3000}, {1920, 1080}, {3000, 4000}, {5184, 3456},
                            {1024, 768},  {2592, 1944}, {4608, 2592}, {800, 600},   {3264, 2448}, {2048, 1536}};

const std::vector<std::vector<uint8_t>>& Photos() {
  static const std::vector<std::vector<uint8_t>> photos = [] {
    std::vector<std::vector<uint8_t>> v;
    uint64_t seed = 20070404;
    for (const tSize& s : kSizes) v.push_back(testing::MakePhotoLikeJPEG(s.w, s.h, seed++));
    return v;
  }();
  return photos;
}

// The pictures of all jobs: a fixed shuffle in which no picture follows itself.
const std::vector<size_t>& JobOrder() {
  static const std::vector<size_t> order = [] {
    std::vector<size_t> v;
    uint64_t x = 88172645463325252ull;
    size_t last = SIZE_MAX;
    while (v.size() < size_t{kBlocks} * kJobsPerBlock) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      const size_t i = static_cast<size_t>(x % std::size(kSizes));
      if (i == last) continue;
      v.push_back(i);
      last = i;
    }
    return v;
  }();
  return order;
}

tZoomwellSettings ScanSettings() {
  tZoomwellSettings s;
  s.max_x = 24;
  s.max_y = 24;
  s.calc_crc = true;
  s.prepare_final = true;
  s.priority_boost = true;  // nice 0: load from elsewhere weighs less
  return s;
}

// VmRSS / VmHWM of a process in MiB (0 when unreadable).
double StatusMiB(const std::string& status_file, const char* key) {
  std::ifstream in(status_file);
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
      return std::strtod(line.c_str() + n + 1, nullptr) / 1024.0;
  return 0;
}

// Forgets the peak resident size so far (VmHWM starts again from VmRSS).
void ResetPeak(const std::string& pid_dir) { std::ofstream(pid_dir + "/clear_refs") << "5"; }

class tMemoryCounters {
 public:
  tMemoryCounters(benchmark::State& state, std::string pid_dir) : state_(state), dir_(std::move(pid_dir)) {}
  void Base() {
    ResetPeak(dir_);
    base_ = Rss();
    state_.counters["base"] = base_;
  }
  void AfterBlock(int block) {
    const double rss = Rss();
    blocks_.push_back(rss);
    state_.counters["block" + std::to_string(block + 1)] = rss;
  }
  void Finish() {
    state_.counters["peak"] = StatusMiB(dir_ + "/status", "VmHWM");
    if (blocks_.empty()) return;
    state_.counters["growth"] = blocks_.back() - blocks_.front();
    state_.counters["kept"] = blocks_.back() - base_;
    std::this_thread::sleep_for(kIdleWait);
    state_.counters["idle"] = Rss();
  }

 private:
  double Rss() const { return StatusMiB(dir_ + "/status", "VmRSS"); }
  benchmark::State& state_;
  std::string dir_;
  double base_ = 0;
  std::vector<double> blocks_;
};

// Two engine objects in this process: each takes the next picture of the
// block, copies it into a fresh buffer as an upload does, and runs a job on
// it, the way the engine server does.
void BM_InProcessJobs(benchmark::State& state) {
  const auto& photos = Photos();
  const auto& order = JobOrder();
  for (auto _ : state) {
    tMemoryCounters mem(state, "/proc/self");
    mem.Base();
    for (int block = 0; block < kBlocks; ++block) {
      std::atomic<size_t> next{size_t(block) * kJobsPerBlock};
      const size_t end = next + kJobsPerBlock;
      std::atomic<bool> failed{false};
      std::vector<std::thread> engines;
      for (int e = 0; e < kEngines; ++e)
        engines.emplace_back([&] {
          for (size_t j; (j = next++) < end;) {
            std::vector<uint8_t> upload(photos[order[j]]);
            const tZoomwellResult r = RunZoomwellJob(upload, ScanSettings());
            if (r.failed()) failed = true;
          }
        });
      for (auto& t : engines) t.join();
      if (failed) {
        state.SkipWithError("a job failed");
        return;
      }
      mem.AfterBlock(block);
    }
    mem.Finish();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kBlocks} * kJobsPerBlock);
}
BENCHMARK(BM_InProcessJobs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A zoomwell engine host of its own, on a port of the loopback address.
class tEngineHost {
 public:
  tEngineHost() {
    namespace fs = std::filesystem;
    const char* exe = std::getenv("ZOOMWELL_EXE");
    const std::string program = exe && *exe ? exe : (fs::path(PARAVIS_BINARY_DIR) / "src/scaler/zoomwell").string();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {program.c_str(), "-listen", "127.0.0.1:0", "--no-token", nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // "zoomwell: engine host listening on 127.0.0.1:PORT"
    std::string line;
    char c;
    while (pid_ && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const size_t at = line.rfind("listening on ");
    if (at != std::string::npos) address_ = line.substr(at + 13);
  }
  ~tEngineHost() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  const std::string& address() const { return address_; }
  std::string dir() const { return "/proc/" + std::to_string(pid_); }

 private:
  pid_t pid_ = 0;
  std::string address_;
};

// The same jobs through two engine objects of an engine host: upload in
// chunks, Interpolate, the result event, the next picture.
void BM_EngineHostJobs(benchmark::State& state) {
  const auto& photos = Photos();
  const auto& order = JobOrder();
  for (auto _ : state) {
    tEngineHost host;
    if (host.address().empty()) {
      state.SkipWithError("the engine host did not start");
      return;
    }
    std::vector<std::unique_ptr<TZWEngine>> engines;
    QEventLoop loop;
    size_t next = 0, end = 0;
    int running = 0;
    std::string error;
    auto start_next = [&](TZWEngine& engine) {
      if (next >= end) return;
      tMemoryView view(photos[order[next++]]);
      BulkTransferStream(view, false, engine);
      engine.Interpolate();
      ++running;
    };
    try {
      for (int e = 0; e < kEngines; ++e) {
        auto engine = std::make_unique<TZWEngine>();
        engine->RemoteMachineName = host.address();
        engine->SetMax_X(24);
        engine->SetMax_Y(24);
        engine->SetPriorityBoost(true);
        engine->OnProcessComplete = [&](TZWEngine& sender, const tZWProcessData& d) {
          --running;
          if (d.kind != tZWProcessData::Kind::Result && error.empty()) error = d.ErrorText();
          try {
            if (error.empty()) start_next(sender);
          } catch (const std::exception& ex) {
            error = ex.what();
          }
          if (running == 0) loop.quit();
        };
        engines.push_back(std::move(engine));
      }
      tMemoryCounters mem(state, host.dir());
      mem.Base();
      for (int block = 0; block < kBlocks && error.empty(); ++block) {
        next = size_t(block) * kJobsPerBlock;
        end = next + kJobsPerBlock;
        for (auto& engine : engines) start_next(*engine);
        if (running > 0) loop.exec();
        mem.AfterBlock(block);
      }
      mem.Finish();
    } catch (const std::exception& ex) {
      error = ex.what();
    }
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kBlocks} * kJobsPerBlock);
}
BENCHMARK(BM_EngineHostJobs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  paravis::KeepHeapMemoryForJobs();  // the in-process side as the engine server does
  Photos();                          // made before any base is measured,
  ::malloc_trim(0);                  // and what making them left free goes back
  paravis::pixel_memory::Trim();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
