// paravis-cli undo: lists the journal of file operations and undoes one.
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "args/args.h"
#include "cli/commands.h"
#include "cli/db_session.h"
#include "database/undo.h"
#include "support/einfmsg.h"

namespace paravis::cli {

// Built on the first call as a function-local static; RunUndo passes its options to tArgs to parse
// the arguments.
const tCommandLine& UndoLine() {
  static const tCommandLine line{
      "undo",
      "list the file operations done and undo one",
      {"[--list] [N] [--repository FILE]"},
      "Undoes the last file operation that Paravis or paravis-cli carried out on\n"
      "pictures, or operation N of the list: trashed files come back from the\n"
      "trash, moved files move back, copies made are removed, a file replaced by\n"
      "a link gets its own copy of the content back. The CRC blacklist entries\n"
      "the operation added for the restored contents are removed. A file in the\n"
      "way is never overwritten: it is named and the other files are still\n"
      "restored; the operation counts as undone once every file is back, so a\n"
      "second undo after clearing the way finishes it. A permanent delete is\n"
      "listed but cannot be undone. Restored files whose record the database\n"
      "lost since (reorganize, remove-dirs) need a scan of their folders.\n"
      "While a Paravis holds the database or the CRC blacklist, undo refuses and\n"
      "names the program.\n",
      {{"list", tValueKind::kNone, false,
        "list the journal: number, time, kind (trash, delete, move, copy, hardlink, symlink), files, state (done, "
        "undone, incomplete: the program stopped during it, permanent) and the database, oldest first"},
       {"repository", tValueKind::kFile, false,
        "the CRC blacklist to use; the journal is the file operations.journal beside it"}},
      {{"N", tValueKind::kNumber}}};
  return line;
}

namespace {

// Formats journal start times, in seconds since the epoch, in the local time zone; the
// 19-character result fits in 32 bytes.
std::string LocalTime(int64_t seconds) {
  const time_t t = time_t(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Permanent comes first, so a permanent operation shows "permanent" whatever its other flags say;
// an undoable one that never ended shows "incomplete".
const char* State(const tJournalOperation& op) {
  if (!op.Undoable()) return "permanent";
  if (op.undone) return "undone";
  return op.ended ? "done" : "incomplete";
}

/// Refuses while a program holds `file` locked for writing.
void RequireFree(const std::string& file, const char* what) {
  // An empty holder name means no program holds the file.
  const std::string holder = LockHolder(file);
  if (!holder.empty())
    throw EInfMsg::Fmt("%s \"%s\" is in use by %s: close it there, then undo again", what, file.c_str(),
                       holder.c_str());
}

}  // namespace

// Takes at most one positive operation number (0 when none is given), then lists the journal or
// undoes one operation; returns 0 only when the report is complete.
int RunUndo(const std::vector<std::string>& args) {
  tArgs a(args, UndoLine().options);
  if (a.Positional().size() > 1) throw tUsageError("at most one operation number");
  int64_t number = 0;
  if (!a.Positional().empty()) {
    const std::string& text = a.Positional()[0];
    char* end = nullptr;
    number = std::strtoll(text.c_str(), &end, 10);
    // strtoll must use up the whole text: "", "3x" and "0" are rejected, and "-2" fails the lower
    // bound.
    if (text.empty() || *end != 0 || number < 1) throw tUsageError("\"" + text + "\" is not an operation number");
  }
  const tCRCRepositoryPaths paths = RepositoryPaths(a);
  tOperationsJournal journal(JournalPathBeside(paths.path));
  if (a.Has("list")) {
    if (!a.Positional().empty()) throw tUsageError("--list takes no operation number");
    for (const tJournalOperation& op : journal.Read())
      std::printf("%" PRId64 "\t%s\t%s\t%zu\t%s\t%s\n", op.number, LocalTime(op.started).c_str(),
                  JournalKindName(op.kind), op.files.size(), State(op), op.database.c_str());
    return 0;
  }

  // The lock checks run only for an operation found that can still be undone; any other number
  // goes straight to UndoOperation, which decides what to report.
  const auto op = journal.Find(number);
  if (op && op->Undoable() && !op->undone) {
    RequireFree(op->database, "The database");
    RequireFree(paths.path, "The CRC blacklist");
  }
  const tOpenRepository repository = OpenRepository(a, true);
  // The records are only looked up: the database opens read-only, without
  // touching the picture files.
  std::unique_ptr<tPVI> db;
  struct stat st {};
  // The database is opened only if its file still exists; if opening fails there is only a
  // warning, and undo goes on with a null database.
  if (op && ::stat(op->database.c_str(), &st) == 0) {
    try {
      db = std::make_unique<tPVI>(op->database, tPVIOptions{.read_only = true, .skip_existence_check = true});
    } catch (const std::exception& e) {
      std::fprintf(stderr, "paravis-cli: warning: the records cannot be checked: %s\n", e.what());
    }
  }
  tUndoOptions options;
  options.repository = repository.get();
  options.database = db.get();
  const tUndoReport report = UndoOperation(journal, number, options);
  // Written back after the undo, so the blacklist changes the undo made are kept.
  repository->WriteBack();
  for (const std::string& line : report.Lines()) std::fprintf(stderr, "%s\n", line.c_str());
  // Exit code 1 when any file was not restored, for example because another file has its name.
  return report.Complete() ? 0 : 1;
}

}  // namespace paravis::cli
