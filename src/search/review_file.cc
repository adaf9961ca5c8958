/*
 * Saves and restores a review of duplicate search results as a line-oriented text file. The file
 * holds a head (magic word, version, database stamp, shown view, sort, reference folders), then a
 * blocks section, then a groups section whose count is -1 when there are no groups, then an end
 * line. TakeReviewSnapshot builds the head and one tReviewRows per list. It reuses the previous
 * snapshot's rows when a list is unchanged, so only the deletion marks are copied again. PutReview
 * streams the pieces to a string or to WriteReviewFile; ReadReviewFile and ParseReview read them
 * back through tReader, and RestoreReview turns rows into list entries by path.
 */
#include "search/review_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "database/pvi_types.h"
#include "database/thumb.h"
#include "support/file_util.h"

namespace paravis {
namespace {

constexpr std::string_view kMagic = "Paravis review";
constexpr int kVersion = 1;
/// A review file larger than this is not one of ours.
constexpr int64_t kMaxFileSize = int64_t(4) << 30;

/// Paths are stored as they are, except that a backslash and a line end
/// (both legal in Linux names) are escaped.
void AppendEscaped(std::string& out, std::string_view path) {
  // Nearly every path has neither: it goes in one piece.
  const auto special = [](char c) { return c == '\\' || c == '\n'; };
  if (std::none_of(path.begin(), path.end(), special)) {
    out.append(path);
    return;
  }
  for (const char c : path) {
    if (special(c))
      out += c == '\n' ? "\\n" : "\\\\";
    else
      out += c;
  }
}

void AppendNumber(std::string& out, int64_t n) {
  char buf[24];
  // buf holds any int64_t with its sign (at most 20 characters), so the conversion always fits.
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}

/// Reads the text line by line, naming the line in every complaint.
class tReader {
 public:
  explicit tReader(std::string_view text) : text_(text) {}

  // Every parse error goes through here as EReviewFileError, carrying the number of the last line
  // read.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EReviewFileError("Review file damaged in line " + std::to_string(line_) + ": " + what);
  }

  std::string_view Line() {
    // A final line without a closing line end counts as the file ending early, so every line, the
    // end line included, must be terminated.
    if (pos_ >= text_.size()) Fail("the file ends early");
    const size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) Fail("the file ends early");
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_;
    return line;
  }

  /// The next word of `line` (up to a space), taken off it.
  std::string_view Word(std::string_view& line) {
    const size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    // Without a space, the whole rest is the word and line becomes empty; for example, "0 12 rest"
    // gives "0" and leaves "12 rest".
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return word;
  }

  int64_t Number(std::string_view& line, int64_t min, int64_t max) {
    const std::string_view word = Word(line);
    int64_t n = 0;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), n);
    // The whole word must be the number. An empty word, digits followed by other characters, or a
    // value outside min..max all fail.
    if (word.empty() || r.ec != std::errc() || r.ptr != word.data() + word.size() || n < min || n > max)
      Fail("\"" + std::string(word) + "\" is not a number in range");
    return n;
  }

  /// A line "<keyword> <count>"; returns the count.
  int64_t Section(std::string_view keyword) {
    std::string_view line = Line();
    if (Word(line) != keyword) Fail("\"" + std::string(keyword) + "\" expected");
    // Every row takes at least a few bytes: a larger count is damage.
    return Number(line, -1, int64_t(text_.size()));
  }

  std::string Path(std::string_view escaped) {
    std::string path;
    path.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] != '\\') {
        path += escaped[i];
      } else if (i + 1 < escaped.size() && (escaped[i + 1] == '\\' || escaped[i + 1] == 'n')) {
        path += escaped[++i] == 'n' ? '\n' : '\\';
      } else {
        Fail("a bad escape in a path");
      }
    }
    // Paths in rows and reference folders must be absolute; an empty or relative one is treated as
    // damage.
    if (path.empty() || path[0] != '/') Fail("a path is not absolute");
    return path;
  }

  std::vector<tReviewRow> Rows(int64_t count) {
    std::vector<tReviewRow> rows;
    // A row takes at least 10 bytes: a damaged count reserves no more than the file holds.
    rows.reserve(size_t(std::min<int64_t>(count, int64_t(text_.size() / 10))));
    for (int64_t i = 0; i < count; ++i) {
      tReviewRow& row = rows.emplace_back();
      std::string_view line = Line();
      row.side = uint8_t(Number(line, 0, 1));
      row.difference = int32_t(Number(line, INT32_MIN, INT32_MAX));
      row.orientation = uint8_t(Number(line, 0, 255));
      row.marked = Number(line, 0, 1) == 1;
      // The path takes the rest of the line after the fourth number, so spaces inside it need no
      // escaping.
      row.path = Path(line);
    }
    return rows;
  }

  bool AtEnd() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 0;
};

/// FNV-1a, 64 bits: a short, stable name for a path.
uint64_t PathHash(std::string_view path) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : path) {
    h ^= uint8_t(c);
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

tDatabaseStamp StampOf(tPVI& db) {
  tDatabaseStamp stamp;
  struct stat st {};
  // When the database file cannot be stat'ed, size and time stay as tDatabaseStamp initialises
  // them; only the record count is always filled.
  if (::stat(db.FileName().c_str(), &st) == 0) {
    stamp.file_size = st.st_size;
    // Modification time in nanoseconds: for example, 5 s and 250 ns give 5000000250.
    stamp.modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  stamp.records = db.GetCount();
  return stamp;
}

// Builds the section text once. mark_at_ records the offset of each row's mark character, so Text
// can patch marks in place without rebuilding the text.
tReviewRows::tReviewRows(std::string_view section, const TGroupedThumbList& list, tPVI* db) : db_(db) {
  const size_t rows = size_t(list.Count());
  keys_.reserve(rows);
  mark_at_.reserve(rows);
  // About the length of a path and the numbers per row.
  text_.reserve(32 + rows * 80);
  text_ += section;
  text_ += ' ';
  AppendNumber(text_, list.Count());
  text_ += '\n';
  for (int32_t i = 0; i < list.Count(); ++i) {
    const tThumb& e = *list.Objects(i);
    keys_.push_back({&e, e.Item(), e.Difference(), e.Side(), e.Orientation()});
    AppendNumber(text_, e.Side());
    text_ += ' ';
    AppendNumber(text_, e.Difference());
    text_ += ' ';
    AppendNumber(text_, e.Orientation());
    text_ += ' ';
    mark_at_.push_back(text_.size());
    text_ += e.GetDeletionMark() ? '1' : '0';
    text_ += ' ';
    // With a database, the path is its folder path followed by the file name, each escaped
    // separately; without one, it is the item's full name.
    if (db) {
      AppendEscaped(text_, db->DirList().GetPath(e.Item()->DirId()));
      AppendEscaped(text_, e.Item()->FileName());
    } else {
      AppendEscaped(text_, e.Item()->GetFN());
    }
    text_ += '\n';
  }
}

bool tReviewRows::MarksIfSame(const TGroupedThumbList& list, const tPVI* db, std::string& marks) const {
  // The rows can be reused only for the same database and the same thumbs, in the same order, with
  // the same difference, side and orientation. In that case marks receives each item's current
  // deletion mark.
  if (db != db_ || size_t(list.Count()) != keys_.size()) return false;
  marks.resize(keys_.size());
  for (size_t i = 0; i < keys_.size(); ++i) {
    const tThumb* e = list.Objects(int32_t(i));
    const tKey& key = keys_[i];
    if (e != key.thumb || e->Item() != key.item || e->Difference() != key.difference || e->Side() != key.side ||
        e->Orientation() != key.orientation)
      return false;
    marks[i] = key.item->deletion_mark ? '1' : '0';
  }
  return true;
}

std::string_view tReviewRows::Text(std::string_view marks) {
  // Patches only the positions that both mark_at_ and marks cover; an empty marks string leaves
  // the marks the rows were built with.
  for (size_t i = 0; i < mark_at_.size() && i < marks.size(); ++i) text_[mark_at_[i]] = marks[i];
  return text_;
}

tReviewSnapshot TakeReviewSnapshot(const tReviewSource& source, const tReviewSnapshot* last) {
  tReviewSnapshot snapshot;
  std::string& out = snapshot.head;
  out += kMagic;
  out += ' ';
  AppendNumber(out, kVersion);
  out += "\ndatabase ";
  AppendNumber(out, source.stamp.file_size);
  out += ' ';
  AppendNumber(out, source.stamp.modified_ns);
  out += ' ';
  AppendNumber(out, source.stamp.records);
  out += source.grouped_shown ? "\nshown groups\nsort " : "\nshown blocks\nsort ";
  AppendNumber(out, source.sort);
  out += "\nreference ";
  AppendNumber(out, int64_t(source.reference_folders.size()));
  out += '\n';
  for (const std::string& folder : source.reference_folders) {
    AppendEscaped(out, folder);
    out += '\n';
  }
  // A list's rows are made again only when they changed; else its marks are
  // all that is copied.
  const auto take = [&](const char* section, const TGroupedThumbList& list, const std::shared_ptr<tReviewRows>& old,
                        std::shared_ptr<tReviewRows>& rows, std::string& marks) {
    // A freshly built tReviewRows already holds the current marks, so marks is emptied and Text
    // leaves them alone.
    if (old && old->MarksIfSame(list, source.db, marks)) {
      rows = old;
    } else {
      rows = std::make_shared<tReviewRows>(section, list, source.db);
      marks.clear();
    }
  };
  // With no blocks list, an empty one is written, so the file always has the blocks section that
  // ParseReview requires.
  static const TGroupedThumbList kNone(nullptr, false);
  take("blocks", source.blocks ? *source.blocks : kNone, last ? last->blocks : nullptr, snapshot.blocks,
       snapshot.block_marks);
  if (source.groups)
    take("groups", *source.groups, last ? last->groups : nullptr, snapshot.groups, snapshot.group_marks);
  return snapshot;
}

namespace {

/// Hands a snapshot's text to `put` piece by piece.
template <typename Put>
void PutReview(tReviewSnapshot& snapshot, Put put) {
  put(std::string_view(snapshot.head));
  if (snapshot.blocks) put(snapshot.blocks->Text(snapshot.block_marks));
  // A count of -1 tells ParseReview there is no groups list at all, as opposed to an empty one.
  put(snapshot.groups ? snapshot.groups->Text(snapshot.group_marks) : std::string_view("groups -1\n"));
  put(std::string_view("end\n"));
}

/// Replaces `file` by what `fill` writes (temporary file, sync, rename),
/// making its folder first.
template <typename Fill>
void ReplaceFile(const std::string& file, Fill fill) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A folder that cannot be created throws before any temporary file is opened.
  if (ec) ThrowFileError(folder.string(), "Cannot create", ec.value());
  tReplacementFile out(file, 0600);
  fill(out);
  ::close(out.Commit(false));
}

}  // namespace

std::string SerializeReview(const tReviewSource& source) {
  std::string out;
  SerializeReview(source, out);
  return out;
}

void SerializeReview(const tReviewSource& source, std::string& out) {
  tReviewSnapshot snapshot = TakeReviewSnapshot(source);
  SerializeReview(snapshot, out);
}

void SerializeReview(tReviewSnapshot& snapshot, std::string& out) {
  out.clear();
  PutReview(snapshot, [&](std::string_view piece) { out += piece; });
}

tReview ParseReview(std::string_view text) {
  tReader in(text);
  tReview review;
  std::string_view line = in.Line();
  // The first line must be the magic word, one space, and at least one more character for the
  // version.
  if (!line.starts_with(kMagic) || line.size() < kMagic.size() + 2 || line[kMagic.size()] != ' ')
    in.Fail("not a review file");
  line.remove_prefix(kMagic.size() + 1);
  // Versions up to kVersion are read; a newer one is refused, naming its number.
  if (const int64_t version = in.Number(line, 1, INT32_MAX); version > kVersion)
    in.Fail("version " + std::to_string(version) + " is newer than this program reads");
  line = in.Line();
  if (in.Word(line) != "database") in.Fail("\"database\" expected");
  review.stamp.file_size = in.Number(line, -1, INT64_MAX);
  review.stamp.modified_ns = in.Number(line, INT64_MIN, INT64_MAX);
  review.stamp.records = int32_t(in.Number(line, -1, INT32_MAX));
  line = in.Line();
  // After "shown", the rest of the line must be exactly "blocks" or "groups".
  if (in.Word(line) != "shown" || (line != "blocks" && line != "groups")) in.Fail("\"shown blocks|groups\" expected");
  review.grouped_shown = line == "groups";
  line = in.Line();
  if (in.Word(line) != "sort") in.Fail("\"sort\" expected");
  // Only sort values 0 to 5 are accepted.
  review.sort = int32_t(in.Number(line, 0, 5));
  const int64_t folders = in.Section("reference");
  if (folders < 0) in.Fail("a negative count");
  for (int64_t i = 0; i < folders; ++i) review.reference_folders.push_back(in.Path(in.Line()));
  const int64_t blocks = in.Section("blocks");
  if (blocks < 0) in.Fail("a negative count");
  review.blocks = in.Rows(blocks);
  // A groups count of -1 leaves review.groups empty; any count of 0 or more reads that many rows.
  if (const int64_t groups = in.Section("groups"); groups >= 0) review.groups = in.Rows(groups);
  if (in.Line() != "end") in.Fail("\"end\" expected");
  // Anything after the end line, even a blank line, fails.
  if (!in.AtEnd()) in.Fail("text after the end");
  return review;
}

std::string ReviewFilePath(const std::string& db_file) {
  const std::string data = UserFolder("XDG_DATA_HOME", ".local/share");
  // Without a user data folder there is no review file, and callers get an empty path.
  if (data.empty()) return {};
  std::error_code ec;
  // The canonical form makes different spellings of the same database path share one review file;
  // if canonicalising fails, the path is hashed as given.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(db_file, ec);
  const std::string key = ec ? db_file : canonical.string();
  char name[32];
  // 16 lowercase hex digits of the hash plus ".review" make 23 characters, which fit in name.
  std::snprintf(name, sizeof name, "%016llx.review", static_cast<unsigned long long>(PathHash(key)));
  return data + "/Paravis/reviews/" + name;
}

void WriteReviewFile(const std::string& file, std::string_view contents) {
  ReplaceFile(file, [&](tReplacementFile& out) { out.Write(contents.data(), contents.size()); });
}

void WriteReviewFile(const std::string& file, tReviewSnapshot& snapshot) {
  ReplaceFile(file, [&](tReplacementFile& out) {
    PutReview(snapshot, [&](std::string_view piece) { out.Write(piece.data(), piece.size()); });
  });
}

std::optional<tReview> ReadReviewFile(const std::string& file) {
  int64_t size = 0;
  // Gives no review when OpenRegularFile returns no descriptor; a file that opens but does not
  // parse throws EReviewFileError from ParseReview.
  const int fd = OpenRegularFile(file, kMaxFileSize, size);
  if (fd < 0) return std::nullopt;
  std::string text;
  text.reserve(size_t(size));
  CopyFileContents(fd, file, [&](const char* data, size_t n) { text.append(data, n); });
  ::close(fd);
  return ParseReview(text);
}

void RestoreReview(tPVI& db, const tReview& review, TGroupedThumbList& blocks, TGroupedThumbList* groups,
                   int32_t& missing) {
  // missing counts rows whose path the database no longer holds; those rows are skipped, not
  // added.
  missing = 0;
  tFileNameHashList& index = db.DirList().FileNameIndex();
  auto fill = [&](const std::vector<tReviewRow>& rows, TGroupedThumbList& list) {
    // All adds to a list are bracketed by one BeginUpdate and EndUpdate pair.
    list.BeginUpdate();
    for (const tReviewRow& row : rows) {
      tPVItem* item = index.Find(row.path);
      if (!item) {
        ++missing;
        continue;
      }
      auto entry = std::make_unique<tThumb>(item, row.side, row.difference, row.orientation);
      if (row.marked) entry->SetDeletionMark(true);
      list.Add(row.path, std::move(entry));
    }
    list.EndUpdate();
  };
  fill(review.blocks, blocks);
  // Groups are restored only when the caller passes a list and the file holds a groups section.
  if (groups && review.groups) fill(*review.groups, *groups);
}

}  // namespace paravis
