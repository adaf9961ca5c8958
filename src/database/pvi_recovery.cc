#include "database/pvi_recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "database/byte_order.h"
#include "database/format.h"
#include "imaging/graphic_types.h"
#include "support/einfmsg.h"
#include "support/file_util.h"

namespace paravis {

namespace fmt = pvi_format;

namespace {

constexpr int64_t kFixed = int64_t(fmt::kRecordFixedSize);
constexpr double kFirstStorableDate = -693593;  // 0001-01-01
constexpr double kLastStorableDate = 2958466;   // 10000-01-01

std::string_view PathAt(const uint8_t* data, int64_t offset, int64_t length) {
  return {reinterpret_cast<const char*>(data + offset), size_t(length)};
}

/// A path the walk may give a record whose stored length was wrong: beyond
/// what every record's path must be, text (valid UTF-8 without control
/// characters), which the thumb and fields of another record never are.
bool MendablePath(std::string_view path) {
  if (!PlausibleRecordPath(path)) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(path.data());
  const int32_t n = int32_t(path.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0x20 || c == 0x7F) return false;  // also an invalid sequence (c < 0)
  }
  return true;
}

enum class tParse {
  kRecord,  ///< a whole record that parses
  kShort,   ///< the file ends inside what could be a record
  kBad,     ///< does not parse
};

class tWalker {
 public:
  tWalker(const uint8_t* data, int64_t size) : data_(data), size_(size) {}

  tParse ParseAt(int64_t pos, uint16_t* name_length) const {
    const int64_t left = size_ - pos;
    if (left < kFixed) return tParse::kShort;
    const uint8_t* r = data_ + pos;
    if (!PlausibleRecordFields(r)) return tParse::kBad;
    const uint16_t n = le::Load<uint16_t>(r + fmt::kNameLengthOffset);
    if (n > left - kFixed) {
      // A torn path: what there is of it must be the start of a path.
      const std::string_view part = PathAt(data_, pos + kFixed, left - kFixed);
      const bool could_be = (part.empty() || part[0] == '/') && part.find('\0') == std::string_view::npos;
      return could_be ? tParse::kShort : tParse::kBad;
    }
    if (!PlausibleRecordPath(PathAt(data_, pos + kFixed, n))) return tParse::kBad;
    *name_length = n;
    return tParse::kRecord;
  }

  /// A record at `pos` that parses and is followed by the end of the file or
  /// by what could be another record: a point to resynchronise on.
  bool Confirmed(int64_t pos) const {
    uint16_t n = 0;
    if (ParseAt(pos, &n) != tParse::kRecord) return false;
    const int64_t end = pos + kFixed + n;
    uint16_t next = 0;
    return end == size_ || ParseAt(end, &next) != tParse::kBad;
  }

  /// The first offset in [from, to) to resynchronise on; -1 when none.
  int64_t FindResync(int64_t from, int64_t to = INT64_MAX) const {
    // Every record's path starts with '/': look only where one does.
    int64_t path = from + kFixed;
    const int64_t path_end = std::min(size_, to > INT64_MAX - kFixed ? INT64_MAX : to + kFixed);
    while (path < path_end) {
      const void* slash = std::memchr(data_ + path, '/', size_t(path_end - path));
      if (!slash) return -1;
      path = static_cast<const uint8_t*>(slash) - data_;
      if (Confirmed(path - kFixed)) return path - kFixed;
      ++path;
    }
    return -1;
  }

  /// Whether a record at `offset` whose fields parse ends exactly at `end`
  /// with a path that can be mended.
  bool Mendable(int64_t offset, int64_t end) const {
    const int64_t length = end - offset - kFixed;
    return length >= 2 && length <= int64_t(fmt::kMaxNameLength) && PlausibleRecordFields(data_ + offset) &&
           MendablePath(PathAt(data_, offset + kFixed, length));
  }

  tPVIRecordWalk Walk(const tPVIScanProgress& progress) const {
    tPVIRecordWalk walk;
    auto& records = walk.records;
    int64_t pos = int64_t(fmt::kHeaderSize);
    tPVIStepProgress told(progress);
    // False, and the walk stopped, when `progress` asked to stop.
    auto go_on = [&](int64_t at) {
      if (told(at)) return true;
      walk.stopped = true;
      return false;
    };
    while (pos < size_) {
      if (!go_on(pos)) break;
      uint16_t n = 0;
      if (ParseAt(pos, &n) == tParse::kRecord) {
        records.push_back({pos, n, false});
        pos += kFixed + n;
        continue;
      }
      // The record before may be the broken one: its path length too large
      // (the next record then starts inside it) or too small (its path goes
      // on where the walk stopped). So look from just behind its start.
      // Searched a step at a time, so that a long damaged stretch is told
      // about (and can be stopped) on the way.
      int64_t resync = -1;
      for (int64_t from = records.empty() ? pos + 1 : records.back().offset + 1; from < size_ && resync < 0;
           from += kPVIScanStep) {
        if (!go_on(from)) return walk;
        resync = FindResync(from, from + kPVIScanStep);
      }
      if (resync < 0) {
        walk.torn_from = pos;
        break;
      }
      int64_t from = pos;
      if (!records.empty()) {
        tPVIRecordSpan& before = records.back();
        if (resync < pos) {
          from = before.offset;
          if (before.mended) --walk.mended;
          records.pop_back();
        } else if (Mendable(before.offset, resync)) {
          if (walk.damage_at < 0) walk.damage_at = before.offset;
          before.name_length = uint16_t(resync - before.offset - kFixed);
          if (!before.mended) ++walk.mended;
          before.mended = true;
          pos = resync;
          continue;
        }
      }
      if (walk.damage_at < 0) walk.damage_at = from;
      if (Mendable(from, resync)) {
        records.push_back({from, uint16_t(resync - from - kFixed), true});
        ++walk.mended;
      } else {
        walk.skipped.push_back({from, resync});
      }
      pos = resync;
    }
    return walk;
  }

 private:
  const uint8_t* data_;
  int64_t size_;
};

/// The whole file behind `fd`.
std::string ReadAll(int fd, const std::string& file) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowFileError(file, "Cannot read", errno);
  std::string bytes(size_t(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t r = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ThrowFileError(file, "Cannot read", errno);
    if (r == 0) break;
    got += size_t(r);
  }
  bytes.resize(got);
  return bytes;
}

/// Gives the damaged file a second name beside it, never replacing a file:
/// `file`.damaged, else .damaged.2, .3 ... A hard link keeps its bytes
/// without copying them; a file system without hard links gets a copy.
std::string KeepDamaged(const std::string& file, const std::string& bytes, unsigned mode) {
  for (int number = 1; number < 10000; ++number) {
    const std::string name = file + ".damaged" + (number == 1 ? "" : "." + std::to_string(number));
    if (::link(file.c_str(), name.c_str()) == 0) return name;
    if (errno == EEXIST) continue;
    tReplacementFile copy(name, mode);
    copy.Write(bytes.data(), bytes.size());
    if (copy.CommitNew()) return name;
  }
  throw EInfMsg::Fmt("No free name to keep the damaged \"%s\" beside it", file.c_str());
}

struct tFd {
  int fd = -1;
  ~tFd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool PlausibleRecordFields(const uint8_t* record) {
  return record[fmt::kGraphicInfoOffset] < kGraphicTypeCount &&
         StorableFileDate(le::Load<double>(record + fmt::kFileDateOffset));
}

bool PlausibleRecordPath(std::string_view path) {
  return path.size() >= 2 && path.front() == '/' && path.back() != '/' && path.find('\0') == std::string_view::npos;
}

bool StorableFileDate(double date) {
  if (date == 0) return true;
  return std::isfinite(date) && date >= kFirstStorableDate && date < kLastStorableDate && std::fabs(date) >= 1;
}

tPVIRecordWalk WalkPVIRecords(const uint8_t* data, int64_t size, const tPVIScanProgress& progress) {
  return tWalker(data, size).Walk(progress);
}

int64_t FindPVIResync(const uint8_t* data, int64_t size, int64_t from, int64_t to) {
  return tWalker(data, size).FindResync(from, to);
}

std::string DamageMessage(const std::string& file, int64_t offset, int64_t bytes_following) {
  return StrFormat("\"%s\" is damaged: the record at byte %" PRId64 " does not parse, and %" PRId64
                   " bytes follow it; paravis-cli repair \"%s\" recovers its records",
                   file.c_str(), offset, bytes_following, file.c_str());
}

tPVIRepair RepairDatabase(const std::string& file) {
  tFd in;
  in.fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (in.fd < 0) ThrowFileError(file, "Cannot open for writing", errno);
  if (::flock(in.fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw EInfMsg::Fmt("\"%s\" is in use by another program", file.c_str());
    ThrowFileError(file, "Cannot lock", errno);
  }
  const std::string bytes = ReadAll(in.fd, file);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < fmt::kHeaderSize || std::memcmp(data + fmt::kHeaderMagic1Offset, fmt::kHeaderMagic1, 4) != 0 ||
      std::memcmp(data + fmt::kHeaderMagic2Offset, fmt::kHeaderMagic2, 5) != 0)
    throw EInfMsg::Fmt("\"%s\" is not a valid Paravis database !", file.c_str());
  const uint16_t version = le::Load<uint16_t>(data + fmt::kHeaderVersionOffset);
  if (version > fmt::kCurrentVersion)
    throw EInfMsg("Can not load the database because it was created by a newer Paravis version!");
  if (version < fmt::kCurrentVersion)
    throw EInfMsg::Fmt("\"%s\" was created by a previous Paravis version: open it once to convert it", file.c_str());

  const tPVIRecordWalk walk = WalkPVIRecords(data, int64_t(bytes.size()));
  tPVIRepair repair;
  if (walk.torn_from >= 0) repair.torn_bytes = int64_t(bytes.size()) - walk.torn_from;
  if (!walk.Damaged()) return repair;
  repair.damaged = true;
  repair.skipped = walk.skipped;

  const unsigned mode = FileModeOf(in.fd);
  tReplacementFile out(file, mode);
  out.Write(data, fmt::kHeaderSize);
  std::unordered_set<std::string_view> paths;
  uint8_t length[2];
  for (const tPVIRecordSpan& r : walk.records) {
    const std::string_view path = PathAt(data, r.offset + kFixed, r.name_length);
    if (!paths.insert(path).second) {
      ++repair.duplicates;
      continue;
    }
    le::Store<uint16_t>(length, r.name_length);
    out.Write(data + r.offset, fmt::kNameLengthOffset);
    out.Write(length, sizeof length);
    out.Write(path.data(), path.size());
    ++repair.records;
    if (r.mended) ++repair.mended;
  }
  // The damaged file gets its second name first, so that at every moment
  // the file is there under its own name, damaged or repaired.
  repair.kept_as = KeepDamaged(file, bytes, mode);
  ::close(out.Commit(false));
  return repair;
}

}  // namespace paravis
