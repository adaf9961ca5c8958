/*
 * Gathers the database statistics and turns them into caption and value rows. ComputeStats walks
 * the records once to get counts and sizes, then reads the database file's times with statx.
 * GetStats formats the numbers with FormatNumber and the times as ISO strings. The memory figures
 * are estimates from a fixed per-record consumption.
 */
#include "database/stats.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "database/date_time.h"
#include "database/pvi.h"

namespace paravis {

namespace {

// Clearing the low bit rounds odd seconds down: 1001 becomes 1000, while 1000 stays.
double FileTime(int64_t seconds) {
  // File dates keep two-second resolution.
  return FileDateFromMTime(time_t(seconds - (seconds & 1)));
}

}  // namespace

tPVIStats ComputeStats(tPVI& db) {
  tPVIStats s;
  s.records = db.GetCount();
  uint64_t indexed = 0;
  for (const auto& item : db.Items()) {
    // Each size is truncated to whole KB before summing: a 1500-byte file adds 1, and files under
    // 1024 bytes add nothing.
    indexed += item->file_size / 1024;
    if (!item->exists) ++s.orphans;
  }
  const double per_record = double(tPVItem::MemConsumption());
  s.memory_kb = double(s.records) * per_record / 1024.0;
  s.indexed_kb = double(indexed);
  s.orphans_kb = per_record / 1024.0 * double(s.orphans);

  struct statx sx {};
  // If statx fails, the three times keep their default of 0.
  if (::statx(AT_FDCWD, db.FileName().c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    const int64_t birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    s.creation_time = FileTime(birth);
    s.last_access_time = FileTime(sx.stx_atime.tv_sec);
    s.last_write_time = FileTime(sx.stx_mtime.tv_sec);
  }
  return s;
}

std::string FormatNumber(double value) {
  char buf[64];
  // Only the magnitude is formatted, so the sign stays out of the digit grouping; rounding to two
  // decimals happens here.
  std::snprintf(buf, sizeof buf, "%.2f", std::fabs(value));
  std::string digits(buf);
  const size_t dot = digits.find('.');
  std::string out;
  for (size_t i = 0; i < dot; ++i) {
    // A comma goes before each digit whose count of remaining integer digits is a multiple of
    // three. For "1234.50" the dot is at 4, so the comma falls before i=1, giving "1,234".
    if (i > 0 && (dot - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  out.append(digits, dot);
  // A negative value that rounds to zero, such as -0.001, prints as "0.00" with no minus sign.
  return (value < 0 && out != "0.00") ? "-" + out : out;
}

std::vector<std::pair<std::string, std::string>> GetStats(tPVI& db) {
  const tPVIStats s = ComputeStats(db);
  auto kb_mb = [](double kb) { return FormatNumber(kb) + " KB (=" + FormatNumber(kb / 1024) + " MB)"; };
  return {
      {"Database entries :", std::to_string(s.records)},
      {"Database size :", kb_mb(s.memory_kb)},
      {"size of all indexed files :",
       FormatNumber(s.indexed_kb / 1024) + " MB (=" + FormatNumber(s.indexed_kb / 1024 / 1024) + " GB)"},
      {"orphans count :", std::to_string(s.orphans)},
      {"orphans size :", kb_mb(s.orphans_kb)},
      {"", ""},
      {"Creation Time :", DateTimeToIso(s.creation_time)},
      {"Last Access Time :", DateTimeToIso(s.last_access_time)},
      {"Last Write Time :", DateTimeToIso(s.last_write_time)},
  };
}

}  // namespace paravis
