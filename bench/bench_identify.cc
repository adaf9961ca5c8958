// Identifying large JPEGs (type and header analysis, opening each file as
// paravis-cli identify does) against decoding them with libjpeg-turbo, in the
// same run. BM_IdentifyVersusDecode reports the ratio of the time per file
// as the counter decode_per_identify (the goal is at least 50).
//
// The JPEGs (4000 x 3000, with a 32 KB metadata segment before the frame
// header, like camera pictures) are made once in a temporary folder; 1,000
// identifications go round the distinct files.
#include <benchmark/benchmark.h>
// jpeglib.h needs size_t and FILE declared first.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/graphic_detect.h"
#include "support/streams.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kDistinctFiles = 8;
constexpr int kIdentifications = 1000;
constexpr size_t kMetadataBytes = 32 * 1024;

void WriteJpeg(const std::string& path, unsigned seed) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, out);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<JOCTET> metadata(kMetadataBytes);
  std::mt19937 rng(seed);
  for (auto& b : metadata) b = static_cast<JOCTET>(rng());
  jpeg_write_marker(&c, JPEG_APP0 + 1, metadata.data(), static_cast<unsigned>(metadata.size()));
  std::vector<JSAMPLE> row(kWidth * 3);
  while (c.next_scanline < c.image_height) {
    const unsigned y = c.next_scanline;
    for (int x = 0; x < kWidth; ++x) {
      const unsigned noise = rng() & 15;
      row[x * 3] = static_cast<JSAMPLE>((x * 255 / kWidth + noise) & 0xFF);
      row[x * 3 + 1] = static_cast<JSAMPLE>((y * 255 / kHeight + seed * 31) & 0xFF);
      row[x * 3 + 2] = static_cast<JSAMPLE>(((x ^ y) + noise) & 0xFF);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(out);
}

class JpegFolder {
 public:
  JpegFolder() {
    std::string tmpl = (fs::temp_directory_path() / "paravis-bench-identify-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
    dir_ = tmpl;
    for (int i = 0; i < kDistinctFiles; ++i) {
      files_.push_back((dir_ / ("large" + std::to_string(i) + ".jpg")).string());
      WriteJpeg(files_.back(), static_cast<unsigned>(i));
    }
  }
  ~JpegFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const std::vector<std::string>& files() const { return files_; }

 private:
  fs::path dir_;
  std::vector<std::string> files_;
};

const JpegFolder& Jpegs() {
  static const JpegFolder folder;
  return folder;
}

/// Opens and analyses one file as the command line does.
paravis::TGraphicInfo Identify(const std::string& path) {
  paravis::TFileStreamWithStoredFileName file(path, paravis::tFileMode::Read);
  struct stat st {};
  if (::fstat(file.Handle(), &st) != 0 || !S_ISREG(st.st_mode)) throw std::runtime_error("not a regular file");
  paravis::TGraphicInfo info;
  paravis::GetGraphicType(file, info);
  if (info.type != paravis::TGraphicType::JPEG || info.width != kWidth) throw std::runtime_error("misidentified");
  return info;
}

/// Reads and decodes one file completely to RGB.
size_t Decode(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), bytes.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<JSAMPLE> pixels(size_t{d.output_width} * d.output_height * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[] = {pixels.data() + size_t{d.output_scanline} * d.output_width * 3};
    jpeg_read_scanlines(&d, rows, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  benchmark::DoNotOptimize(pixels.data());
  return pixels.size();
}

void IdentifyAll() {
  const auto& files = Jpegs().files();
  for (int i = 0; i < kIdentifications; ++i) benchmark::DoNotOptimize(Identify(files[i % files.size()]));
}

void BM_Identify1000Jpegs(benchmark::State& state) {
  Jpegs();  // made before the clock runs
  for (auto _ : state) IdentifyAll();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kIdentifications);
}
BENCHMARK(BM_Identify1000Jpegs)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg(benchmark::State& state) {
  const auto& files = Jpegs().files();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Decode(files[i++ % files.size()]));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

// Both in one measurement: 1,000 identifications, then one decode of every
// distinct file; the counters give the time per file of each and the ratio.
void BM_IdentifyVersusDecode(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto& files = Jpegs().files();
  double identify_s = 0, decode_s = 0;
  int64_t decoded = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    IdentifyAll();
    const auto t1 = Clock::now();
    for (const auto& f : files) benchmark::DoNotOptimize(Decode(f));
    const auto t2 = Clock::now();
    identify_s += std::chrono::duration<double>(t1 - t0).count();
    decode_s += std::chrono::duration<double>(t2 - t1).count();
    decoded += static_cast<int64_t>(files.size());
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  const double identify_per_file = identify_s / (static_cast<double>(state.iterations()) * kIdentifications);
  const double decode_per_file = decode_s / static_cast<double>(decoded);
  state.counters["identify_us_per_file"] = identify_per_file * 1e6;
  state.counters["decode_us_per_file"] = decode_per_file * 1e6;
  state.counters["decode_per_identify"] = decode_per_file / identify_per_file;
}
BENCHMARK(BM_IdentifyVersusDecode)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
