#pragma once
/// Undoing a journaled file operation (see operations_journal.h): trashed
/// files come back from the trash, moved files move back, copies made are
/// removed, a link gets its own copy of the content back. A permanent delete
/// is listed in the journal but cannot be undone. A file in the way is never
/// overwritten: it is named and the other files are still restored. The CRC
/// blacklist entries the operation added for restored contents are removed.
///
/// Plain C++ over POSIX calls: the command line and the windows call the
/// same function and show its report.

#include <cstdint>
#include <string>
#include <vector>

#include "database/operations_journal.h"

namespace paravis {

class tCRCList;
class tPVI;

enum class tUndoOutcome {
  Restored,  ///< back where it was (copies: the copy removed)
  InPlace,   ///< nothing to do: the file is where it was, with its content
  InTheWay,  ///< another file holds the name; nothing was overwritten
  Gone,      ///< not found where the operation put it (trash emptied, moved on)
  Failed,    ///< a file system error; the message says which
};

struct tUndoFile {
  std::string path;
  tUndoOutcome outcome = tUndoOutcome::Failed;
  std::string message;  ///< one line for the user; empty for Restored and InPlace
};

struct tUndoReport {
  tJournalOperation operation;
  std::vector<tUndoFile> files;
  int32_t unblacklisted = 0;  ///< CRC blacklist entries removed
  /// Restored files whose record the database no longer has.
  std::vector<std::string> without_record;

  int32_t Count(tUndoOutcome outcome) const;
  /// Every file restored or in place: the operation is undone.
  bool Complete() const;
  /// The report as lines for a terminal or the error protocol.
  std::vector<std::string> Lines() const;
};

struct tUndoOptions {
  /// The blacklist whose entries the operation added are removed (none: left).
  tCRCList* repository = nullptr;
  /// The operation's database, when open: restored files whose record is
  /// there count as existing again and lose their deletion mark; the others
  /// are listed in the report (a scan of their folders brings them back).
  tPVI* database = nullptr;
  /// The trash folders to search; empty: the user's home trash and the
  /// trash folders at the top of each file's file system.
  std::vector<std::string> trash_folders;
};

/// Undoes operation `number` of `journal` (0: the last undoable one not yet
/// undone) and, when every file is back, marks it undone in the journal.
/// Throws EInfMsg when there is no such operation, it was undone already or
/// it was a permanent delete.
tUndoReport UndoOperation(tOperationsJournal& journal, int64_t number, const tUndoOptions& options = {});

/// The program holding an exclusive flock on `file` ("Paravis (process
/// 1234)"; "another program" when it cannot be told), or empty when the
/// file is not locked.
std::string LockHolder(const std::string& file);

}  // namespace paravis
