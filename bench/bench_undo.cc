// Undoing a large delete: the journal of file operations and the trash.
//   BM_JournalRead/N    reading the journal after an operation of N files
//                       (its "file" and "done" lines), as every undo, every
//                       "undo --list" and every new operation's compaction do
//   BM_UndoFromTrash/N  bringing N files back from a trash that holds them and
//                       as many entries of other deletions
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "database/operations_journal.h"
#include "database/testing/trash_entry.h"
#include "database/undo.h"
#include "imaging/crc32.h"
#include "testsupport/program_runner.h"

namespace {

using namespace paravis;
namespace fs = std::filesystem;

std::string PicturePath(const fs::path& root, int64_t i) {
  char name[64];
  std::snprintf(name, sizeof name, "folder%03lld/IMG_%06lld.jpg", (long long)(i / 1000), (long long)i);
  return (root / name).string();
}

/// Journals operation `op` of `files` files below `root` as done: the lines
/// a delete of that many files writes.
void JournalDone(tOperationsJournal& journal, tJournalOperation& op, const fs::path& root, int64_t files,
                 const std::string& content) {
  op.kind = tJournalKind::Trash;
  op.database = (root / "db.pvi").string();
  op.files.clear();
  for (int64_t i = 0; i < files; ++i) {
    tJournalFile f;
    f.path = PicturePath(root, i);
    f.size = uint32_t(content.size());
    f.crc = CalcCRC(content.data(), content.size());
    f.mtime = 1700000000;
    op.files.push_back(f);
  }
  journal.Begin(op);
  for (tJournalFile& f : op.files) f.done = true;
  journal.Complete(op);
}

void BM_JournalRead(benchmark::State& state) {
  testing::tTempDir dir;
  tOperationsJournal journal((dir.path() / "operations.journal").string());
  tJournalOperation op;
  JournalDone(journal, op, dir.path(), state.range(0), "content");
  for (auto _ : state) {
    const std::vector<tJournalOperation> ops = journal.Read();
    benchmark::DoNotOptimize(ops.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JournalRead)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_UndoFromTrash(benchmark::State& state) {
  const int64_t files = state.range(0);
  testing::tTempDir dir;
  const fs::path trash = dir.path() / "Trash";
  // Entries of other deletions, which every look-up meets.
  for (int64_t i = 0; i < files; ++i)
    testing::WriteTrashEntry(trash, "other" + std::to_string(i) + ".jpg",
                             "/elsewhere/other" + std::to_string(i) + ".jpg", "x", std::time(nullptr));
  tOperationsJournal journal((dir.path() / "operations.journal").string());
  tUndoOptions options;
  options.trash_folders = {trash.string()};
  int32_t missing = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tJournalOperation op;
    JournalDone(journal, op, dir.path(), files, "content");
    const time_t now = std::time(nullptr);
    for (int64_t i = 0; i < files; ++i)
      testing::WriteTrashEntry(trash, "IMG_" + std::to_string(i) + ".jpg", PicturePath(dir.path(), i), "content", now);
    state.ResumeTiming();
    const tUndoReport report = UndoOperation(journal, op.number, options);
    state.PauseTiming();
    missing += int32_t(files) - report.Count(tUndoOutcome::Restored);
    for (int64_t i = 0; i < files; ++i) fs::remove(PicturePath(dir.path(), i));
    state.ResumeTiming();
  }
  if (missing) state.SkipWithError("not every file came back");
  state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_UndoFromTrash)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
