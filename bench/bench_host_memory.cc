// What an engine host's memory comes to when its clients ask for much:
//
// - BM_AnnouncedUploads: N engine objects each announce an upload of 1 GiB and
//   send one byte of it.
// - BM_LargePictures: N engine objects send at once a PNG file of about
//   800 KB that declares 16384 x 16383 pixels (one such job alone peaks at
//   about 900 MB).
//
// - BM_Bomb/FILE@WxH (one per entry of HOST_MEMORY_BOMBS, "FILE@WxH;..."; made
//   by bench/hostile_host.sh): 4 engine objects send the file at once with the
//   target W x H.
//
// The counter host_peak_MB is the server's peak resident memory (VmHWM); each
// benchmark starts a server of its own on a private socket, with the memory
// budget of ZOOMWELL_MEMORY_BUDGET (3 GiB unless set), so the large pictures
// take turns instead of all being decoded at once.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/rpc/local_activation.h"
#include "engine/rpc/zw_engine.h"

namespace {

using namespace paravis;
namespace fs = std::filesystem;

fs::path g_dir;

// Gives the benchmark a server of its own.
std::string UseNewSocket(const std::string& name) {
  const std::string socket = (g_dir / (name + ".sock")).string();
  ::setenv("ZOOMWELL_SOCKET", socket.c_str(), 1);
  return socket;
}

double PeakMB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBE32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBE32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A valid PNG of 16384 x 16383 pixels of one colour: small file, huge picture.
const std::vector<uint8_t>& LargePicturePNG() {
  static const std::vector<uint8_t> png = [] {
    const uint32_t w = 16384, h = 16383;
    std::vector<uint8_t> row(1 + size_t{w} * 3);
    for (size_t i = 1; i < row.size(); ++i) row[i] = static_cast<uint8_t>(0x40 * (1 + (i - 1) % 3));
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
    std::vector<uint8_t> idat(1 << 20);
    size_t used = 0;
    for (uint32_t y = 0; y <= h; ++y) {
      const bool last = y == h;
      z.next_in = last ? nullptr : row.data();
      z.avail_in = last ? 0 : static_cast<uInt>(row.size());
      int rc;
      do {
        if (idat.size() - used < 65536) idat.resize(idat.size() * 2);
        z.next_out = idat.data() + used;
        z.avail_out = static_cast<uInt>(idat.size() - used);
        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        used = idat.size() - z.avail_out;
      } while (z.avail_in > 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    idat.resize(used);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, w);
    PutBE32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PutChunk(out, "IHDR", ihdr);
    PutChunk(out, "IDAT", idat);
    PutChunk(out, "IEND", {});
    return out;
  }();
  return png;
}

void BM_AnnouncedUploads(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string socket = UseNewSocket("announced" + std::to_string(n));
  for (auto _ : state) {
    std::vector<std::unique_ptr<TZWEngine>> engines;
    try {
      for (int i = 0; i < n; ++i) {
        engines.push_back(std::make_unique<TZWEngine>());
        uint8_t byte = 0;
        engines.back()->BulkTransfer({&byte, 1}, 1, (1 << 30) - 1);
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.counters["host_peak_MB"] = PeakMB(zoomwell::ServerPid(socket));
  }
}
BENCHMARK(BM_AnnouncedUploads)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs `n` jobs at once on one file each; the host's peak and the jobs that failed.
void RunAtOnce(benchmark::State& state, const std::string& socket, const std::vector<uint8_t>& bytes, int n,
               int32_t width, int32_t height) {
  std::vector<std::unique_ptr<TZWEngine>> engines;
  int done = 0, failed = 0;
  std::string error;
  try {
    for (int i = 0; i < n; ++i) {
      engines.push_back(std::make_unique<TZWEngine>());
      TZWEngine& e = *engines.back();
      e.OnProcessComplete = [&](TZWEngine&, const tZWProcessData& d) {
        ++done;
        if (d.kind != tZWProcessData::Kind::Result) {
          ++failed;
          error = d.ErrorText();
        }
      };
      e.SetMax_X(width);
      e.SetMax_Y(height);
      tMemoryView view(bytes);
      BulkTransferStream(view, false, e);
      e.Interpolate();
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  while (done < n) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  state.counters["host_peak_MB"] = PeakMB(zoomwell::ServerPid(socket));
  state.counters["failed"] = failed;
  if (!error.empty()) state.SetLabel(error.substr(0, 100));
}

void BM_LargePictures(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& png = LargePicturePNG();
  const std::string socket = UseNewSocket("large" + std::to_string(n));
  for (auto _ : state) RunAtOnce(state, socket, png, n, 24, 24);
  state.counters["file_KB"] = static_cast<double>(png.size()) / 1024.0;
}
BENCHMARK(BM_LargePictures)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bomb(benchmark::State& state, const std::string& file, int32_t width, int32_t height) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string socket = UseNewSocket("bomb" + std::to_string(::getpid()) + fs::path(file).stem().string());
  for (auto _ : state) RunAtOnce(state, socket, bytes, 4, width, height);
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024.0;
}

// One BM_Bomb per "FILE@WxH" of HOST_MEMORY_BOMBS (separated by ';').
void RegisterBombs() {
  const char* list = std::getenv("HOST_MEMORY_BOMBS");
  std::stringstream entries(list ? list : "");
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    const size_t at = entry.rfind('@');
    int w = 24, h = 24;
    if (at == std::string::npos || std::sscanf(entry.c_str() + at + 1, "%dx%d", &w, &h) != 2) continue;
    const std::string file = entry.substr(0, at);
    benchmark::RegisterBenchmark(("BM_Bomb/" + fs::path(file).filename().string() + "@" + entry.substr(at + 1)).c_str(),
                                 [file, w, h](benchmark::State& s) { BM_Bomb(s, file, w, h); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_dir = fs::temp_directory_path() / ("bench_host_memory." + std::to_string(::getpid()));
  fs::create_directories(g_dir);
  ::setenv("ZOOMWELL_EXE", (fs::path(PARAVIS_BINARY_DIR) / "src/scaler/zoomwell").c_str(), 0);
  ::setenv("ZOOMWELL_MEMORY_BUDGET", std::to_string(int64_t{3} << 30).c_str(), 0);
  QCoreApplication app(argc, argv);
  RegisterBombs();
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("ZOOMWELL_MEMORY_BUDGET", std::getenv("ZOOMWELL_MEMORY_BUDGET"));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_dir, ec);
  return 0;
}
