// Scanning: the pool, the queue and the database writes against the engines
// alone and against bare libjpeg-turbo decode loops (two decodes at a time,
// at full and at 1/8 scale) on photo-like 4000 x 3000 JPEGs, exact and fast
// scan; and the rescan of an unchanged tree of many small pictures (files
// per second). Compare thumbs/s of one run:
//   BM_ScanPhotos/2/fast:0 against BM_BareDecodeLoop/1 (target 0.6x),
//   BM_ScanPhotos/2/fast:1 against BM_BareDecodeLoop/8 (target 0.8x).
//
// Phone and camera pictures, eight of each set at 4000 x 3000 (set:0 HEIC;
// DNG with a 1600 x 1200 preview, set:1 uncompressed, set:3 JPEG; set:2 DNG
// without one): BM_ScanCamera scans a set with two clients, BM_BareCamera
// decodes it bare two at a time with libheif / LibRaw as the decoders do,
// BM_UploadCamera only uploads it to one engine. BM_CameraScanVsBare gives
// the figure: a scan and a bare pass in turn, so both see the same load, and
// their ratio:
//   BUILD/bench/bench_scan --benchmark_filter=CameraScanVsBare
// One run on two cores beside other builds (load 2.5-3.3), pictures/s scan /
// bare: HEIC 0.70 / 0.90 (0.78x); DNG half-size development 7.8 / 14.2
// (0.55x); DNG preview 14.1 / 167 (0.08x) and JPEG preview 15.5 / 147
// (0.11x): the scan carried 30 MB a file to the engine, 10-16 files/s by
// BM_UploadCamera, while the bare pass only reads the file and a preview.
// Earlier runs: HEIC 0.86 and 0.91, developed DNG 0.65 and 0.61. Since this
// computer's engines read the files themselves (load 11-13): DNG preview
// 29.1 / 24.5 (1.12x), JPEG preview 25.1 / 18.3 (1.38x), developed DNG
// 1.34 / 1.63 (0.73x), HEIC 0.34 / 0.38 (0.82x). On a quiet machine the preview sets then gave
// only 0.39x and 0.47x (66.7 / 137.9 and 52.4 / 111.5): the engine copied each file out of a
// fresh mapping while the client waited, and hashed it again in the job. Then the job read the
// file with pread, hashing each piece while it was in the cache (11 instead of 16 ms of the
// engine's CPU a file of set 1); now it hashes and decodes a guarded mapping of the file without
// copying it (about 10 against 12.8 ms at load 5). BM_UploadCamera still measures the upload,
// which engine hosts without a path map get. docs/scanning.md has the details.
//
// Real photos (every *.jpg of PARAVIS_BENCH_PHOTOS): BM_PhotoScanVsBare
// scans them and decodes them bare in turn, both sides at nice 19 or both at
// nice 0 (docs/scanning.md has figures). The client alone: BM_ClientAlone
// feeds small files to N engine objects of a test double that answers at
// once (files per second, the scan thread's CPU time per file).
//
// Runs in its own HOME/XDG folders below a temporary folder, so it starts
// its own local zoomwell server (from the build folder). PARAVIS_BENCH_FILES
// sets the size of the rescan tree (default 100000).
#include <benchmark/benchmark.h>
#include <grpcpp/grpcpp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bare_decode.h"
#include "database/date_time.h"
#include "database/pvi.h"
#include "engine/rpc/engine_version.h"
#include "engine/rpc/zoomwell.grpc.pb.h"
#include "engine/rpc/zw_engine.h"
#include "engine/testing/photo_maker.h"
#include "imaging/codecs/bmp_encoder.h"
#include "imaging/codecs/decoders.h"
#include "imaging/graphic_detect.h"
#include "imaging/testing/dng_writer.h"
#include "scan/additions.h"
#include "scan/dir_walk.h"
#include "support/streams.h"

namespace paravis {
namespace {
namespace fs = std::filesystem;

fs::path Root() {
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("paravis_bench_scan_" + std::to_string(::getpid()));
    for (const char* d : {"home", "config", "data", "state", "runtime"}) fs::create_directories(r / d);
    fs::permissions(r / "runtime", fs::perms::owner_all);
    ::setenv("HOME", (r / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (r / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (r / "state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (r / "runtime").c_str(), 1);
    ::setenv("ZOOMWELL_EXE", (fs::path(PARAVIS_BINARY_DIR) / "src/scaler/zoomwell").c_str(), 1);
    static int argc = 1;
    static char name[] = "bench_scan";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    static const fs::path* const keep = new fs::path(r);  // outlives the static below
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*keep, ec);
    });
    return r;
  }();
  return root;
}

constexpr int kPhotos = 8;

const fs::path& PhotoFolder() {
  static const fs::path dir = [] {
    fs::path d = Root() / "photos";
    fs::create_directories(d);
    for (int i = 0; i < kPhotos; ++i) {
      auto bytes = testing::MakePhotoLikeJPEG(4000, 3000, uint64_t(i + 1));
      std::ofstream(d / (std::to_string(i) + ".jpg"), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return d;
  }();
  return dir;
}

const std::vector<std::vector<uint8_t>>& PhotoBytes() {
  static const std::vector<std::vector<uint8_t>> files = [] {
    std::vector<std::vector<uint8_t>> f;
    for (int i = 0; i < kPhotos; ++i) {
      std::ifstream in(PhotoFolder() / (std::to_string(i) + ".jpg"), std::ios::binary);
      f.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return f;
  }();
  return files;
}

// The yardstick of a scan: the same files decoded bare, two at a time (two
// threads taking the next file), at 1/`denom` scale; the bytes are read from
// the files each time as a scan does.
void BM_BareDecodeLoop(benchmark::State& state) {
  PhotoFolder();
  const int denom = int(state.range(0));
  for (auto _ : state) {
    std::atomic<int> next{0};
    auto worker = [&] {
      std::vector<uint8_t> buffer;
      for (int i; (i = next++) < kPhotos;) {
        const fs::path path = PhotoFolder() / (std::to_string(i) + ".jpg");
        std::vector<uint8_t> file(fs::file_size(path));
        std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
        BareDecode(file, denom, buffer);
        benchmark::DoNotOptimize(buffer.data());
      }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
  }
  state.counters["thumbs/s"] =
      benchmark::Counter(double(kPhotos) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareDecodeLoop)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("denom")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// N engine objects, each given the next file when its result arrives.
void BM_EnginesAlone(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>>& files = PhotoBytes();
  const int n = int(state.range(0));
  std::vector<std::unique_ptr<TZWEngine>> engines;
  for (int i = 0; i < n; ++i) {
    engines.push_back(std::make_unique<TZWEngine>());
    engines.back()->SetMax_X(24);
    engines.back()->SetMax_Y(24);
    if (state.range(1)) engines.back()->SetFastDecode(true);
  }
  for (auto _ : state) {
    int next = 0, done = 0;
    auto start = [&](TZWEngine& e) {
      if (next >= kPhotos) return;
      tMemoryView view(files[size_t(next++)]);
      BulkTransferStream(view, true, e);
      e.Interpolate();
    };
    for (auto& e : engines)
      e->OnProcessComplete = [&](TZWEngine& sender, const tZWProcessData&) {
        ++done;
        start(sender);
      };
    for (auto& e : engines) start(*e);
    // Sleeps until a result arrives: a polling loop would take time from
    // the jobs, which run at nice 19.
    while (done < kPhotos) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  state.counters["thumbs/s"] =
      benchmark::Counter(double(kPhotos) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnginesAlone)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"", "fast"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// What a file costs the scan besides its job: the upload of its bytes to an
// engine object (read from the file, sent in chunks), one engine, no job.
void BM_UploadOnly(benchmark::State& state) {
  PhotoFolder();
  TZWEngine engine;
  engine.Connect();
  for (auto _ : state) {
    for (int i = 0; i < kPhotos; ++i) {
      TFileStreamWithStoredFileName file((PhotoFolder() / (std::to_string(i) + ".jpg")).string(), tFileMode::Read);
      BulkTransferStream(file, true, engine);
    }
  }
  state.counters["files/s"] =
      benchmark::Counter(double(kPhotos) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UploadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The pictures of `dir` (`count` of them) scanned into a new database with
// `clients` local clients, end to end through the real engines; with `boost`
// the jobs run at nice 0 instead of 19.
int ScanOnce(const fs::path& dir, int clients, bool fast, bool boost = false) {
  const std::string db_file = (Root() / "scan.pvi").string();
  fs::remove(db_file);
  tPVI db(db_file, {.skip_existence_check = true});
  tAdditionOptions options;
  options.servers = {{"*", int32_t(clients), {}, {}}};
  options.fast_decode = fast;
  options.priority_boost = boost;
  tAdditions add(db, options);
  add.BeginAdditions();
  tWalkState walk;
  walk.types = DefaultScanTypes();
  PfadEinlesen(add, dir.string(), false, walk);
  return add.EndAdditions(walk.files_found, false).added;
}

void ScanFolder(benchmark::State& state, const fs::path& dir, int count, int clients, bool fast, const char* counter) {
  for (auto _ : state)
    if (ScanOnce(dir, clients, fast) != count) state.SkipWithError("not every picture was added");
  state.counters[counter] = benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same pictures scanned into a new database with N local clients.
void BM_ScanPhotos(benchmark::State& state) {
  ScanFolder(state, PhotoFolder(), kPhotos, int(state.range(0)), state.range(1) != 0, "thumbs/s");
}
BENCHMARK(BM_ScanPhotos)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"", "fast"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A scan of `dir` (`count` pictures, two clients) and a bare pass in turn in
// every iteration, so that both see the same load of a shared machine;
// pictures per second of each side and their ratio.
void ScanVsBare(benchmark::State& state, const fs::path& dir, int count, bool fast, bool boost,
                const std::function<void()>& bare_pass) {
  using tClock = std::chrono::steady_clock;
  tClock::duration scan{}, bare{};
  for (auto _ : state) {
    const auto t0 = tClock::now();
    if (ScanOnce(dir, 2, fast, boost) != count) state.SkipWithError("not every picture was added");
    const auto t1 = tClock::now();
    bare_pass();
    scan += t1 - t0;
    bare += tClock::now() - t1;
  }
  const double pictures = double(count) * double(state.iterations());
  const double scan_rate = pictures / std::chrono::duration<double>(scan).count();
  const double bare_rate = pictures / std::chrono::duration<double>(bare).count();
  state.counters["scan/s"] = scan_rate;
  state.counters["bare/s"] = bare_rate;
  state.counters["ratio"] = scan_rate / bare_rate;
}

// Real photos: every *.jpg of the folder PARAVIS_BENCH_PHOTOS (skipped
// without it), scanned with two clients and decoded bare two at a time, in
// turn as BM_CameraScanVsBare does, both sides at nice `nice` (19: as the
// scan's jobs run; 0: the jobs with PriorityBoost). The bare loop decodes at
// full size for an exact scan and at 1/8 for a fast one.
std::vector<fs::path> BenchPhotos() {
  std::vector<fs::path> files;
  const char* dir = std::getenv("PARAVIS_BENCH_PHOTOS");
  if (!dir || !*dir) return files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".jpg") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

void BareJpegOnce(const std::vector<fs::path>& files, int denom, int nice) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), nice);
    std::vector<uint8_t> buffer;
    for (size_t i; (i = next++) < files.size();) {
      std::vector<uint8_t> file(fs::file_size(files[i]));
      std::ifstream(files[i], std::ios::binary)
          .read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
      BareDecode(file, denom, buffer);
      benchmark::DoNotOptimize(buffer.data());
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
}

void BM_PhotoScanVsBare(benchmark::State& state) {
  const bool fast = state.range(0) != 0;
  const int nice = int(state.range(1));
  Root();
  const std::vector<fs::path> files = BenchPhotos();
  if (files.empty()) {
    state.SkipWithError("PARAVIS_BENCH_PHOTOS names no folder of *.jpg files");
    return;
  }
  ScanVsBare(state, files.front().parent_path(), int(files.size()), fast, nice == 0,
             [&] { BareJpegOnce(files, fast ? 8 : 1, nice); });
}
BENCHMARK(BM_PhotoScanVsBare)
    ->ArgsProduct({{0, 1}, {19, 0}})
    ->ArgNames({"fast", "nice"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Phone and camera pictures: large HEIC photos and DNG files (with an
// embedded preview that the raw decoder takes, and without, which it
// develops at half size). They are made once into a folder below the
// temporary folder that later runs reuse (each file written under another
// name first and renamed when complete).
constexpr int kCameraPictures = 8;
constexpr uint32_t kCameraWidth = 4000, kCameraHeight = 3000;
constexpr uint32_t kPreviewWidth = 1600, kPreviewHeight = 1200;

enum class tCameraSet { HEIC, DngWithPreview, Dng, DngWithJpegPreview };

void WriteHEIC(const tBitmap24& bmp, const std::string& path) {
  auto check = [](heif_error e) {
    if (e.code != heif_error_Ok) throw std::runtime_error(e.message ? e.message : "libheif error");
  };
  std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
  heif_encoder* raw_encoder = nullptr;
  check(heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &raw_encoder));
  std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(raw_encoder, heif_encoder_release);
  check(heif_encoder_set_lossy_quality(encoder.get(), 85));
  heif_image* raw_image = nullptr;
  check(heif_image_create(int(bmp.width()), int(bmp.height()), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &raw_image));
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(raw_image, heif_image_release);
  check(heif_image_add_plane(image.get(), heif_channel_interleaved, int(bmp.width()), int(bmp.height()), 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  for (uint32_t y = 0; y < bmp.height(); ++y)
    for (uint32_t x = 0; x < bmp.width(); ++x)
      for (int c = 0; c < 3; ++c) plane[size_t(y) * size_t(stride) + x * 3 + size_t(c)] = bmp.Pixel(x, y)[2 - c];
  check(heif_context_encode_image(ctx.get(), image.get(), encoder.get(), nullptr, nullptr));
  check(heif_context_write_to_file(ctx.get(), path.c_str()));
}

// Cameras store their previews as JPEG; the DNG writer stores them
// uncompressed. This turns the writer's preview (the first directory, one
// strip) into a JPEG one in place: the JPEG goes to the start of the strip,
// the directory says compression 7 (JPEG), YCbCr, and the JPEG's length.
void MakePreviewJpeg(const std::string& path, const std::vector<uint8_t>& jpeg) {
  std::vector<uint8_t> tiff(fs::file_size(path));
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(tiff.data()), std::streamsize(tiff.size()));
  const uint32_t strip = testing::FirstDirectoryTag(tiff, 273);
  if (jpeg.size() > testing::FirstDirectoryTag(tiff, 279))
    throw std::runtime_error("the JPEG preview is larger than the raw one");
  testing::SetFirstDirectoryTag(tiff, 259, 7);  // compression: JPEG
  testing::SetFirstDirectoryTag(tiff, 262, 6);  // photometric: YCbCr
  testing::SetFirstDirectoryTag(tiff, 279, uint32_t(jpeg.size()));
  std::copy(jpeg.begin(), jpeg.end(), tiff.begin() + strip);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(tiff.data()), std::streamsize(tiff.size()));
}

const char* SetName(tCameraSet set) {
  switch (set) {
    case tCameraSet::HEIC:
      return "heic";
    case tCameraSet::DngWithPreview:
      return "dng-preview";
    case tCameraSet::Dng:
      return "dng";
    case tCameraSet::DngWithJpegPreview:
      return "dng-jpeg-preview";
  }
  return "";
}

std::vector<fs::path> CameraFiles(tCameraSet set) {
  const std::string dims = std::to_string(kCameraWidth) + "x" + std::to_string(kCameraHeight);
  const fs::path cache = fs::temp_directory_path() / "paravis_bench_scan_files";
  const fs::path dir = cache / (std::string(SetName(set)) + "-" + dims);
  const fs::path making = cache / "making";
  fs::create_directories(dir);
  fs::create_directories(making);
  std::vector<fs::path> files;
  for (int i = 0; i < kCameraPictures; ++i) {
    const fs::path path = dir / (std::to_string(i) + (set == tCameraSet::HEIC ? ".heic" : ".dng"));
    files.push_back(path);
    if (fs::exists(path)) continue;
    const fs::path temp = making / (path.filename().string() + "." + std::to_string(::getpid()));
    const tBitmap24 bmp = testing::MakePhotoLikeBitmap(kCameraWidth, kCameraHeight, uint64_t(i + 1));
    if (set == tCameraSet::HEIC) {
      WriteHEIC(bmp, temp.string());
    } else {
      testing::tDngOptions options;
      if (set != tCameraSet::Dng)
        options.preview = testing::MakePhotoLikeBitmap(kPreviewWidth, kPreviewHeight, uint64_t(i + 1));
      testing::WriteLinearDng(temp.string(), bmp, options);
      if (set == tCameraSet::DngWithJpegPreview) MakePreviewJpeg(temp.string(), testing::EncodeJPEG(options.preview));
    }
    fs::rename(temp, path);
  }
  return files;
}

const std::vector<fs::path>& CameraSet(tCameraSet set) {
  static std::vector<fs::path> sets[4];
  std::vector<fs::path>& files = sets[int(set)];
  if (files.empty()) files = CameraFiles(set);
  return files;
}

// The scan of one set, two clients (two decodes at a time).
void BM_ScanCamera(benchmark::State& state) {
  const tCameraSet set = tCameraSet(state.range(0));
  ScanFolder(state, CameraSet(set).front().parent_path(), kCameraPictures, 2, false, "pictures/s");
  state.SetLabel(SetName(set));
}

// Its yardstick, one pass: the same files decoded bare by the decoder's
// library with the decoder's calls, two at a time; the bytes are read from
// the files each time as a scan does. Returns how many raw files gave their
// preview.
int BareCameraOnce(tCameraSet set, const std::vector<fs::path>& files) {
  std::atomic<int> next{0}, previews{0};
  auto worker = [&] {
    // At the engine jobs' priority, so that other work on the machine
    // slows both sides alike.
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), 19);
    std::vector<uint8_t> buffer;
    for (size_t i; (i = size_t(next++)) < files.size();) {
      std::vector<uint8_t> file(fs::file_size(files[i]));
      std::ifstream(files[i], std::ios::binary)
          .read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
      if (set == tCameraSet::HEIC)
        BareDecodeHEIF(file, buffer);
      else if (BareDecodeRAW(file, kRawPreviewMinSide, buffer))
        ++previews;
      benchmark::DoNotOptimize(buffer.data());
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  return previews;
}

void BM_BareCamera(benchmark::State& state) {
  const tCameraSet set = tCameraSet(state.range(0));
  const std::vector<fs::path>& files = CameraSet(set);
  int previews = 0;
  for (auto _ : state) previews += BareCameraOnce(set, files);
  state.counters["pictures/s"] =
      benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
  // Which road the raw files took: all previews, or none.
  state.counters["previews"] = double(previews) / double(state.iterations());
  state.SetLabel(SetName(set));
}

// The set `copies` times over: hard links to its files in a folder beside it
// (made once), so that a scan's fixed cost (connecting its engine objects,
// creating the database, the final write) is spread over more files, as in
// a scan of a real collection. One copy is the set itself.
std::vector<fs::path> CameraCopies(tCameraSet set, int copies) {
  const std::vector<fs::path>& files = CameraSet(set);
  if (copies <= 1) return files;
  const fs::path dir = files.front().parent_path().string() + "-links" + std::to_string(copies);
  fs::create_directories(dir);
  std::vector<fs::path> links;
  for (int c = 0; c < copies; ++c)
    for (const fs::path& file : files) {
      const fs::path link = dir / (std::to_string(c) + "-" + file.filename().string());
      if (!fs::exists(link)) fs::create_hard_link(file, link);
      links.push_back(link);
    }
  return links;
}

// The figure to quote: scan and bare decode taking turns, a scan then a bare
// pass in every iteration, so that both see the same load of a shared
// machine; pictures per second of each side and their ratio. With copies:1
// a scan of eight files is mostly its fixed cost on a quiet machine for the
// sets whose preview is taken (a sixth of it or more); copies:8 gives what
// a file costs in a longer scan.
void BM_CameraScanVsBare(benchmark::State& state) {
  const tCameraSet set = tCameraSet(state.range(0));
  const std::vector<fs::path> files = CameraCopies(set, int(state.range(1)));
  ScanVsBare(state, files.front().parent_path(), int(files.size()), false, false, [&] { BareCameraOnce(set, files); });
  state.SetLabel(SetName(set));
}

// What a file of the set costs the scan besides its job: the upload of its
// bytes to an engine object, one engine, no job.
void BM_UploadCamera(benchmark::State& state) {
  const tCameraSet set = tCameraSet(state.range(0));
  const std::vector<fs::path>& files = CameraSet(set);
  Root();
  TZWEngine engine;
  engine.Connect();
  for (auto _ : state) {
    for (const fs::path& path : files) {
      TFileStreamWithStoredFileName file(path.string(), tFileMode::Read);
      BulkTransferStream(file, true, engine);
    }
  }
  state.counters["files/s"] =
      benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(SetName(set));
}

void CameraSets(benchmark::internal::Benchmark* b) {
  b->ArgName("set")
      ->Arg(int(tCameraSet::HEIC))
      ->Arg(int(tCameraSet::DngWithPreview))
      ->Arg(int(tCameraSet::Dng))
      ->Arg(int(tCameraSet::DngWithJpegPreview))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(3);
}
BENCHMARK(BM_ScanCamera)->Apply(CameraSets);
BENCHMARK(BM_BareCamera)->Apply(CameraSets);
BENCHMARK(BM_UploadCamera)->Apply(CameraSets);
BENCHMARK(BM_CameraScanVsBare)
    ->ArgsProduct({{int(tCameraSet::HEIC), int(tCameraSet::DngWithPreview), int(tCameraSet::Dng),
                    int(tCameraSet::DngWithJpegPreview)},
                   {1, 8}})
    ->ArgNames({"set", "copies"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int TreeFiles();

// The client alone: engine objects that answer every call at once and send
// a fixed 24 x 24 thumb as soon as a job is started (a test double of the
// engine service, served in this process on a loopback port), and a tree of
// small BMP files already in the page cache, scanned into a new database in
// a temporary folder. Files per second fed, with N engine objects; the CPU
// time of the scan's own thread (the client, the walk and the database) per
// file beside it.
class tInstantEngine final : public zoomwell::ZWEngine::Service {
 public:
  tInstantEngine() {
    tBitmap24 thumb(24, 24);
    thumb_ = BitmapToBMPString(thumb);
  }

  grpc::Status Session(grpc::ServerContext*,
                       grpc::ServerReaderWriter<zoomwell::ServerMessage, zoomwell::ClientMessage>* stream) override {
    using namespace zoomwell;
    ClientMessage msg;
    while (stream->Read(&msg)) {
      ServerMessage answer;
      answer.set_call_id(msg.call_id());
      Reply* reply = answer.mutable_reply();
      if (msg.call_case() == ClientMessage::kGet && msg.get() == VERSION_ID)
        reply->mutable_version_info()->set_version(zoomwell::kEngineVersion);
      if (msg.call_case() == ClientMessage::kPing) reply->set_bool_value(true);
      if (msg.call_case() == ClientMessage::kInterpolate) reply->set_text_value("");
      if (msg.call_id() != 0) stream->Write(answer);
      if (msg.call_case() == ClientMessage::kInterpolate) {
        ServerMessage done;
        JobResult* result = done.mutable_process_complete()->mutable_result();
        result->set_bitmap(thumb_);
        result->set_fingerprint(std::string(768, '\0'));
        result->set_work_counter(1);
        stream->Write(done);
      }
    }
    return grpc::Status::OK;
  }

 private:
  std::string thumb_;
};

// Small distinct BMP files, `count` of them in folders of 1000.
fs::path SmallPictureTree(const std::string& name, int count) {
  const fs::path tree = Root() / name;
  std::vector<uint8_t> bmp(54 + 8 * 8 * 3, 0);
  const uint8_t header[] = {'B', 'M', 246, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                            0,   0,   0,   8, 0, 0, 0, 8, 0, 0, 0,  1, 0, 24, 0};
  std::copy(std::begin(header), std::end(header), bmp.begin());
  for (int i = 0; i < count; ++i) {
    const fs::path d = tree / std::to_string(i / 1000);
    if (i % 1000 == 0) fs::create_directories(d);
    bmp[54] = uint8_t(i);
    bmp[55] = uint8_t(i >> 8);
    bmp[56] = uint8_t(i >> 16);
    std::ofstream(d / (std::to_string(i) + ".bmp"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
  }
  return tree;
}

double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ClientAlone(benchmark::State& state) {
  const int engines = int(state.range(0));
  const int count = std::max(1000, TreeFiles() / 10);
  static const fs::path tree = SmallPictureTree("client_tree", count);
  tInstantEngine service;
  grpc::ServerBuilder builder;
  int port = 0;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
  builder.RegisterService(&service);
  builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MAX_POLLERS, 4);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  if (!server) {
    state.SkipWithError("the test double of the engine did not start");
    return;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  double cpu = 0;
  for (auto _ : state) {
    const std::string db_file = (Root() / "client.pvi").string();
    fs::remove(db_file);
    tPVI db(db_file, {.skip_existence_check = true});
    tAdditionOptions options;
    options.servers = {{host, int32_t(engines), {}, {}}};
    tAdditions add(db, options);
    const double cpu0 = ThreadCpuSeconds();
    add.BeginAdditions();
    tWalkState walk;
    walk.types = DefaultScanTypes();
    PfadEinlesen(add, tree.string(), true, walk);
    const tScanStatistics s = add.EndAdditions(walk.files_found, false);
    cpu += ThreadCpuSeconds() - cpu0;
    if (s.added != count) state.SkipWithError("not every file was added");
  }
  server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
  const double files = double(count) * double(state.iterations());
  state.counters["files/s"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
  state.counters["cpu_us/file"] = cpu / files * 1e6;
}
BENCHMARK(BM_ClientAlone)
    ->ArgName("engines")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// A tree of small BMP files whose records are already in the database (made
// through the record-writing API with the files' real dates and sizes).
int TreeFiles() {
  const char* v = std::getenv("PARAVIS_BENCH_FILES");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 100000;
}

const std::string& UnchangedTree() {
  static const std::string db_file = [] {
    const fs::path tree = Root() / "tree";
    const std::string file = (Root() / "tree.pvi").string();
    std::vector<uint8_t> bmp(54 + 8 * 8 * 3, 0);
    const uint8_t header[] = {'B', 'M', 246, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                              0,   0,   0,   8, 0, 0, 0, 8, 0, 0, 0,  1, 0, 24, 0};
    std::copy(std::begin(header), std::end(header), bmp.begin());
    tPVI db(file, {.skip_existence_check = true});
    tBitmap24 thumb(24, 24);
    const int n = TreeFiles();
    for (int i = 0; i < n; ++i) {
      const fs::path d = tree / std::to_string(i / 1000);
      if (i % 1000 == 0) fs::create_directories(d);
      const std::string path = (d / (std::to_string(i) + ".bmp")).string();
      bmp[54] = uint8_t(i);
      bmp[55] = uint8_t(i >> 8);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
      struct stat st {};
      ::stat(path.c_str(), &st);
      tFileInformation fi;
      fi.info = GetGraphicType(path);
      fi.file_date = FileDateFromMTime(st.st_mtime);
      fi.file_size = uint32_t(st.st_size);
      db.WriteRecord(thumb, fi, path);
    }
    db.Sync();
    return file;
  }();
  return db_file;
}

void BM_RescanUnchanged(benchmark::State& state) {
  const std::string& db_file = UnchangedTree();
  int32_t found = 0;
  for (auto _ : state) {
    tPVI db(db_file, {.skip_existence_check = true});
    tAdditionOptions options;
    options.servers = {{"*", 2, {}, {}}};
    tAdditions add(db, options);
    add.BeginAdditions();
    tWalkState walk;
    walk.types = DefaultScanTypes();
    PfadEinlesen(add, (Root() / "tree").string(), true, walk);
    const tScanStatistics s = add.EndAdditions(walk.files_found, false);
    if (s.added + s.updated != 0) state.SkipWithError("an unchanged file was processed");
    found = walk.files_found;
  }
  state.counters["files/s"] =
      benchmark::Counter(double(found) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RescanUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace paravis

BENCHMARK_MAIN();
