#pragma once
/// tOperationsJournal: the per-user journal of the file operations the
/// programs carry out on picture files (to the trash, permanent delete, move,
/// copy, replacement by a link), so that an operation can be undone later.
///
/// The journal is a text file beside the CRC repository; docs/journal.md
/// describes its lines. Rules:
///  1. Lines are only ever appended, each batch of lines under an exclusive
///     flock on "<journal>.lock" and synced before the call returns. An
///     operation's files are written (Begin) before the first file is
///     touched; what it did (Complete) after it.
///  2. Each operation has a number one higher than the highest in the file.
///  3. Only the last kKeepOperations operations younger than kKeepDays are
///     kept: Begin rewrites the file without the older ones (temporary file
///     in the same folder, synced, renamed over the journal).
///  4. A line that does not parse (the torn end of a killed write) is skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace paravis {

enum class tJournalKind { Trash, Delete, Move, Copy, HardLink, SymbolicLink };

/// "trash", "delete", "move", "copy", "hardlink", "symlink".
const char* JournalKindName(tJournalKind kind);
std::optional<tJournalKind> ParseJournalKind(const std::string& name);

struct tJournalFile {
  std::string path;
  uint32_t size = 0;
  uint32_t crc = 0;
  int64_t mtime = 0;   ///< the file's modification time (seconds since 1970)
  std::string target;  ///< links: the kept file the link leads to
  bool done = false;   ///< Complete said the file was handled
};

/// The journal's line for a file about to be handled: `path` with its
/// record's size and CRC and the file's modification time read now.
tJournalFile JournalFileAt(const std::string& path, uint32_t size, uint32_t crc);

struct tJournalOperation {
  int64_t number = 0;
  int64_t started = 0;  ///< seconds since 1970
  int64_t ended = 0;    ///< 0: never completed (the program stopped during it)
  int64_t undone = 0;   ///< 0: not undone
  tJournalKind kind = tJournalKind::Trash;
  std::string database;     ///< the database whose records named the files
  std::string destination;  ///< move and copy: the folder
  std::vector<tJournalFile> files;
  /// The CRC blacklist entries (CRC, size) the operation added.
  std::vector<std::pair<uint32_t, uint32_t>> blacklisted;

  bool Undoable() const { return kind != tJournalKind::Delete; }
};

class tOperationsJournal {
 public:
  static constexpr size_t kKeepOperations = 100;
  static constexpr int64_t kKeepDays = 30;

  explicit tOperationsJournal(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

  /// Writes the operation and its files (rule 1), compacting first (rule 3);
  /// sets op.number and op.started. Throws naming the journal on failure.
  void Begin(tJournalOperation& op);
  /// Writes the files marked done, the blacklist entries and the end time.
  void Complete(tJournalOperation& op);
  void MarkUndone(int64_t number);
  /// Every operation in the file, oldest first; none when there is no file.
  std::vector<tJournalOperation> Read() const;
  /// Operation `number`, or the last one that is undoable and not undone (0).
  std::optional<tJournalOperation> Find(int64_t number) const;

 private:
  void Append(const std::string& lines, int lock_fd);
  std::string path_;
};

/// The journal's place for the CRC repository `repository_file`: the same
/// folder, "operations.journal".
std::string JournalPathBeside(const std::string& repository_file);

/// The process's journal, written by DeleteMarkedFiles and the link
/// replacement; null when none is installed. The owner sets and clears it.
tOperationsJournal* OperationsJournal();
void SetOperationsJournal(tOperationsJournal* journal);

/// Percent-encodes the bytes of `text` that would break a journal or trash
/// line (controls, space, '%', DEL); empty text becomes "-".
std::string JournalField(const std::string& text);
/// The inverse of JournalField; also decodes the Path= of a trash entry.
std::string PercentDecode(const std::string& text);

}  // namespace paravis
