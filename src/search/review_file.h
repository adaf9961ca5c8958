#pragma once
/// The review file: what the result window shows of a search (its blocks,
/// its groups when computed, the marks, the sort, the reference folders),
/// kept per database in the user's data folder so that a review survives a
/// restart or a crash. The format is described in docs/review-file.md.
///
/// Writing is split in two: TakeReviewSnapshot runs where the lists live (the
/// GUI thread) and, while the lists keep their rows, only copies the marks;
/// WriteReviewFile, which makes the text, syncs and renames, may run on any
/// thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "search/grouped_thumb_list.h"

namespace paravis {

/// The database file as the review saw it: a review is offered again only
/// while all three are unchanged.
struct tDatabaseStamp {
  int64_t file_size = -1;
  int64_t modified_ns = -1;  ///< modification time, nanoseconds since the epoch
  int32_t records = -1;
  bool operator==(const tDatabaseStamp&) const = default;
};

/// The stamp of `db`'s file (size and time from stat, -1 when it fails) and
/// its record count.
tDatabaseStamp StampOf(tPVI& db);

/// One row of a stored list.
struct tReviewRow {
  std::string path;
  uint8_t side = 0;
  uint8_t orientation = 0;
  bool marked = false;
  int32_t difference = 0;
};

/// A stored review as read back.
struct tReview {
  tDatabaseStamp stamp;
  bool grouped_shown = false;
  int32_t sort = 0;  ///< the sort selector's index
  std::vector<std::string> reference_folders;
  std::vector<tReviewRow> blocks;
  std::optional<std::vector<tReviewRow>> groups;  ///< absent: the grouped view was never computed
};

/// What SerializeReview reads: the lists stay where they are.
struct tReviewSource {
  tDatabaseStamp stamp = {};
  bool grouped_shown = false;
  int32_t sort = 0;
  std::vector<std::string> reference_folders = {};
  const TGroupedThumbList* blocks = nullptr;
  const TGroupedThumbList* groups = nullptr;  ///< null: not computed
  /// The lists' database: the paths are read from its folder list without
  /// a copy (null: each record's path is put together).
  tPVI* db = nullptr;
};

/// A list's rows as the file holds them ("blocks <n>" or "groups <n>" and a
/// line a row), kept from one save to the next: while the list holds the
/// same rows, a save only copies the marks, and the thread that writes the
/// file puts them into this text.
class tReviewRows {
 public:
  /// Made where the list lives. `db` as in tReviewSource.
  tReviewRows(std::string_view section, const TGroupedThumbList& list, tPVI* db);
  /// Whether `list` still holds these rows (the same entries with the same
  /// records, sides, differences and orientations, over the same database);
  /// when it does, `marks` gets their marks, '0' or '1' a row.
  bool MarksIfSame(const TGroupedThumbList& list, const tPVI* db, std::string& marks) const;
  /// The text with `marks` (as from MarksIfSame) put in. Changes the text:
  /// one thread at a time.
  std::string_view Text(std::string_view marks);

 private:
  struct tKey {
    const tThumb* thumb;
    const tPVItem* item;
    int32_t difference;
    uint8_t side, orientation;
  };
  const tPVI* db_;
  std::vector<tKey> keys_;
  std::vector<size_t> mark_at_;  ///< where each row's mark is in text_
  std::string text_;
};

/// What a save takes from the window: the few header lines, the rows and
/// their marks. Taking it is cheap while the lists keep their rows; turning
/// it into the file is left to the writer.
struct tReviewSnapshot {
  std::string head;  ///< the lines up to and with the reference folders
  std::shared_ptr<tReviewRows> blocks;
  std::shared_ptr<tReviewRows> groups;  ///< null: the grouped view was never computed
  std::string block_marks, group_marks;
};

/// Takes a snapshot of `source`, reusing the rows of `last` (the previous
/// snapshot, may be null) where the lists still hold them.
tReviewSnapshot TakeReviewSnapshot(const tReviewSource& source, const tReviewSnapshot* last = nullptr);

/// A review file that cannot be read: damaged, cut short or of a newer
/// version. The message says which line.
class EReviewFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The review file's contents.
std::string SerializeReview(const tReviewSource& source);
/// The same into `out` (cleared first). A buffer used again keeps its
/// memory: a save of a large review then writes into pages it already has.
void SerializeReview(const tReviewSource& source, std::string& out);
/// A snapshot's file contents (puts the marks into its rows).
void SerializeReview(tReviewSnapshot& snapshot, std::string& out);
/// Reads a review file's contents; throws EReviewFileError.
tReview ParseReview(std::string_view text);

/// Where the review of the database `db_file` is kept:
/// $XDG_DATA_HOME/Paravis/reviews/<hash of the canonical path>.review
/// (~/.local/share when XDG_DATA_HOME is not set). Empty when there is no
/// data folder.
std::string ReviewFilePath(const std::string& db_file);

/// Replaces `file` by `contents` (temporary file, sync, rename), making its
/// folder first. Throws EFileError.
void WriteReviewFile(const std::string& file, std::string_view contents);
/// The same for a snapshot, written piece by piece without putting the
/// whole text together first (puts the marks into its rows).
void WriteReviewFile(const std::string& file, tReviewSnapshot& snapshot);
/// The review stored in `file`; nullopt when there is none. Throws
/// EReviewFileError when it is damaged, EFileError when it cannot be read.
std::optional<tReview> ReadReviewFile(const std::string& file);

/// Builds the lists of `review` over `db`'s records (found by path); rows
/// whose record is gone are left out and counted in `missing`. Marks are
/// set as stored (a mark of a file that no longer exists is dropped, as a
/// hand mark would be). `groups` is filled only when the review has them.
void RestoreReview(tPVI& db, const tReview& review, TGroupedThumbList& blocks, TGroupedThumbList* groups,
                   int32_t& missing);

}  // namespace paravis
