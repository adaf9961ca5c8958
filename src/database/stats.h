#pragma once
/// The database statistics of the overview page: counts, sizes and the
/// database file's times.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace paravis {

class tPVI;

struct tPVIStats {
  int64_t records = 0;
  int64_t orphans = 0;
  double memory_kb = 0;   ///< records x MemConsumption / 1024
  double indexed_kb = 0;  ///< sum over records of (file size div 1024)
  double orphans_kb = 0;  ///< MemConsumption / 1024 x orphans
  /// The database file's times as local date-time doubles, at the
  /// two-second resolution of file dates; creation falls back to the
  /// status-change time where the file system keeps no birth time.
  double creation_time = 0, last_access_time = 0, last_write_time = 0;
};

tPVIStats ComputeStats(tPVI& db);

/// A number with thousands separators and two decimals, whatever the
/// locale: 1234.5 -> "1,234.50".
std::string FormatNumber(double value);

/// The rows of GetStats: caption and value; the empty separator row is
/// included as a pair of empty strings. Numbers as FormatNumber, times as
/// ISO 8601.
std::vector<std::pair<std::string, std::string>> GetStats(tPVI& db);

}  // namespace paravis
