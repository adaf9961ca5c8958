// Opening a large picture database. The file (1,000,000 records in 1,000
// folders, paths of about 60 bytes, about 1.8 GB; PARAVIS_BENCH_PVI_RECORDS
// sets another count) is built once in a temporary folder and removed at the
// end; PARAVIS_BENCH_PVI_FILE names a file to build it in and keep instead,
// and a file of that name that exists already is used as it is. Compare:
//   BM_SequentialRead     read() of the whole file, 1 MiB at a time (warm cache)
//   BM_OpenSkipExistence  tPVI open without the existence check (with
//                         host_reclaimed_mib where the kernel reports what
//                         the host of a virtual machine took back meanwhile)
//   BM_OpenAnswers        longest_gap_ms: the longest time without a progress
//                         report during an open; stop_ms: from the stop
//                         asked halfway until the open has given up;
//                         close_ms: closing the open database
//   BM_OpenWithExistence  tPVI open with a stat() per record
//   BM_StatPaths          stat() of the same paths alone
//   BM_FreshMemory        the first touch of as much fresh memory as the
//                         open database's patterns take, alone: the floor
//                         the machine sets for the open (on a virtual machine
//                         whose host takes freed memory back, it varies
//                         between runs by several times)
//   BM_SortByPath         sorting the open database's records in path order
//   BM_OpenMemory         rss_anon_per_record: anonymous resident memory the
//                         open database holds, per record, thumb included
//   BM_Sortieren          the database's path sort after a change; the
//                         repeated sort that is not needed
//   BM_CopyAndSync        copying a database of existing pictures and
//                         fsync-ing the copy, beside BM_Reorganize, the
//                         reorganisation of the same database (100,000
//                         records; PARAVIS_BENCH_PVI_REORG_RECORDS sets
//                         another count)
// Open the three first ones interleaved (--benchmark_enable_random_interleaving)
// so that they see the same load. Figures, and why they spread so on a
// virtual machine: docs/pvi-format.md (Loading, Figures).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "database/muster_memory.h"
#include "database/pvi.h"
#include "database/testing/pvi_builder.h"
#include "support/huge_pages.h"

namespace {

namespace fs = std::filesystem;
using paravis::tPVI;

int RecordCount() {
  const char* env = std::getenv("PARAVIS_BENCH_PVI_RECORDS");
  return env ? std::max(1, std::atoi(env)) : 1000000;
}

struct BenchDb {
  fs::path dir;
  std::string file;
  std::vector<std::string> paths;
  bool keep = false;
  BenchDb() {
    if (const char* kept = std::getenv("PARAVIS_BENCH_PVI_FILE")) {
      keep = true;
      file = kept;
      if (fs::exists(file)) {
        tPVI db(file, {.read_only = true, .skip_existence_check = true});
        for (const auto& item : db.Items()) paths.push_back(item->GetFN());
        return;
      }
    } else {
      char tmpl[] = "/tmp/bench_pvi_XXXXXX";
      dir = ::mkdtemp(tmpl);
      file = (dir / "big.pvi").string();
    }
    const int n = RecordCount();
    auto records = paravis::testing::SyntheticRecords(n, std::max(1, n / 1000));
    {
      tPVI db(file, {.skip_existence_check = true});
      paravis::testing::AddRecords(db, records);
      db.Sync();
    }
    for (auto& r : records) paths.push_back(std::move(r.path));
  }
  ~BenchDb() {
    std::error_code ec;
    if (!keep) fs::remove_all(dir, ec);
  }
};

BenchDb& Db() {
  static BenchDb db;
  return db;
}

long RssAnonKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
  return 0;
}

void BM_SequentialRead(benchmark::State& state) {
  const std::string& file = Db().file;
  std::vector<char> buf(1 << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    int fd = ::open(file.c_str(), O_RDONLY);
    ssize_t got;
    while ((got = ::read(fd, buf.data(), buf.size())) > 0) bytes += got;
    ::close(fd);
  }
  state.SetBytesProcessed(bytes);
}

// Memory the host of a virtual machine has taken back from the guest so far,
// in KiB, where the guest's kernel tells (free page reporting); -1 elsewhere.
long HostReclaimedKib() {
  std::ifstream in("/sys/module/page_reporting/parameters/reported_kib");
  long kib = -1;
  return in >> kib ? kib : -1;
}

void Open(benchmark::State& state, bool skip) {
  BenchDb& db = Db();
  long mark = HostReclaimedKib();
  long reclaimed = 0;
  for (auto _ : state) {
    auto pvi = std::make_unique<tPVI>(db.file, paravis::tPVIOptions{.read_only = true, .skip_existence_check = skip});
    benchmark::DoNotOptimize(pvi->GetCount());
    // Closing is not part of opening.
    state.PauseTiming();
    const long now = HostReclaimedKib();
    reclaimed += now - mark;
    mark = now;
    pvi.reset();
    state.ResumeTiming();
  }
  // Memory the host took back since the last open ended (during the close
  // and the open): fresh memory the open touches then costs the host's
  // fault, several times the kernel's clearing.
  if (mark >= 0) state.counters["host_reclaimed_mib"] = double(reclaimed) / 1024.0;
  state.counters["records"] = double(db.paths.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(db.file)));
}

// Memory is measured in a fresh child process, where no memory freed by
// earlier runs can be reused unseen.
void BM_OpenMemory(benchmark::State& state) {
  BenchDb& db = Db();
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) state.SkipWithError("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
      const long before = RssAnonKb();
      tPVI pvi(db.file, {.read_only = true, .skip_existence_check = true});
      double per_record = double(RssAnonKb() - before) * 1024.0 / double(pvi.GetCount());
      ssize_t w = ::write(fds[1], &per_record, sizeof per_record);
      ::_exit(w == sizeof per_record ? 0 : 1);
    }
    double per_record = 0;
    if (::read(fds[0], &per_record, sizeof per_record) != sizeof per_record) state.SkipWithError("child");
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    state.counters["rss_anon_per_record"] = per_record;
  }
}

void BM_FreshMemory(benchmark::State& state) {
  const size_t collections =
      (Db().paths.size() + paravis::kPatternSlotsPerCollection - 1) / size_t(paravis::kPatternSlotsPerCollection);
  const size_t size = collections * paravis::kPatternRows * paravis::kPatternRowBlockBytes;
  long mark = HostReclaimedKib();
  long reclaimed = 0;
  for (auto _ : state) {
    void* block = paravis::MapHugePageBlock(size);
    ::madvise(block, size, MADV_POPULATE_WRITE);
    state.PauseTiming();
    const long now = HostReclaimedKib();
    reclaimed += now - mark;
    mark = now;
    paravis::UnmapHugePageBlock(block, size);
    state.ResumeTiming();
  }
  if (mark >= 0) state.counters["host_reclaimed_mib"] = double(reclaimed) / 1024.0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// How soon the open answers: the longest time between two progress reports
// (from the start to the first and from the last to the end included), and
// the time from the stop asked at the first report past half the file until
// the open has given up and freed what it had read.
void BM_OpenAnswers(benchmark::State& state) {
  BenchDb& db = Db();
  using Clock = std::chrono::steady_clock;
  double longest_gap_ms = 0, stop_ms = 0, close_ms = 0;
  for (auto _ : state) {
    Clock::time_point last = Clock::now();
    auto gap = [&] {
      const Clock::time_point now = Clock::now();
      longest_gap_ms = std::max(longest_gap_ms, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    };
    {
      auto pvi = std::make_unique<tPVI>(db.file,
                                        paravis::tPVIOptions{.read_only = true,
                                                             .skip_existence_check = true,
                                                             .progress = [&](uint8_t, bool&, int64_t, int64_t maximum) {
                                                               if (maximum > 0) gap();
                                                             }});
      gap();
      const Clock::time_point closing = Clock::now();
      pvi.reset();
      close_ms = std::max(close_ms, std::chrono::duration<double, std::milli>(Clock::now() - closing).count());
    }
    Clock::time_point asked{};
    try {
      tPVI pvi(db.file, {.read_only = true,
                         .skip_existence_check = true,
                         .progress = [&](uint8_t, bool& abort, int64_t position, int64_t maximum) {
                           if (maximum > 0 && position * 2 > maximum && asked == Clock::time_point{}) {
                             asked = Clock::now();
                             abort = true;
                           }
                         }});
    } catch (const std::exception&) {
    }
    stop_ms = std::max(stop_ms, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
  }
  state.counters["longest_gap_ms"] = longest_gap_ms;
  state.counters["stop_ms"] = stop_ms;
  state.counters["close_ms"] = close_ms;
}

void BM_OpenSkipExistence(benchmark::State& state) { Open(state, true); }
void BM_OpenWithExistence(benchmark::State& state) { Open(state, false); }

void BM_StatPaths(benchmark::State& state) {
  BenchDb& db = Db();
  for (auto _ : state) {
    int found = 0;
    struct stat st {};
    for (const auto& p : db.paths) found += ::stat(p.c_str(), &st) == 0;
    benchmark::DoNotOptimize(found);
  }
}

void BM_SortByPath(benchmark::State& state) {
  BenchDb& db = Db();
  tPVI pvi(db.file, {.read_only = true, .skip_existence_check = true});
  std::vector<const paravis::tPVItem*> items;
  for (const auto& p : pvi.Items()) items.push_back(p.get());
  std::mt19937 rng(1);
  paravis::SetPriorityDirectories({});
  for (auto _ : state) {
    state.PauseTiming();
    std::shuffle(items.begin(), items.end(), rng);
    state.ResumeTiming();
    std::sort(items.begin(), items.end(),
              [](const paravis::tPVItem* a, const paravis::tPVItem* b) { return paravis::SortByPath(*a, *b) < 0; });
  }
}

void BM_Sortieren(benchmark::State& state) {
  BenchDb& db = Db();
  tPVI pvi(db.file, {.read_only = true, .skip_existence_check = true});
  for (auto _ : state) {
    state.PauseTiming();
    pvi.SetNeedsSort(true);
    pvi.Sortieren(paravis::SortOrderType::sotDate);  // another order first
    pvi.SetNeedsSort(true);
    state.ResumeTiming();
    pvi.Sortieren(paravis::SortOrderType::sotPath);
  }
}

void BM_SortierenNotNeeded(benchmark::State& state) {
  BenchDb& db = Db();
  tPVI pvi(db.file, {.read_only = true, .skip_existence_check = true});
  pvi.Sortieren(paravis::SortOrderType::sotPath);
  for (auto _ : state) pvi.Sortieren(paravis::SortOrderType::sotPath);
}

/// A database whose pictures exist (empty files), for the reorganisation.
struct ReorgDb {
  fs::path dir;
  std::string file;
  ReorgDb() {
    char tmpl[] = "/tmp/bench_pvi_reorg_XXXXXX";
    dir = ::mkdtemp(tmpl);
    file = (dir / "reorg.pvi").string();
    const char* env = std::getenv("PARAVIS_BENCH_PVI_REORG_RECORDS");
    const int n = env ? std::max(1, std::atoi(env)) : 100000;
    auto records = paravis::testing::SyntheticRecords(n, std::max(1, n / 1000));
    for (auto& r : records) {
      r.path = (dir / r.path.substr(1)).string();
      fs::create_directories(fs::path(r.path).parent_path());
      std::ofstream(r.path).put('x');
    }
    std::shuffle(records.begin(), records.end(), std::mt19937(7));
    tPVI db(file, {.skip_existence_check = true});
    paravis::testing::AddRecords(db, records);
    db.Sync();
  }
  ~ReorgDb() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

ReorgDb& Reorg() {
  static ReorgDb db;
  return db;
}

void BM_CopyAndSync(benchmark::State& state) {
  const std::string& file = Reorg().file;
  const std::string copy = file + ".copy";
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    int in = ::open(file.c_str(), O_RDONLY);
    int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t got;
    while ((got = ::read(in, buf.data(), buf.size())) > 0)
      if (::write(out, buf.data(), size_t(got)) != got) state.SkipWithError("write");
    ::fsync(out);
    ::close(in);
    ::close(out);
  }
  ::unlink(copy.c_str());
}

void BM_Reorganize(benchmark::State& state) {
  tPVI pvi(Reorg().file, {.skip_existence_check = true});
  for (auto _ : state) {
    state.PauseTiming();
    pvi.Sortieren(paravis::SortOrderType::sotDate);  // the path sort is part of the work
    state.ResumeTiming();
    pvi.CompressDB();
  }
  state.counters["records"] = pvi.GetCount();
}

// One open per repetition: on a virtual machine whose host takes back the
// memory the guest frees, the first touch of fresh memory sometimes costs the
// host's fault, several times the kernel's own clearing. An average over
// several opens mixes such runs in; the median of single opens shows the
// program.
// CPU is that of the whole process (the open copies thumbs on a second
// thread): on a loaded machine, where each thread gets a share of a core,
// it compares the work where the wall time cannot.
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11)->MeasureProcessCPUTime();
BENCHMARK(BM_OpenSkipExistence)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11)->MeasureProcessCPUTime();
BENCHMARK(BM_FreshMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11)->MeasureProcessCPUTime();
BENCHMARK(BM_OpenMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenAnswers)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenWithExistence)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StatPaths)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SortByPath)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sortieren)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortierenNotNeeded)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CopyAndSync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Reorganize)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
