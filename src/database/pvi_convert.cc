// Conversion of database files of versions 1 to 4 into the current layout.
// The old file is read completely and the new one written beside it; only
// when every record has been converted does the new file replace the old one
// (rename while the lock is held), so an abort or a failure at any point
// leaves the old file byte for byte as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "database/byte_order.h"
#include "database/format.h"
#include "database/pvi.h"
#include "database/pvi_recovery.h"
#include "imaging/crc32.h"
#include "support/einfmsg.h"
#include "support/file_util.h"
#include "support/streams.h"

namespace paravis {

namespace fmt = pvi_format;

namespace {

struct OldLayout {
  size_t record_size;
  int size_offset;  ///< -1: none
  int crc_offset;   ///< -1: none
  bool dos_date;    ///< 4-byte DOS date and time, else a date-time double
  size_t info_offset;
  size_t name_length_offset;
};

const OldLayout* LayoutOf(uint16_t version) {
  static const OldLayout kLayouts[] = {
      {2526, -1, -1, true, 2508, 2524},
      {2526, 2496, -1, true, 2508, 2524},
      {2530, 2496, -1, false, 2512, 2528},
      {2530, 2496, 2500, false, 2512, 2528},
  };
  return version >= 1 && version <= 4 ? &kLayouts[version - 1] : nullptr;
}

/// A DOS date and time (date in the high 16 bits) as the date-time double of
/// that local time; 0 for a value that names no valid date.
double DosDateTimeToDateTime(uint32_t dos) {
  using namespace std::chrono;
  const int y = 1980 + int(dos >> 25), m = int((dos >> 21) & 15), d = int((dos >> 16) & 31);
  const int hh = int((dos >> 11) & 31), mm = int((dos >> 5) & 63), ss = int(dos & 31) * 2;
  const year_month_day ymd{year{y}, month{unsigned(m)}, day{unsigned(d)}};
  if (!ymd.ok() || hh > 23 || mm > 59 || ss > 59) return 0;
  const int64_t days = sys_days(ymd).time_since_epoch().count() + 25569;
  return double(days) + (hh * 3600.0 + mm * 60.0 + ss) / 86400.0;
}

/// Reads exactly `n` bytes at `offset`; false at the end of the file.
bool ReadAt(int fd, int64_t offset, void* out, size_t n, const std::string& file) {
  auto* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, offset);
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(file, "Cannot read", errno);
    }
    if (r == 0) return false;
    p += r;
    n -= size_t(r);
    offset += r;
  }
  return true;
}

}  // namespace

void tPVI::ConvertDB(uint16_t version, const uint8_t* header) {
  const OldLayout* layout = LayoutOf(version);
  if (!layout) throw EInfMsg::Fmt("Unknown database version [#%d]!", int(version));
  struct stat st {};
  if (::fstat(file_.fd, &st) != 0) ThrowFileError(file_name_, "Cannot read", errno);
  const int64_t file_size = st.st_size;

  tReplacementFile out(file_name_, FileModeOf(file_.fd));
  uint8_t new_header[fmt::kHeaderSize];
  std::memcpy(new_header, header, sizeof new_header);
  le::Store<uint16_t>(new_header + fmt::kHeaderVersionOffset, fmt::kCurrentVersion);
  out.Write(new_header, sizeof new_header);

  std::vector<uint8_t> old(layout->record_size);
  uint8_t record[fmt::kRecordFixedSize];
  std::string name;
  std::unordered_set<std::string> seen;
  int64_t pos = fmt::kHeaderSize;
  for (;;) {
    bool abort = false;
    Report(tPVIProgressKind::Loading, pos, file_size, &abort);
    if (abort) throw EInfMsg("User abort!");
    if (!ReadAt(file_.fd, pos, old.data(), old.size(), file_name_)) break;
    const size_t name_length = le::Load<uint16_t>(old.data() + layout->name_length_offset);
    name.resize(name_length);
    if (!ReadAt(file_.fd, pos + int64_t(old.size()), name.data(), name_length, file_name_)) break;
    pos += int64_t(old.size() + name_length);

    std::memset(record, 0, sizeof record);
    std::memcpy(record + fmt::kThumbOffset, old.data(), fmt::kThumbSize);
    double date;
    if (layout->dos_date) {
      date = DosDateTimeToDateTime(le::Load<uint32_t>(old.data() + 2504));
    } else {
      date = le::Load<double>(old.data() + 2504);
    }
    le::Store<double>(record + fmt::kFileDateOffset, StorableFileDate(date) ? date : 0.0);
    std::memcpy(record + fmt::kGraphicInfoOffset, old.data() + layout->info_offset, 16);
    le::Store<uint16_t>(record + fmt::kNameLengthOffset, uint16_t(name_length));
    uint32_t size = layout->size_offset >= 0 ? le::Load<uint32_t>(old.data() + layout->size_offset) : 0;
    uint32_t crc = layout->crc_offset >= 0 ? le::Load<uint32_t>(old.data() + layout->crc_offset) : 0;

    // Records of missing pictures are dropped, and so are those of names
    // that are no full path of a file (the loader would take them for
    // damage), and a second record of the same path (the converted file
    // could not be loaded with it).
    if (!PlausibleRecordPath(name) || seen.count(name)) continue;
    // Only regular files are pictures: a path that now names a device or a
    // folder is not opened at all.
    struct stat pst {};
    if (::stat(name.c_str(), &pst) != 0 || !S_ISREG(pst.st_mode)) continue;
    const int picture = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (picture < 0) {
      if (errno == ENOENT || errno == ENOTDIR) continue;
      ThrowFileError(name, "Cannot open", errno);
    }
    tHandleStream stream(picture);
    if (version == 1) size = uint32_t(stream.Size());
    if (version <= 3) crc = CalcCRC(stream);
    le::Store<uint32_t>(record + fmt::kFileSizeOffset, size);
    le::Store<uint32_t>(record + fmt::kCrcOffset, crc);
    out.Write(record, sizeof record);
    out.Write(name.data(), name.size());
    seen.insert(name);
  }

  Report(tPVIProgressKind::Saving, 1, 2);
  // The new file takes the name with the lock already on it.
  const int fd = out.Commit(true);
  ::close(file_.fd);
  file_.fd = fd;
  locked_ = true;
  Report(tPVIProgressKind::Saving, 0, 0);
}

}  // namespace paravis
