// CRC-32 throughput over a 64 MiB buffer: our implementations against zlib's
// crc32 on the same buffer in the same run. The summary line gives the ratio of
// UpdateCRC32 (what the programs use) to zlib.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/crc32.h"

namespace {

constexpr size_t kSize = size_t{64} << 20;

const std::vector<uint8_t>& Buffer() {
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(kSize);
    std::mt19937_64 rng(42);
    for (size_t i = 0; i < d.size(); i += 8) {
      uint64_t v = rng();
      std::memcpy(d.data() + i, &v, 8);
    }
    return d;
  }();
  return data;
}

template <typename F>
void Run(benchmark::State& state, F crc) {
  const auto& data = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(crc(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void BM_Zlib(benchmark::State& state) {
  Run(state, [](const uint8_t* p, size_t n) { return crc32_z(0, p, n); });
}
void BM_UpdateCRC32(benchmark::State& state) {
  Run(state, [](const uint8_t* p, size_t n) { return paravis::CalcCRC(p, n); });
}
void BM_Slicing8(benchmark::State& state) {
  Run(state, [](const uint8_t* p, size_t n) { return ~paravis::crc32_impl::Slicing8(~0u, p, n); });
}
// The carry-less paths alone, over the whole buffer and over a 256 KiB piece
// of it that stays in the cache (the engine hashes a file it reads piece by
// piece as the pieces arrive).
template <typename F>
void RunPieces(benchmark::State& state, F crc) {
  const auto& data = Buffer();
  const size_t n = state.range(0) ? size_t(state.range(0)) : data.size();
  for (auto _ : state) benchmark::DoNotOptimize(crc(data.data(), n));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
void BM_Clmul(benchmark::State& state) {
  if (!paravis::crc32_impl::HaveClmul()) return state.SkipWithError("no carry-less multiplication");
  RunPieces(state, [](const uint8_t* p, size_t n) { return paravis::crc32_impl::Clmul(~0u, p, n); });
}
void BM_Vpclmul(benchmark::State& state) {
  if (!paravis::crc32_impl::HaveVpclmul()) return state.SkipWithError("no carry-less multiplication on 512 bits");
  RunPieces(state, [](const uint8_t* p, size_t n) { return paravis::crc32_impl::Vpclmul(~0u, p, n); });
}
void BM_TableStep(benchmark::State& state) {
  Run(state, [](const uint8_t* p, size_t n) { return ~paravis::crc32_impl::Table(~0u, p, n); });
}

BENCHMARK(BM_Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateCRC32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Slicing8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clmul)->Arg(0)->Arg(256 << 10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vpclmul)->Arg(0)->Arg(256 << 10)->Unit(benchmark::kMicrosecond);

// The buffer as a file in the page cache, mapped and hashed, as an engine
// reads a picture file (every page mapped first, so that the hashing alone is
// timed, not the page faults). Written in pieces of 64 KiB, as
// files are copied, it lies in small pieces of memory that the processor
// does not fetch ahead across (the buffer above lies in large pages, and so
// does a file written in one piece on a kernel with large folios).
void BM_MappedFile(benchmark::State& state) {
  constexpr size_t kPiece = size_t{64} << 10;
  const auto& data = Buffer();
  std::string path = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/bench_crc_XXXXXX");
  const int fd = ::mkstemp(path.data());
  bool written = fd >= 0;
  for (size_t done = 0; written && done < data.size(); done += kPiece)
    written = ::write(fd, data.data() + done, kPiece) == static_cast<ssize_t>(kPiece);
  if (!written) {
    state.SkipWithError("cannot write the file");
    return;
  }
  ::unlink(path.c_str());
  for (auto _ : state) {
    void* view = ::mmap(nullptr, data.size(), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    benchmark::DoNotOptimize(paravis::CalcCRC(view, data.size()));
    ::munmap(view, data.size());
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_MappedFile)->Unit(benchmark::kMillisecond);

// Best of several passes, for the summary line.
template <typename F>
double BytesPerSecond(F crc) {
  const auto& data = Buffer();
  double best = 0;
  for (int pass = 0; pass < 7; ++pass) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(crc(data.data(), data.size()));
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::max(best, static_cast<double>(data.size()) / took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const uint32_t ours = paravis::CalcCRC(Buffer().data(), Buffer().size());
  const uint32_t theirs = static_cast<uint32_t>(crc32_z(0, Buffer().data(), Buffer().size()));
  const double zlib = BytesPerSecond([](const uint8_t* p, size_t n) { return crc32_z(0, p, n); });
  const double fast = BytesPerSecond([](const uint8_t* p, size_t n) { return paravis::CalcCRC(p, n); });
  std::printf(
      "\nCRC-32 over 64 MiB: UpdateCRC32 %.0f bytes/s (%s), zlib crc32 %.0f bytes/s, ratio "
      "%.2f%s\n",
      fast,
      paravis::crc32_impl::HaveVpclmul() ? "carry-less multiplication on 512 bits"
      : paravis::crc32_impl::HaveClmul() ? "carry-less multiplication"
                                         : "slicing-by-8",
      zlib, fast / zlib, ours == theirs ? "" : "  VALUES DIFFER");
  return ours == theirs ? 0 : 1;
}
