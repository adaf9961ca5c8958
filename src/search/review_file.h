#pragma once
/// The review file: what the result window shows of a search (its blocks,
/// its groups when computed, the marks, the sort, the reference folders),
/// kept per database in the user's data folder so that a review survives a
/// restart or a crash. The format is described in docs/review-file.md.
///
/// Writing is split in two: SerializeReview runs where the lists live (the
/// GUI thread) and only fills a buffer; WriteReviewFile, which syncs and
/// renames, may run on any thread.

#include <cstdint>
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
