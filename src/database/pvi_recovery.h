#pragma once
/// Damaged .pvi files: telling damage from a torn last record, and
/// recovering the records of a damaged file.
///
/// A record parses when its fields hold values the writer writes (a known
/// picture type, a date it can store) and its path is one the writer stores:
/// a full path (it starts with '/'), no NUL byte, not ending with '/'. Bytes
/// that do not parse are
///   - a torn tail when no record that parses follows them: an append cut
///     short by a crash. The loader cuts it off (writable) or ignores it.
///   - damage when a record follows them: a broken path length or bytes
///     overwritten in the middle. The file then opens read-only and nothing
///     cuts it; RepairDatabase writes a new file with every record that can
///     be recovered.
///
/// After bytes that do not parse, the walk resynchronises on the next offset
/// where a record parses and is followed by another one (or by the end of
/// the file). When the bytes between the damaged record and that offset are
/// exactly its fields and a path (valid UTF-8, no control characters), only
/// its path length was wrong: the record is kept with the length mended.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace paravis {

/// Whether the fields of the record block at `record` (file size to bits
/// per pixel; not the path length) hold values the writer writes.
bool PlausibleRecordFields(const uint8_t* record);
/// Whether the writer stores `path` as a record's path.
bool PlausibleRecordPath(std::string_view path);
/// Whether the writer stores `date` as it is: finite, between the years 1
/// and 9999 and not within the first day of the date-time scale (days since
/// 1899-12-30), which no file date falls into. Others are stored as 0.
bool StorableFileDate(double date);

/// One record found by the walk.
struct tPVIRecordSpan {
  int64_t offset = 0;
  /// The path's length; differs from the stored one when `mended`.
  uint16_t name_length = 0;
  bool mended = false;
};

/// Bytes [from, to) of the file.
struct tPVIByteRange {
  int64_t from = 0;
  int64_t to = 0;
};

struct tPVIRecordWalk {
  /// Every record that parses or was mended, in file order.
  std::vector<tPVIRecordSpan> records;
  /// Damaged stretches no record could be recovered from.
  std::vector<tPVIByteRange> skipped;
  /// The first offset that does not parse although a record follows; -1
  /// when the file is not damaged.
  int64_t damage_at = -1;
  /// Start of the bytes at the end that hold no record (a torn tail); -1
  /// when the last record ends the file.
  int64_t torn_from = -1;
  int32_t mended = 0;
  /// The walk was stopped through its progress callback (the rest unknown).
  bool stopped = false;
  bool Damaged() const { return damage_at >= 0; }
};

/// How far a walk has come (a file offset), told about once per
/// kPVIScanStep bytes; returning false stops the walk.
using tPVIScanProgress = std::function<bool(int64_t position)>;
inline constexpr int64_t kPVIScanStep = int64_t{64} << 10;

/// Tells `progress` about a position when it has crossed into another step
/// of kPVIScanStep bytes (not at the start); false once it asked to stop.
class tPVIStepProgress {
 public:
  explicit tPVIStepProgress(tPVIScanProgress progress) : progress_(std::move(progress)) {}
  bool operator()(int64_t at) {
    if (!progress_ || at / kPVIScanStep == told_ / kPVIScanStep) return true;
    told_ = at;
    return progress_(at);
  }

 private:
  tPVIScanProgress progress_;
  int64_t told_ = 0;
};

/// Walks the records of a whole version-5 file: `data` holds all `size`
/// bytes of it, header included.
tPVIRecordWalk WalkPVIRecords(const uint8_t* data, int64_t size, const tPVIScanProgress& progress = {});

/// The first offset in [`from`, `to`) where a record parses and is followed
/// by another one or by the end of the file; -1 when there is none. Reads
/// only the bytes of `data` (allocates nothing), so it may run on a mapping
/// under its bus-error guard. A caller that reports progress searches a
/// long stretch a piece at a time.
int64_t FindPVIResync(const uint8_t* data, int64_t size, int64_t from, int64_t to = INT64_MAX);

/// The message of a damaged database: where the damage is, how many bytes
/// follow it, and the command that repairs it.
std::string DamageMessage(const std::string& file, int64_t offset, int64_t bytes_following);

/// What RepairDatabase did.
struct tPVIRepair {
  /// False: the file was not damaged and was left as it is.
  bool damaged = false;
  /// Records in the repaired file, of them `mended` with a mended path length.
  int32_t records = 0;
  int32_t mended = 0;
  /// Second records of a path left out (the file could not be loaded with them).
  int32_t duplicates = 0;
  std::vector<tPVIByteRange> skipped;
  /// Bytes of a torn tail (left out of the repaired file; a sound file
  /// keeps it until it is next opened for writing).
  int64_t torn_bytes = 0;
  /// Where the damaged file is kept.
  std::string kept_as;
};

/// Repairs a damaged database: takes its write lock (throws when another
/// program holds it), writes a new file holding every recovered record
/// (through a temporary file beside it, synced, renamed over it) and keeps
/// the damaged file as `file`.damaged, or .damaged.2, .3 ... when that name
/// is taken. A file that is not damaged is not changed. Throws EInfMsg for
/// a file that is not a current database.
tPVIRepair RepairDatabase(const std::string& file);

}  // namespace paravis
