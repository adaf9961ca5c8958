// The review file of a 1,000,000-row review (500,000 blocks of 2, every
// fourth row marked; paths of about 60 bytes):
//   BM_ReviewSnapshot   the part that runs in the GUI thread once a second
//                       while marks change: the snapshot taken over the rows
//                       of the last save (a mark changed in between)
//   BM_ReviewSnapshotFirst  the GUI thread's part when the rows changed
//                       (the first save, a removed group, a new sort)
//   BM_ReviewWriteSnapshot  the writer thread's part of a save: the marks
//                       put into the rows, temporary file, sync, rename
//   BM_ReviewSerialize  the whole text made at once (as the tests do)
//   BM_ReviewWrite      writing a finished text: temporary file, sync, rename
//   BM_ReviewTotal      a save with both parts in one thread
//   BM_ReviewRead       reading and parsing the file back
// PARAVIS_BENCH_REVIEW_ROWS sets another row count.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "database/pvi_types.h"
#include "database/testing/pvi_builder.h"
#include "search/review_file.h"
#include "testsupport/program_runner.h"

namespace {

using namespace paravis;

int Rows() {
  const char* env = std::getenv("PARAVIS_BENCH_REVIEW_ROWS");
  return env ? std::max(2, std::atoi(env)) : 1000000;
}

/// A database of synthetic records and a search list over all of them, built once.
struct tReviewBench {
  testing::tTempDir dir;
  std::unique_ptr<tPVI> db;
  TGroupedThumbList list;
  std::string file;

  tReviewBench() {
    const std::string db_file = (dir.path() / "bench.pvi").string();
    testing::CreateDatabase(db_file, testing::SyntheticRecords(Rows(), 1000));
    db = testing::OpenForReading(db_file);
    for (int32_t i = 0; i < db->GetCount(); ++i) {
      tPVItem& item = db->Item(i);
      // The marks are set directly: the records' files do not exist.
      item.deletion_mark = i % 4 == 3;
      list.Add(std::string(), std::make_unique<tThumb>(&item, uint8_t(i / 2 % 2), i % 2 ? 120 : -1));
    }
    file = (dir.path() / "data" / "bench.review").string();
  }
  tReviewSource Source() {
    tReviewSource source;
    source.stamp = StampOf(*db);
    source.blocks = &list;
    source.db = db.get();
    return source;
  }
};

tReviewBench& Bench() {
  static tReviewBench bench;
  return bench;
}

void BM_ReviewSnapshot(benchmark::State& state) {
  tReviewBench& b = Bench();
  tReviewSnapshot last = TakeReviewSnapshot(b.Source());
  tPVItem& item = b.db->Item(0);
  for (auto _ : state) {
    item.deletion_mark = !item.deletion_mark;
    last = TakeReviewSnapshot(b.Source(), &last);
    benchmark::DoNotOptimize(last.block_marks.data());
  }
  if (last.block_marks.size() != size_t(b.list.Count())) state.SkipWithError("the rows were made again");
  state.counters["rows"] = double(b.list.Count());
}
BENCHMARK(BM_ReviewSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewSnapshotFirst(benchmark::State& state) {
  tReviewBench& b = Bench();
  for (auto _ : state) benchmark::DoNotOptimize(TakeReviewSnapshot(b.Source()).blocks.get());
}
BENCHMARK(BM_ReviewSnapshotFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewWriteSnapshot(benchmark::State& state) {
  tReviewBench& b = Bench();
  tReviewSnapshot last = TakeReviewSnapshot(b.Source());
  tReviewSnapshot snapshot = TakeReviewSnapshot(b.Source(), &last);
  for (auto _ : state) WriteReviewFile(b.file, snapshot);
}
BENCHMARK(BM_ReviewWriteSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewSerialize(benchmark::State& state) {
  tReviewBench& b = Bench();
  std::string text;
  for (auto _ : state) {
    SerializeReview(b.Source(), text);
    benchmark::DoNotOptimize(text.data());
  }
  const size_t bytes = text.size();
  state.counters["rows"] = double(b.list.Count());
  state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ReviewSerialize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewWrite(benchmark::State& state) {
  tReviewBench& b = Bench();
  const std::string text = SerializeReview(b.Source());
  for (auto _ : state) WriteReviewFile(b.file, text);
}
BENCHMARK(BM_ReviewWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewTotal(benchmark::State& state) {
  tReviewBench& b = Bench();
  tReviewSnapshot last = TakeReviewSnapshot(b.Source());
  for (auto _ : state) {
    last = TakeReviewSnapshot(b.Source(), &last);
    WriteReviewFile(b.file, last);
  }
}
BENCHMARK(BM_ReviewTotal)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReviewRead(benchmark::State& state) {
  tReviewBench& b = Bench();
  WriteReviewFile(b.file, SerializeReview(b.Source()));
  for (auto _ : state) benchmark::DoNotOptimize(ReadReviewFile(b.file));
}
BENCHMARK(BM_ReviewRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
